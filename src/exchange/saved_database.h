#pragma once
// What the exports read: the labels of the parameter file and the records of
// the data file as last saved, one after the other.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/interaction.h"
#include "base/private_folder.h"
#include "base/session_state.h"
#include "platform/xmldoc/row_reader.h"

namespace morvane::exchange {

struct ExportLabels {
    std::array<std::string, 23> texts;
    bool read = false;  // every label could be read
};

// The labels of F01..F23 from parameterPath; a file that cannot be opened
// gives empty labels and no message, one whose first label cannot be read
// its seek or read failure (naming parameterFilePath, as the session knows it).
ExportLabels ReadExportLabels(const std::string& parameterFilePath, const std::string& parameterPath,
                              Interaction& ui);

// An export of the open database as last saved.
struct ExportRequest {
    std::string dataFilePath;       // DataFilePath
    std::string parameterFilePath;  // ParameterFilePath, which the seek failure names
    // The plain data file is gone since a ciphered save: read the saved .cip
    // under key instead, through a private temporary.
    bool readCiphered = false;
    std::string key;
    // From a ciphered database: the file written is readable by its owner only.
    bool ownerOnly = false;
    // The fields in use in the open database (F01, F02 and F23 always are);
    // when absent, those whose label in the parameter file is not empty.
    std::optional<std::array<bool, 23>> inUse;
    char languageFlag = 'F';
};

// The fields whose values an export writes: F01, F02 and F23 always; the
// others as request.inUse says, else as the labels define them, else, when
// the parameter file cannot be read, every field the data file declares, as
// the database loads them.
std::array<bool, 23> ExportedFields(const ExportRequest& request, const ExportLabels& labels,
                                    const xmldoc::RowReader& rows);

// The export of the open database as the session knows it; key gives the
// text of the key box, asked for only when the .cip must be read.
ExportRequest ExportRequestFor(const SessionState& state, const std::function<std::string()>& key);

// The records of a saved database. After a ciphered save only the .cip holds
// them: it is deciphered under the key into a private folder that goes with
// this object.
class SavedRecords {
public:
    // False with the message to show when the file cannot be read or deciphered.
    bool Open(const std::string& dataFilePath, bool readCiphered, const std::string& key, char languageFlag,
              std::string& message);
    // Back to the first record, for a second pass.
    bool Rewind();
    // Done reading: a deciphered copy goes at once.
    void Close();
    xmldoc::RowReader& Rows() { return rows_; }
    // The message of a file that turns out not to be a data file on the way.
    const std::string& UnreadableMessage() const { return unreadable_; }

private:
    std::optional<PrivateFolder> folder_;
    std::filesystem::path source_;
    std::string unreadable_;
    xmldoc::RowReader rows_;
};

}  // namespace morvane::exchange
