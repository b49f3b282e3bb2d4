#pragma once
// The main window. It owns the session state, the dataset and every control
// (their parent, under their designer names), and one controller per
// subsystem that runs that subsystem's commands.
//
// Each controller is handed a struct of the controls it owns and changes; no
// other code changes them. A controller that needs another subsystem's
// controls changed asks that subsystem's controller (Filtering().ResetMode()),
// and the steps a database open or close asks of every subsystem are in
// SessionSteps. Only shell/ and apps/ include this header.
//
// Adding a controller for a subsystem:
//  1. In <subsystem>/<name>_controller.h, a struct <Name>Controls of the
//     controls it owns (designer names), and the controller class, a QObject
//     taking (const <Name>Controls&, const MainWindowContext&, and the
//     controllers of the subsystems it builds on); it keeps the struct private
//     and connects its controls' signals in its constructor.
//  2. Here, a unique_ptr member, an accessor, and in the constructor one line
//     that builds the struct from the members below and makes the controller.
//  3. Its part of an open or close (commands enabled, boxes shown) as a call
//     in SessionSteps::ShowOpened / ResetAfterClose, replacing the lines that
//     did it for controls no controller owned yet.
#include <QMainWindow>
#include <array>
#include <memory>

#include "base/field_rows.h"
#include "base/session_state.h"
#include "platform/dataset/dataset.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_edit.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/db_memo.h"
#include "platform/ui/main_window_context.h"
#include "platform/ui/skin_engine.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QToolButton;

namespace morvane {

class SessionSteps;
class AuxiliaryController;
class PictureBox;
class DBNavigator;
class DialogService;
class NavigatorLink;
class RadioGroup;
namespace definition {
class DefinitionController;
}
namespace exchange {
class ExchangeController;
class SpreadsheetController;
}  // namespace exchange
namespace finding {
class FilterController;
class SearchController;
class SortController;
}  // namespace finding
namespace view {
class FieldEditorController;
class PickListController;
class PictureController;
class RecordViewController;
}  // namespace view
namespace storage {
class SessionController;
}
namespace reports {
class ReportController;
}

struct FieldRow {
    QLabel* Label = nullptr;            // null for F23
    DbEdit* Editor = nullptr;           // null for F22
    DbMemo* Memo = nullptr;             // F22 only
    QToolButton* SortButton = nullptr;  // null for F23
    QComboBox* PickList = nullptr;      // null for F22 and F23
    QLineEdit* FilterBox = nullptr;     // null for F23
    int GridColumn = 0;

    QWidget* EditorWidget() const;
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Runs ReadInstallationAndConfiguration, as the window is created.
    explicit MainWindow(DialogService& dialogs, QWidget* parent = nullptr);
    ~MainWindow() override;

    SessionState& State() { return state_; }
    const SessionState& State() const { return state_; }
    DialogService& Dialogs() { return dialogs_; }
    SkinEngine& Skins() { return skins_; }
    // What every controller and secondary window shares.
    MainWindowContext Context();
    // The new, restructure, retype and delete commands with their windows.
    definition::DefinitionController& Definition() { return *definition_; }

    // Field 0 (F01) .. 22 (F23).
    const FieldRow& FieldRowAt(int field) const { return fieldRows_.at(static_cast<std::size_t>(field)); }
    // The toolbar button whose object name is ToolButton<number>; null for
    // the numbers that name no button.
    QToolButton* ToolbarButton(int number) const;
    // The window that hides when this one is activated (the large picture view).
    void SetLargePictureWindow(QWidget* window) { largePictureWindow_ = window; }

    view::RecordViewController& RecordView() { return *recordView_; }
    storage::SessionController& Session() { return *session_; }
    finding::SortController& Sorting() { return *sorting_; }
    finding::SearchController& Searching() { return *searching_; }
    finding::FilterController& Filtering() { return *filtering_; }
    // The delimited-text and dBase commands, and the display of long operations.
    exchange::ExchangeController& Exchange() { return *exchange_; }
    // The spreadsheet import, append and export.
    exchange::SpreadsheetController& Spreadsheet() { return *spreadsheet_; }
    // About, help and skins.
    AuxiliaryController& Auxiliary() { return *auxiliary_; }
    view::PictureController& Pictures() { return *pictures_; }
    view::PickListController& PickLists() { return *pickLists_; }
    view::FieldEditorController& FieldEditor() { return *fieldEditor_; }
    // Preview, print and export, the output choice, titles and letter windows.
    reports::ReportController& Reporting() { return *reporting_; }
    // The shared close run first by the commands that replace the open
    // database; false when the user keeps the unsaved changes.
    bool CloseOpenDatabase();
    // Opens this file as the open command does, without the file chooser.
    void OpenDatabaseFile(const std::string& path);
    void MarkModified();

    void ReadInstallationAndConfiguration();
    void PrepareForShow();
    void SwitchLanguage();

    // Toolbar
    QToolButton *openButton{}, *newDatabaseButton{}, *deleteDatabaseButton{}, *importSheetButton{},
        *importTextButton{}, *quitButton{}, *restructureButton{}, *retypeButton{}, *saveButton{},
        *previewButton{}, *printButton{}, *exportSheetButton{}, *exportTextButton{}, *columnWidthsButton{},
        *helpButton{}, *appendSheetButton{}, *closeDatabaseButton{}, *outputChoiceButton{},
        *importDbaseButton{};
    // Language, about, skin, key, long-operation progress
    QToolButton *englishButton{}, *frenchButton{}, *aboutButton{}, *skinButton{}, *abandonButton{};
    QLabel *keyLabel{}, *operationLabel{};
    QLineEdit* keyBox{};
    QProgressBar* progressBar{};
    // The open database and the controls bound to it
    dataset::Dataset records;
    DataSource* dataSource{};
    DbGrid* grid{};
    DbGridModel* gridModel{};
    DBNavigator* navigator{};
    NavigatorLink* navigatorLink{};
    QLabel *recordCountLabel{}, *currentRecordLabel{}, *readOnlyLabel{}, *columnSearchLabel{},
        *databaseSearchLabel{};
    QLineEdit *recordCountBox{}, *currentRecordBox{}, *columnSearchBox{}, *databaseSearchBox{};
    QToolButton *columnSearchButton{}, *databaseSearchButton{}, *searchNextButton{}, *abandonSearchButton{};
    // Filters
    QFrame* filterPanel{};
    RadioGroup *filterModeGroup{}, *filterComparisonGroup{};
    QToolButton *applyFilterButton{}, *removeFilterButton{}, *picturesOnlyButton{}, *allRecordsButton{},
        *clearFilterBoxesButton{};
    QLabel* filterArgumentLabel{};
    QLineEdit* filterArgumentBox{};
    // Pictures
    PictureBox* pictureBox{};
    QLabel *welcomePicture{}, *pictureCountLabel{};
    QToolButton* openPicturesButton{};

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The unsaved-changes question can keep the program running.
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildToolbar(QWidget* parent);
    void BuildHeader(QWidget* parent);
    void BuildGridArea(QWidget* parent);
    void BuildFieldRows(QWidget* parent);
    void BuildFilterPanel(QWidget* parent);
    void BuildPictureArea(QWidget* parent);
    void SetInitialCommandState();
    void ConnectSearchStops();
    void CreateControllers();

    DialogService& dialogs_;
    SessionState state_;
    SkinEngine skins_;
    std::array<FieldRow, kFieldCount> fieldRows_{};
    QWidget* largePictureWindow_ = nullptr;
    bool shown_ = false;
    std::unique_ptr<SessionSteps> sessionSteps_;
    std::unique_ptr<storage::SessionController> session_;
    std::unique_ptr<view::RecordViewController> recordView_;
    std::unique_ptr<definition::DefinitionController> definition_;
    std::unique_ptr<finding::SortController> sorting_;
    std::unique_ptr<finding::SearchController> searching_;
    std::unique_ptr<finding::FilterController> filtering_;
    std::unique_ptr<exchange::ExchangeController> exchange_;
    std::unique_ptr<exchange::SpreadsheetController> spreadsheet_;
    std::unique_ptr<AuxiliaryController> auxiliary_;
    std::unique_ptr<view::PictureController> pictures_;
    std::unique_ptr<view::PickListController> pickLists_;
    std::unique_ptr<view::FieldEditorController> fieldEditor_;
    std::unique_ptr<reports::ReportController> reporting_;
};

}  // namespace morvane
