#pragma once
// Restructuring a database: its labels and its read-only, cipher and
// save-pending marks, patched in its parameter file. The data file is never
// touched.
#include <array>
#include <string>

#include "definition/definition_report.h"
#include "storage/binary_file.h"
#include "storage/parameter_file.h"

namespace morvane::definition {

// What the restructure and retype windows show of a database.
struct Definition {
    std::array<std::string, 22> labels;          // F01..F22, Windows-1252
    std::array<storage::FieldType, 22> types{};  // as stored
    bool readOnly = false;                       // byte 13 is 'P'
    bool ciphered = false;                       // byte 14 is 'C'
};

// Reads the parameter file of a data file ("B.xml" -> "B.par"). OpenFailed ends
// the reading; SeekFailed and ReadFailed (of the F01 label) are reported and the
// window goes on with what was read.
storage::FileStatus ReadDefinition(const std::string& dataPath, Definition& definition);

// The message of a failed reading, or an empty text when there is none to show.
std::string RestructureReadMessage(storage::FileStatus status, const std::string& dataPath);

struct Restructuring {
    std::array<std::string, 22> labels;
    bool readOnly = false;
    bool ciphered = false;
    // The cipher box was clicked while the window was shown: the next open
    // starts with Save enabled, as only a save applies the cipher setting.
    bool cipherBoxClicked = false;
};

enum class RestructureStatus {
    Done,
    LabelsMissing,  // F01 or F02 label empty; nothing written
    OpenFailed,
    SeekFailed,
    WriteFailed,
};

struct RestructureResult {
    RestructureStatus status = RestructureStatus::Done;
    std::string parameterPath;
    std::string dataPath;
};

// Writes the 22 labels, then bytes 13 ('P' or ' '), 14 ('C' or ' ') and 15
// ('S' when the cipher box was clicked, ' ' otherwise).
RestructureResult RestructureDatabase(const std::string& dataPath, const Restructuring& change);

Report DescribeRestructure(const RestructureResult& result, char languageFlag);

}  // namespace morvane::definition
