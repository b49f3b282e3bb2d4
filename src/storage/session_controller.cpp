#include "storage/session_controller.h"

#include <QLineEdit>
#include <QToolButton>

#include "platform/ui/qt_text.h"

namespace morvane::storage {

SessionController::SessionController(const SessionControls& controls, const MainWindowContext& context,
                                     SessionView& steps)
    : QObject(&context.Window),
      controls_(controls),
      context_(context),
      session_(std::make_unique<DatabaseSession>(context.State, context.Data, context.Dialogs, steps)) {
    connect(controls_.ToolButton1, &QToolButton::clicked, this, &SessionController::ToolButton1Click);
    connect(controls_.ToolButton11, &QToolButton::clicked, this, &SessionController::ToolButton11Click);
    connect(controls_.ToolButton22, &QToolButton::clicked, this, &SessionController::ToolButton22Click);
    connect(controls_.ToolButton7, &QToolButton::clicked, this, &SessionController::ToolButton7Click);
}

SessionController::~SessionController() = default;

void SessionController::ToolButton1Click() {
    session_->OpenDatabase();
}

void SessionController::ToolButton11Click() {
    // Text a number field refused would otherwise be dropped by the save.
    if (!context_.Source.CheckEdits()) return;
    session_->SaveDatabase();
}

void SessionController::ToolButton22Click() {
    session_->CloseDatabase();
}

void SessionController::ToolButton7Click() {
    session_->QuitProgram();
}

bool SessionController::FormClose() {
    return session_->FormClose();
}

bool SessionController::CloseOpenDatabase() {
    return session_->CloseOpenDatabase();
}

OpenOutcome SessionController::OpenDatabaseFile(const std::string& path) {
    return session_->OpenGivenFile(path);
}

std::string SessionController::KeyText() const {
    return FromQString(controls_.Edit14->text());
}

bool SessionController::AskKey(const std::string& prompt) {
    const std::optional<std::string> key =
        context_.Dialogs.AskPassword(prompt, controls_.Edit14->maxLength());
    if (!key) return false;
    controls_.Edit14->setText(ToQString(*key));
    return true;
}

void SessionController::EnableSave(bool enabled) {
    controls_.ToolButton11->setEnabled(enabled);
}

}  // namespace morvane::storage
