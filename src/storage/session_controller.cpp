/*
 * Passes the window's commands to one DatabaseSession, which does the opening, saving and closing.
 * The four buttons are connected to the same public methods that can be called directly, so a
 * click and a call take the same path. The key box is read and filled here, and the Save button is
 * enabled and disabled here.
 */
#include "storage/session_controller.h"

#include <QLineEdit>
#include <QToolButton>

#include "platform/ui/qt_text.h"

namespace morvane::storage {

// The window becomes the Qt parent and deletes this object if it still exists by then. All four
// button pointers must be set, since they are connected at once.
SessionController::SessionController(const SessionControls& controls, const MainWindowContext& context,
                                     SessionView& steps)
    : QObject(&context.Window),
      controls_(controls),
      context_(context),
      session_(std::make_unique<DatabaseSession>(context.State, context.Data, context.Dialogs, steps)) {
    connect(controls_.openButton, &QToolButton::clicked, this, &SessionController::Open);
    connect(controls_.saveButton, &QToolButton::clicked, this, &SessionController::Save);
    connect(controls_.closeDatabaseButton, &QToolButton::clicked, this, &SessionController::CloseDatabase);
    connect(controls_.quitButton, &QToolButton::clicked, this, &SessionController::Quit);
}

SessionController::~SessionController() = default;

void SessionController::Open() {
    session_->OpenDatabase();
}

void SessionController::Save() {
    // Text a number field refused would otherwise be dropped by the save.
    if (!context_.Source.CheckEdits()) return;
    session_->SaveDatabase();
}

void SessionController::CloseDatabase() {
    session_->CloseDatabase();
}

void SessionController::Quit() {
    session_->QuitProgram();
}

bool SessionController::CloseAtQuit() {
    return session_->CloseAtQuit();
}

bool SessionController::CloseOpenDatabase() {
    return session_->CloseOpenDatabase();
}

OpenOutcome SessionController::OpenDatabaseFile(const std::string& path) {
    return session_->OpenGivenFile(path);
}

std::string SessionController::KeyText() const {
    return FromQString(controls_.keyBox->text());
}

bool SessionController::AskKey(const std::string& prompt) {
    // The prompt gets the key box's own length limit, because setText would cut a longer key. On
    // cancel the key box keeps what it held.
    const std::optional<std::string> key =
        context_.Dialogs.AskPassword(prompt, controls_.keyBox->maxLength());
    if (!key) return false;
    controls_.keyBox->setText(ToQString(*key));
    return true;
}

void SessionController::EnableSave(bool enabled) {
    controls_.saveButton->setEnabled(enabled);
}

}  // namespace morvane::storage
