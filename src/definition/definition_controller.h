#pragma once
// The main window's commands that define and delete databases: new,
// restructure, retype and delete. It owns the three definition windows and the
// media player of the delete warning.
#include <QPointer>
#include <functional>
#include <memory>

#include "base/interaction.h"
#include "definition/definition_report.h"

class QWidget;

namespace morvane {

class DialogService;
class MediaPlayer;
class TForm1;
class TForm2;
class TForm3;
class TForm6;

namespace definition {

// The box a report asks for: a confirmation offers Yes and Cancel, the others OK.
MessageKind MessageKindOf(BoxKind kind);
DialogAnswer ShowReport(DialogService& dialogs, const Report& report);

class DefinitionController {
public:
    // closeOpenDatabase closes the open database, asking first about unsaved
    // changes; false means the user kept the database and the command ends.
    DefinitionController(TForm1& main, std::function<bool()> closeOpenDatabase);
    ~DefinitionController();
    DefinitionController(const DefinitionController&) = delete;
    DefinitionController& operator=(const DefinitionController&) = delete;

    void ToolButton2Click();   // new database
    void ToolButton9Click();   // restructure the open database
    void ToolButton10Click();  // change field types of the open database
    void ToolButton3Click();   // delete a database

    // The language switch of the main window reaches the windows through here.
    void ApplyLanguage(char languageFlag);

    TForm2& Form2();
    TForm3& Form3();
    TForm6& Form6();
    MediaPlayer& MediaPlayer1() { return *mediaPlayer1_; }

private:
    // What every command of this controller does first: a waiting search stops.
    void StopWaitingSearch();
    // The shared close; once it went ahead the filter mode is back to Standard
    // and disabled. False when the user kept the database.
    bool CloseOpenDatabase();
    // The same, keeping the path of the data file, which the restructure and
    // retype windows take.
    bool CloseKeepingDataPath();
    // The main window left with no database shown.
    void ClearMainWindow();
    void ShowInsteadOfMain(QWidget* window);

    TForm1& main_;
    std::function<bool()> closeOpenDatabase_;
    // Child windows of the main window, which deletes them if this does not.
    QPointer<TForm2> form2_;
    QPointer<TForm3> form3_;
    QPointer<TForm6> form6_;
    std::unique_ptr<MediaPlayer> mediaPlayer1_;
};

}  // namespace definition
}  // namespace morvane
