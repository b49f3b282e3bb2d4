#pragma once
// Text/number conversion: new type words in the parameter file and a data file
// rebuilt from a fresh template header around the old rows, which are copied
// byte for byte. The old data file is kept as "<data file>.bak2".
//
// Nothing is written until everything that can be checked has been: the rows
// tag is found, and values that would not read as numbers are counted. Both
// new files are then written whole beside the old ones and put in place
// together, the data file first; a failure leaves the database as it was, and
// until both are in place the old data file stays reachable as
// "<data file>.retypeN".
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "definition/definition_report.h"
#include "storage/parameter_file.h"

namespace morvane::definition {

struct Retyping {
    std::string installFolder;  // holds the data template; a path string
    std::string dataPath;       // "B.xml"
    // types[k] is the new type of F(k+1), used for F02..F21. F01 keeps its
    // type word; F22 is always written as text.
    std::array<storage::FieldType, 22> types{};
    // The user has answered Yes to every non-number question.
    bool nonNumbersAccepted = false;
};

// Values of a field becoming a number field that the record engine will not
// read as numbers.
struct NonNumberCount {
    int field = 0;  // k: the field is F(k+1)
    std::string label;
    std::int64_t count = 0;
};

enum class RetypeStatus {
    Done,
    NeedsConfirmation,     // nonNumbers lists what to ask; nothing written
    Protected,             // read-only mark 'P'; nothing written
    Ciphered,              // the database is stored ciphered; nothing written
    ParameterOpenFailed,   // nothing written
    ParameterReadFailed,   // nothing written
    ParameterWriteFailed,  // the data file was put back
    DataOpenFailed,        // nothing written
    DataUnreadable,        // the record engine cannot read the rows; nothing written
    RowDataMissing,        // no "<ROWDATA>" between bytes 600 and 9990; nothing written
    RenameFailed,          // the data file could not be kept for the backup; nothing written
    TemplateCopyFailed,    // the template is missing or not a data template; nothing written
    NewDataOpenFailed,     // nothing written
    NewDataWriteFailed,    // nothing written
    BackupOpenFailed,      // the old rows could not be read again; nothing written
    BackupReadFailed,
};

struct RetypeResult {
    RetypeStatus status = RetypeStatus::Done;
    std::vector<NonNumberCount> nonNumbers;
    std::string path;  // the file the message names
    std::string parameterPath;
    std::string dataPath;
    std::string backupPath;
    // Set when, after a failure, the old data file could not be put back: it is
    // then only under backupPath.
    bool restoreFailed = false;
};

RetypeResult RetypeDatabase(const Retyping& request);

// The question to ask for one field (Yes and Cancel).
Report NonNumberQuestion(const NonNumberCount& count, char languageFlag);

Report DescribeRetype(const RetypeResult& result, char languageFlag);

// The messages of the retype window's reading of the parameter file.
std::string RetypeReadMessage(storage::FileStatus status, const std::string& dataPath);

}  // namespace morvane::definition
