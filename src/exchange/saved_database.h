#pragma once
// What the exports read: the labels of the parameter file and the records of
// the data file as last saved, one after the other.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/interaction.h"
#include "base/session_state.h"
#include "platform/dataset/datapacket_reader.h"
#include "platform/dataset/dataset.h"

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
class SavedRecords;
std::array<bool, 23> ExportedFields(const ExportRequest& request, const ExportLabels& labels,
                                    const SavedRecords& saved);

// The export of the open database as the session knows it; key gives the
// text of the key box, asked for only when the .cip must be read.
ExportRequest ExportRequestFor(const SessionState& state, const std::function<std::string()>& key);

// The records of a saved database, one after the other. A plain data file is
// read row by row from disk; after a ciphered save only the .cip holds them,
// and it is loaded into memory under the key (never deciphered to a file).
class SavedRecords {
public:
    enum class Step : std::uint8_t { Row, End, Failed };

    // False with the message to show when the file cannot be read or deciphered.
    bool Open(const std::string& dataFilePath, bool readCiphered, const std::string& key, char languageFlag,
              std::string& message);
    // Back to the first record, for a second pass.
    bool Rewind();
    // Done reading: the deciphered records go at once.
    void Close();
    // The next record: the values of F01..F23 (empty when missing), valid
    // until the next call.
    [[nodiscard]] Step Next();
    const std::array<std::string_view, 23>& Values() const;
    // The fields the data file declares, F01..F23.
    std::array<bool, 23> Declared() const;
    // How far the reading is, in units of Size(), for progress.
    std::uint64_t Size() const;
    std::uint64_t Position() const;
    // The size of the file read, in bytes.
    std::uint64_t FileSize() const { return fileSize_; }
    // The message of a file that turns out not to be a data file on the way.
    const std::string& UnreadableMessage() const { return unreadable_; }

private:
    bool OpenRows();

    std::filesystem::path source_;
    std::string unreadable_;
    std::uint64_t fileSize_ = 0;
    // A plain data file: its rows as they are read.
    std::optional<dataset::DatapacketRows> rows_;
    // A ciphered database: its records in memory, the field of each of F01..F23.
    std::unique_ptr<dataset::Dataset> records_;
    std::array<int, 23> fields_{};
    int row_ = 0;
    std::array<std::string_view, 23> values_{};
};

}  // namespace morvane::exchange
