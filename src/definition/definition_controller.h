#pragma once
// The main window's commands that define and delete databases: new,
// restructure, retype and delete. It owns the three definition windows and the
// media player of the delete warning.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "base/interaction.h"
#include "definition/definition_report.h"
#include "platform/ui/main_window_context.h"

class QToolButton;
class QWidget;

namespace morvane {

class DialogService;
class MediaPlayer;
class NewDatabaseWindow;
class RestructureWindow;
class RetypeWindow;
namespace view {
class RecordViewController;
}

namespace definition {

struct DefinitionControls {
    QToolButton* newDatabaseButton = nullptr;     // new database
    QToolButton* deleteDatabaseButton = nullptr;  // delete a database
    QToolButton* restructureButton = nullptr;     // restructure
    QToolButton* retypeButton = nullptr;          // retype
};

DialogAnswer ShowReport(DialogService& dialogs, const Report& report);

// What the commands ask of other subsystems before their own work.
struct DefinitionHooks {
    // A waiting search ends.
    std::function<void()> StopWaitingSearch;
    // The open database closes, asking first about unsaved changes; false
    // means the user kept the database and the command ends.
    std::function<bool()> CloseOpenDatabase;
};

class DefinitionController : public QObject {
    Q_OBJECT
public:
    // Connects the four commands.
    DefinitionController(const DefinitionControls& controls, const MainWindowContext& main,
                         view::RecordViewController& recordView, DefinitionHooks hooks);
    ~DefinitionController() override;

    void NewDatabase();     // new database
    void Restructure();     // restructure the open database
    void Retype();          // change field types of the open database
    void DeleteDatabase();  // delete a database

    // The language switch of the main window reaches the windows through here.
    void ApplyLanguage(char languageFlag);
    // Restructure enabled for an open database; both commands off after a close.
    void DatabaseOpened();
    void DatabaseClosed();
    void EnableRetype(bool enabled);

    NewDatabaseWindow& Creation();
    RestructureWindow& Restructuring();
    RetypeWindow& Retyping();
    MediaPlayer& MediaPlayer1() { return *mediaPlayer1_; }

private:
    // A waiting search ends, then the shared close. False when the user kept
    // the database.
    bool CloseOpenDatabase();
    // The same, keeping the path of the data file, which the restructure and
    // retype windows take.
    bool CloseKeepingDataPath();
    // The main window left with no database shown.
    void ClearMainWindow();
    void ShowInsteadOfMain(QWidget* window);

    const DefinitionControls controls_;
    const MainWindowContext main_;
    view::RecordViewController& recordView_;
    DefinitionHooks hooks_;
    // Child windows of the main window, which deletes them if this does not.
    QPointer<NewDatabaseWindow> creation_;
    QPointer<RestructureWindow> restructuring_;
    QPointer<RetypeWindow> retyping_;
    std::unique_ptr<MediaPlayer> mediaPlayer1_;
};

}  // namespace definition
}  // namespace morvane
