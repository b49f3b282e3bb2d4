/*
 * Runs the main window's four database definition commands. Each first closes the open database
 * through the hooks and ends there if the user keeps it. New, restructure and retype then swap the
 * main window for their own, while delete is carried out here as a chain of dialogs. The session
 * state shared with the main window carries the data file's path across the close for restructure
 * and retype.
 */
#include "definition/definition_controller.h"

#include <QToolButton>
#include <filesystem>
#include <system_error>

#include "base/dialog_service.h"
#include "base/file_path.h"
#include "base/texts.h"
#include "definition/delete_database.h"
#include "definition/new_database_window.h"
#include "definition/restructure_window.h"
#include "definition/retype_window.h"
#include "platform/os/media_player.h"
#include "storage/database_session.h"
#include "view/record_view_controller.h"

namespace morvane::definition {
namespace {

// Appended to the installation folder with no separator between, so that folder's string has to
// end in one.
constexpr const char* kWarningSound = "big-dog-barking.wav";
// The open command's chooser, which the delete command shares.

}  // namespace

// A report without text shows nothing and counts as Ok, so callers can pass on an empty one. Only
// a confirmation offers a choice; other kinds have the single Ok button.
DialogAnswer ShowReport(DialogService& dialogs, const Report& report) {
    if (report.text.empty()) return DialogAnswer::Ok;
    const MessageButtons buttons =
        report.kind == MessageKind::Confirmation ? MessageButtons::YesCancel : MessageButtons::Ok;
    return dialogs.Message(report.kind, report.text, buttons);
}

// The record view is kept by reference and the buttons as plain pointers, so both must outlive
// their use here. The restructure window's callback captures this object and runs ClearMainWindow
// on it.
DefinitionController::DefinitionController(const DefinitionControls& controls, const MainWindowContext& main,
                                           view::RecordViewController& recordView, DefinitionHooks hooks)
    : controls_(controls),
      main_(main),
      recordView_(recordView),
      hooks_(std::move(hooks)),
      creation_(new NewDatabaseWindow(main)),
      restructuring_(new RestructureWindow(main, [this] { ClearMainWindow(); })),
      retyping_(new RetypeWindow(main)),
      mediaPlayer1_(std::make_unique<MediaPlayer>()) {
    connect(controls_.newDatabaseButton, &QToolButton::clicked, this, [this] { NewDatabase(); });
    connect(controls_.deleteDatabaseButton, &QToolButton::clicked, this, [this] { DeleteDatabase(); });
    connect(controls_.restructureButton, &QToolButton::clicked, this, [this] { Restructure(); });
    connect(controls_.retypeButton, &QToolButton::clicked, this, [this] { Retype(); });
}

// A QPointer becomes null when its window is destroyed elsewhere, so each delete either frees a
// living window or does nothing.
DefinitionController::~DefinitionController() {
    // The main window may have deleted them already.
    delete creation_.data();
    delete restructuring_.data();
    delete retyping_.data();
}

// Valid only while the window exists; like the two accessors below, it dereferences the pointer
// without a test.
NewDatabaseWindow& DefinitionController::Creation() {
    return *creation_;
}
RestructureWindow& DefinitionController::Restructuring() {
    return *restructuring_;
}
RetypeWindow& DefinitionController::Retyping() {
    return *retyping_;
}

void DefinitionController::ApplyLanguage(char languageFlag) {
    creation_->ApplyLanguage(languageFlag);
    restructuring_->ApplyLanguage(languageFlag);
    retyping_->ApplyLanguage(languageFlag);
}

// Retype stays as it is here, because it is switched separately through EnableRetype.
void DefinitionController::DatabaseOpened() {
    controls_.restructureButton->setEnabled(true);
}

void DefinitionController::DatabaseClosed() {
    controls_.restructureButton->setEnabled(false);
    controls_.retypeButton->setEnabled(false);
}

void DefinitionController::EnableRetype(bool enabled) {
    controls_.retypeButton->setEnabled(enabled);
}

// The search is stopped before the user is asked, so it has ended even when the answer keeps the
// database open.
bool DefinitionController::CloseOpenDatabase() {
    hooks_.StopWaitingSearch();
    return hooks_.CloseOpenDatabase();
}

bool DefinitionController::CloseKeepingDataPath() {
    // Taken as a copy before the close, because the close may change the session's path; it is put
    // back only after a close that went through.
    const std::string dataPath = main_.State.DataFilePath;
    if (!CloseOpenDatabase()) return false;
    main_.State.DataFilePath = dataPath;
    return true;
}

// The restructure window calls this through the callback given in the constructor. It uses the
// close hook directly, without stopping a waiting search.
void DefinitionController::ClearMainWindow() {
    SessionState& state = main_.State;
    // The shared close empties the record view; the main window is hidden
    // meanwhile, so normally nothing is open any more.
    if (state.DatabaseOpen) hooks_.CloseOpenDatabase();
    state.DatabaseOpen = false;
    recordView_.ShowNoDatabase();
}

// The new window appears before the main one is hidden, so the program is not left without a
// visible window in between.
void DefinitionController::ShowInsteadOfMain(QWidget* window) {
    window->show();
    window->activateWindow();
    main_.Window.hide();
}

void DefinitionController::NewDatabase() {
    if (!CloseOpenDatabase()) return;
    ShowInsteadOfMain(creation_);
}

void DefinitionController::Restructure() {
    if (!CloseKeepingDataPath()) return;
    ShowInsteadOfMain(restructuring_);
}

void DefinitionController::Retype() {
    if (!CloseKeepingDataPath()) return;
    ShowInsteadOfMain(retyping_);
}

// The order matters: choose, check, warn, ask, lock, delete. Each step before the last can end the
// command with the files still in place.
void DefinitionController::DeleteDatabase() {
    if (!CloseOpenDatabase()) return;
    SessionState& state = main_.State;
    DialogService& dialogs = main_.Dialogs;
    const char flag = state.LanguageFlag;

    ChangeCurrentFolder(state.InstallFolder);
    FileChoice choice;
    choice.Title = Text(TextId::DeleteDialogTitle, flag);
    choice.Filter = storage::kOpenDialogFilter;
    choice.InitialFolder = state.InstallFolder;
    const std::optional<std::string> chosen = dialogs.OpenFileName(choice);
    // Cancelling the chooser does not reopen the database that was closed at the start.
    if (!chosen) return;

    const DeleteCheck check = CheckDeletable(*chosen);
    // Without a parameter file there is no mark to take over, so the session keeps its earlier
    // one.
    if (check.status != DeleteCheckStatus::ParameterMissing) state.ReadOnlyMark = check.readOnlyMark;
    if (check.status != DeleteCheckStatus::Deletable) {
        ShowReport(dialogs, DescribeDeleteCheck(check, flag));
        return;
    }

    // The bark plays while the question waits; a sound that cannot be played ends the command.
    mediaPlayer1_->SetFileName(state.InstallFolder + kWarningSound);
    if (!mediaPlayer1_->Open()) {
        dialogs.Message(MessageKind::Error, mediaPlayer1_->ErrorMessage(), MessageButtons::Ok);
        return;
    }
    mediaPlayer1_->Play();
    const Report question = DescribeDeleteCheck(check, flag);
    // Any answer but Ok ends the command before the lock is taken.
    if (dialogs.Message(question.kind, question.text, MessageButtons::OkAbort) != DialogAnswer::Ok) return;

    // Lets pending events, such as repainting after the question closes, run before the files are
    // deleted.
    dialogs.ProcessEvents();
    // Declared at function level so that it lasts through the deletion and the warnings;
    // LockForChange returns a report only when it refuses.
    DatabaseLock lock;
    if (const std::optional<Report> refused = LockForChange(lock, *chosen, flag)) {
        ShowReport(dialogs, *refused);
        return;
    }
    const DeleteResult result = DeleteDatabaseFiles(*chosen);
    // Each warning gets its own dialog; with none, the command ends without a message.
    for (const Report& warning : DeleteWarnings(result, flag)) ShowReport(dialogs, warning);
}

}  // namespace morvane::definition
