#pragma once
// The new database of an import: the parameter file and the data file made
// from the two templates. Both are written as temporaries beside their targets
// and put in place only once the whole import went well, so that a failure or
// an abandon leaves no new file, and a retry finds nothing in its way.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/interaction.h"
#include "exchange/value_changes.h"
#include "storage/data_file.h"

namespace morvane::exchange {

inline constexpr const char* kParameterTemplateName = "Morvane_par.ref";
inline constexpr const char* kDataTemplateName = "Morvane_xml.ref";

struct ImportTarget {
    std::string parameterPath;  // Windows-1252
    std::string dataPath;
};

// The imported file's name without its folder and without its last three
// characters (so that "Clients.txt" gives "Clients."), followed by "par" and
// "xml", in folder.
ImportTarget ImportTargetFor(const std::string& importedPath, const std::string& folder);

enum class ImportStatus : std::uint8_t {
    Imported,
    CannotRead,     // the file to import cannot be opened or read
    BadFormat,      // a delimited text whose header is not one
    AlreadyExists,  // a file of the new database is there already (or a template is missing)
    CannotCreate,   // a new file cannot be created
    WriteFailed,
    Abandoned,
};

// Each step shows the program's message when it fails and leaves the status
// the import ends with in Status().
class NewDatabase {
public:
    NewDatabase(const std::string& templateFolder, ImportTarget target, Interaction& ui, char languageFlag);
    ~NewDatabase();
    NewDatabase(const NewDatabase&) = delete;
    NewDatabase& operator=(const NewDatabase&) = delete;

    const ImportTarget& Target() const { return target_; }
    ImportStatus Status() const { return status_; }

    // False when the file is there already or its template cannot be read
    // (where the program's template copy would have failed): the "existe
    // déja" message naming it.
    bool ClaimParameterFile();
    bool ClaimDataFile();

    // Starts both files: labels for F01.. in order (22 at most; the fields
    // beyond keep the template's), "Photo" for F23. Call after both claims.
    bool Open(const std::vector<std::string>& labels);

    // One ROW element, its values first cut to what their fields hold; false
    // once a write failed (the message waits for Commit).
    bool AddRow(storage::RowValues& values);
    std::uint64_t Rows() const { return rows_; }

    // What the rows added so far had to change, and the lines that say so.
    ValueChanges& Changes() { return changes_; }
    std::string ChangesMessage() const { return changes_.Message(labels_, lang_); }

    // Puts the parameter file, then the data file in place, together: a data
    // file that cannot follow takes the parameter file away again.
    bool Commit();
    // Removes everything not yet committed; no message.
    void Abandon();

private:
    bool Fail(ImportStatus status, const std::string& message, MessageKind kind = MessageKind::Error);
    bool WriteFailed(const std::string& path, const WriteStatus& status);
    bool FlushRows();

    std::filesystem::path templateFolder_;
    ImportTarget target_;
    Interaction& ui_;
    char lang_;
    ImportStatus status_ = ImportStatus::Imported;
    std::string parameterImage_;
    std::string dataHead_;
    AtomicFile parameterFile_;
    AtomicFile dataFile_;
    std::string pending_;
    std::uint64_t rows_ = 0;
    std::array<std::string, 23> labels_;
    ValueChanges changes_;
    bool writeFailed_ = false;
    std::string failedPath_;
    WriteStatus failure_;
};

// The message of a whole-file write that failed (English, technical).
std::string WriteFailureMessage(const std::string& path, const WriteStatus& status, char languageFlag);
// The message of a new file that could not be started (a read-only folder, a
// full disk): the file and the system's reason, as the report export says it.
std::string NotWrittenMessage(const std::string& path, const WriteStatus& status, char languageFlag);

}  // namespace morvane::exchange
