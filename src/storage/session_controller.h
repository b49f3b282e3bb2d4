#pragma once
// The main window's open, save, close and quit commands, and the key box.
// The steps the session asks of the rest of the window (the record view, the
// searches, the filters, other commands) go to the SessionView it is given,
// which asks the controllers that own those controls.
#include <QObject>
#include <memory>
#include <string>

#include "platform/ui/main_window_context.h"
#include "storage/database_session.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace morvane::storage {

struct SessionControls {
    QToolButton* openButton = nullptr;           // open
    QToolButton* saveButton = nullptr;           // save
    QToolButton* closeDatabaseButton = nullptr;  // close the database
    QToolButton* quitButton = nullptr;           // quit
    QLabel* keyLabel = nullptr;
    QLineEdit* keyBox = nullptr;  // the key box
};

class SessionController : public QObject {
    Q_OBJECT
public:
    SessionController(const SessionControls& controls, const MainWindowContext& context, SessionView& steps);
    ~SessionController() override;

    DatabaseSession& Session() { return *session_; }

    void Open();
    void Save();
    void CloseDatabase();
    void Quit();
    // The window's close event; false keeps the program running.
    bool CloseAtQuit();
    bool CloseOpenDatabase();
    // A file given at start (command line, file manager).
    OpenOutcome OpenDatabaseFile(const std::string& path);

    std::string KeyText() const;
    // The key asked in a small box and put in the key box; false when cancelled.
    bool AskKey(const std::string& prompt);
    void EnableSave(bool enabled);

private:
    const SessionControls controls_;
    const MainWindowContext context_;
    std::unique_ptr<DatabaseSession> session_;
};

}  // namespace morvane::storage
