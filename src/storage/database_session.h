#pragma once
// The open database: opening (plain or ciphered), saving, closing and quitting,
// with the working and backup files each state keeps on disk.
//
// Files by state, B being the base name:
//   plain open         B.par, B.xml (loaded), B.xml.bak (copy taken at open)
//   ciphered open      B.par, B.cip, B.cip.bak (copy taken at open); the
//                      records deciphered into memory only, never to a file
//   saved plain        B.xml rewritten; B.xml.bak keeps the state at open
//   saved ciphered     B.cip rewritten from the records in memory; B.xml,
//                      B.xml.bak, B.xml.bak2 deleted
//   opened ciphered, saved plain: B.xml kept; with the cipher mark removed,
//                      B.cip and B.cip.bak deleted at close; still marked 'C'
//                      (no valid key at the save), B.cip and B.cip.bak kept and
//                      the user told which plain files stay
//
// The session decides every step and its order; the main window only carries
// the steps out through SessionView, and every message goes through the
// Interaction. A failure never leaves partial plaintext nor loses a ".cip".
#include <filesystem>
#include <optional>
#include <string>

#include "base/database_lock.h"
#include "base/interaction.h"
#include "base/session_state.h"
#include "base/texts.h"
#include "platform/dataset/dataset.h"
#include "storage/cipher.h"
#include "storage/database_loader.h"
#include "storage/parameter_summary.h"

namespace morvane::storage {

// What an open shows, in one piece.
struct OpenedDatabase {
    std::string caption;       // "%s" stands for dataFilePath
    std::string dataFilePath;  // UTF-8 path string
    bool ciphered = false;     // opened from its ciphered file: yellow fixed cells
    ParameterSummary parameters;
    int recordCount = 0;
    bool saveEnabled = false;  // the parameter file's save-pending mark
    bool retypeEnabled = false;
};

// What the main window does for the session. Texts are Windows-1252, paths
// UTF-8 path strings.
class SessionView {
public:
    virtual ~SessionView() = default;

    // The text of the key box.
    virtual std::string KeyText() = 0;
    // Asks the key of a ciphered database in a small dialog and puts it in
    // the key box; false when the dialog is cancelled.
    virtual bool AskKey(const std::string& prompt) = 0;
    // The open dialog; nullopt when it is cancelled.
    virtual std::optional<std::string> ChooseDatabaseToOpen(const std::string& title,
                                                            const std::string& filter,
                                                            const std::string& folder) = 0;
    virtual void SetBusyCursor(bool busy) = 0;

    // Hides the next-occurrence buttons of a waiting search; with
    // showDatabaseSearch the whole-database search button is shown again.
    virtual void HideSearchContinuation(bool showDatabaseSearch) = 0;
    // Filter mode group back to its first item and disabled; the start-up
    // picture hidden.
    virtual void PrepareForClose() = 0;
    // After the records are gone: editors, labels and column titles emptied;
    // print, exports, preview, restructure, retype and append disabled; search
    // boxes and picture button hidden; filter buttons, counter colours, window
    // colour and preview hint reset; counters emptied.
    virtual void ResetAfterClose() = 0;

    // The window title; a "%s" in caption stands for path, shown as it is.
    virtual void SetCaption(const std::string& caption, const std::string& path) = 0;
    // Yellow fixed cells for a database opened from its ciphered file.
    virtual void SetGridFixedColour(bool ciphered) = 0;
    virtual void EnableSave(bool enabled) = 0;        // saveButton
    virtual void EnableSaveWidths(bool enabled) = 0;  // columnWidthsButton
    virtual void EnableRetype(bool enabled) = 0;      // retypeButton

    virtual void ShowRecordCount(int count) = 0;
    // Everything an open shows, applied at once: field rows and grid from the
    // parameter file (labels, widths, types, hidden unused fields, the
    // read-only look, sort buttons, picture counter), the title, the fixed
    // cells' colour, the counter, the commands that need an open database,
    // and the filter boxes emptied. The session state already holds the marks.
    virtual void ShowOpenedDatabase(const OpenedDatabase& opened) = 0;

    // Closes the main window; its close event calls CloseAtQuit.
    virtual void CloseMainWindow() = 0;
};

enum class OpenOutcome {
    kOpened,
    kCancelled,   // the forget-changes question, or the open dialog
    kNoSuchFile,  // silently from the open dialog; named in a message when given at start
    kParameterMissing,
    kSixteenFields,
    kParameterDamaged,  // shorter than the template
    kKeyInvalid,
    kCipheredUnreadable,
    kWrongKey,
    kDecipheredNotDataFile,
    kIncorrectlyFormatted,
    kNotEnoughMemory,
    kNotMorvaneDatabase,
    kInUse,  // another program holds the database's lock
};

enum class SaveOutcome {
    kNotOpen,
    kSavedPlain,
    kSavedCiphered,
    kDataFileFailed,  // the dataset could not write the data file; nothing else done
    kKeyInvalid,      // the plain file is written and the database counts as saved plain
    // The ".cip" could not be written: the previous one is untouched and the
    // changes count as unsaved, although the working file holds them.
    kCipherFailed,
};

// Filter of the open dialog, as the program gives it.
inline constexpr const char* kOpenDialogFilter = "*.XML        *.CIP|*.XML;*.CIP|*.XML|*.XML|*.CIP|*.CIP";

class DatabaseSession {
public:
    DatabaseSession(SessionState& state, dataset::Dataset& dataset, Interaction& interaction,
                    SessionView& view, const KdfLimits& cipherCost = kDefaultKdfLimits);

    // False when the user keeps the changes (Cancel): the calling command stops.
    bool AskForgetChanges();
    // Run first by every command that replaces the open database; false when
    // the user chose to keep the changes.
    bool CloseOpenDatabase();
    void DeleteWorkingFiles();

    // The open command: close, the open dialog, then the chosen file.
    OpenOutcome OpenDatabase();
    // The same with the file already chosen.
    OpenOutcome OpenDatabase(const std::string& chosenPath);
    // A file given to the program at start: a ".par" stands for its ".xml", or
    // its ".cip" when there is no ".xml"; a missing file is named in a
    // message; a ".cip" with an empty key box asks for the key first.
    OpenOutcome OpenGivenFile(const std::string& given);

    SaveOutcome SaveDatabase();
    bool CloseDatabase() { return CloseOpenDatabase(); }
    // The quit command; the window's close event then runs CloseAtQuit.
    void QuitProgram();
    // False keeps the program running.
    bool CloseAtQuit();

    // After an edit; callers check read-only and open first.
    void MarkModified();

private:
    // Takes the database's lock, held until the database is closed.
    OpenOutcome OpenChosen(const std::string& chosenPath);
    OpenOutcome OpenLocked(const std::string& chosenPath);
    // The parameter file read before the data file: present, not a sixteen-field
    // one, of its size; its cipher mark. An outcome only when the open stops.
    std::optional<OpenOutcome> CheckParameterFile(const std::string& chosenPath, char& cipherMark);
    // The records read in, deciphered when the name says so, the backup put in place.
    std::optional<OpenOutcome> LoadChosen(const std::string& chosenPath, char cipherMark);
    std::optional<OpenOutcome> ReadOpenedParameters(ParameterSummary& parameters);
    // The counts and marks of the state, and the one summary the view is given.
    void ShowOpened(const ParameterSummary& parameters);
    // The key box's key of a ciphered database, remembered as the opening
    // key; false, once told, when it is not a valid key.
    bool CheckOpenKey(std::string& key);
    OpenOutcome RefuseLoad(const LoadResult& loaded);
    // toBeCiphered: the cipher mark asks for a ciphered save that no valid key allows.
    SaveOutcome SavePlain(bool toBeCiphered);
    SaveOutcome SaveCiphered(const std::string& key);
    OpenOutcome AbandonOpen(OpenOutcome outcome, bool loaded);
    void CloseDataset();
    // Closes the dataset and deletes the working files: what every close shares.
    void ReleaseDatabase();
    // The warning at the close of a database still marked to be ciphered
    // whose last save was plain.
    void TellPlainFilesKept(const std::string& working);
    void Error(const std::string& text);
    void Plain(const std::string& text);
    const std::string& T(TextId id) const;

    SessionState& state_;
    dataset::Dataset& dataset_;
    Interaction& interaction_;
    SessionView& view_;
    KdfLimits cipherCost_;
    DatabaseLock lock_;
};

// What the open tells when values of number fields could not be read as
// numbers: each field by its label, and how many.
std::string NotNumbersMessage(const dataset::LoadReport& report, const std::array<std::string, 23>& labels,
                              char languageFlag);
// Everything a load took as sound as it could (values that are not numbers,
// values cut to what a field holds, each naming its field and record); empty
// when the report is.
std::string LoadReportMessage(const dataset::LoadReport& report, const std::array<std::string, 23>& labels,
                              char languageFlag);

// The program's message for a failed encipher.
std::string EncipherMessage(CipherStatus status, char languageFlag);

// Removes what an interrupted save, cipher or decipher of the database left
// beside its data file or its ciphered file (any file of the database names
// it): the atomic writer's temporaries, and those of earlier versions
// ("B.cip.XXXXXX", "B.xml.XXXXXX", "B.xml.saving") when they hold the start of
// such a file, or nothing. Returns how many were removed.
int RemoveStrayTemporaries(const std::filesystem::path& databaseFile);

// True when path ends with suffix, compared exactly (".CIP" is not ".cip").
bool HasSuffix(const std::string& path, std::string_view suffix);

}  // namespace morvane::storage
