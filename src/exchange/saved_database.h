#pragma once
// What the exports read: the labels of the parameter file and the records of
// the data file as last saved, one after the other.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/interaction.h"
#include "base/private_folder.h"
#include "base/session_state.h"
#include "platform/xmldoc/row_reader.h"

namespace morvane::exchange {

// The labels of F01..F23 from parameterPath; a file that cannot be opened
// gives empty labels and no message, one whose first label cannot be read
// its seek or read failure (naming parameterFilePath, as the session knows it).
std::array<std::string, 23> ReadExportLabels(const std::string& parameterFilePath,
                                             const std::string& parameterPath, Interaction& ui);

// Where the exports of the open database read it from.
struct SavedDatabase {
    // The plain data file is gone since a ciphered save: the .cip holds it.
    bool readCiphered = false;
    // From a ciphered database: what the export writes is for its owner only.
    bool ownerOnly = false;
};
SavedDatabase SavedDatabaseOf(const SessionState& state);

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
