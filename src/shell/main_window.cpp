/*
 * Builds the main window, hands its widgets to the controllers that carry out the commands, and
 * keeps the window-wide language, skin and install folder. The constructor's order matters: the
 * data source, the panels bound to it, the connections that stop a waiting search, the
 * controllers, which take finished widget pointers, and at the end the installation and
 * configuration. Toolbar and field rows are built from tables, and small functions gather the
 * resulting pointers into one structure per controller. The first show resets the session flags
 * and applies the language that was read; later events for resizing, activation and closing are
 * passed on or answered here.
 */
#include "shell/main_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "base/configuration.h"
#include "base/dialog_service.h"
#include "base/file_path.h"
#include "base/text_codec.h"
#include "base/texts.h"
#include "definition/definition_controller.h"
#include "exchange/exchange_controller.h"
#include "exchange/spreadsheet_controller.h"
#include "finding/filter_controller.h"
#include "finding/search_controller.h"
#include "finding/sort_controller.h"
#include "platform/os/external_file.h"
#include "platform/os/registry.h"
#include "platform/ui/apply_texts.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/design_canvas.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator_link.h"
#include "platform/ui/pick_list_box.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/radio_group.h"
#include "reports/report_controller.h"
#include "shell/auxiliary_controller.h"
#include "shell/session_steps_qt.h"
#include "storage/session_controller.h"
#include "view/field_editor_controller.h"
#include "view/large_picture_window.h"
#include "view/pick_list_controller.h"
#include "view/picture_controller.h"
#include "view/record_view_controller.h"

namespace morvane {
namespace {

using view::kFieldCyan;
using view::kMemoOrange;
using view::RecordViewController;

// Field panel geometry: rows 24 pixels apart, columns label | sort | editor | pick list.
constexpr int kTop = 8;
// Field row i starts at kTop + i * kRowPitch, so row 3 starts at 8 + 72 = 80. BuildFieldRows and
// BuildFilterPanel both count from this, which keeps each filter box level with its field.
constexpr int kRowPitch = 24;
// The columns from here to kPictureX are chained by hand: the label ends at 380 + 114 = 494 and
// sort starts at 498, sort ends at 518 and the editor starts at 522, the editor ends at 846 and
// the pick list starts at 849. Widening one column means moving all those to its right.
constexpr int kLabelX = 380, kLabelWidth = 114;
constexpr int kSortX = 498, kSortSize = 20;
constexpr int kEditorX = 522, kEditorWidth = 324;
constexpr int kPickX = 849, kPickWidth = 24;
constexpr int kPanelX = 884, kPanelWidth = 152;
constexpr int kPictureX = 1048;
constexpr int kGridHeight = 500;

// One toolbar button. The pointer to member lets a constant table name a widget of a window that
// does not exist yet: BuildToolbar stores the new button through it, and ToolbarButton reads it
// back.
struct ToolButtonSpec {
    // Identifies the button; its place in the bar comes from the table order instead. It also
    // forms the object name, so 22 becomes "ToolButton22".
    int Number;
    QToolButton* MainWindow::*Member;
    IconKind Icon;
    // Draws a vertical rule before this button. The first entry has it too, which parts the
    // toolbar from the language, about and skin buttons to its left.
    bool GroupStart;
};

// Toolbar order: database, structure, imports, exports, output, help.
constexpr ToolButtonSpec kToolButtons[] = {
    {1, &MainWindow::openButton, IconKind::Open, true},
    {22, &MainWindow::closeDatabaseButton, IconKind::CloseDatabase, false},
    {2, &MainWindow::newDatabaseButton, IconKind::NewDatabase, false},
    {3, &MainWindow::deleteDatabaseButton, IconKind::DeleteDatabase, false},
    {11, &MainWindow::saveButton, IconKind::Save, true},
    {19, &MainWindow::columnWidthsButton, IconKind::ColumnWidths, false},
    {9, &MainWindow::restructureButton, IconKind::Restructure, false},
    {10, &MainWindow::retypeButton, IconKind::Retype, false},
    {5, &MainWindow::importSheetButton, IconKind::ImportSheet, true},
    {21, &MainWindow::appendSheetButton, IconKind::AppendSheet, false},
    {6, &MainWindow::importTextButton, IconKind::ImportText, false},
    {24, &MainWindow::importDbaseButton, IconKind::ImportDbf, false},
    {16, &MainWindow::exportSheetButton, IconKind::ExportSheet, true},
    {17, &MainWindow::exportTextButton, IconKind::ExportText, false},
    {23, &MainWindow::outputChoiceButton, IconKind::PrintChoice, true},
    {13, &MainWindow::previewButton, IconKind::Preview, false},
    {14, &MainWindow::printButton, IconKind::Print, false},
    {20, &MainWindow::helpButton, IconKind::Help, true},
    {7, &MainWindow::quitButton, IconKind::Quit, false},
};

// The toolbar commands that stop a waiting search, and whether each brings
// the whole-database search button back (the others close the database, or
// leave it to the open).
constexpr struct {
    // Has to occur in kToolButtons, because ConnectSearchStops passes ToolbarButton's answer
    // straight to connect, and an unknown number gives null.
    int Number;
    bool ShowsDatabaseSearch;
} kSearchStoppingCommands[] = {
    {1, false}, {2, false},  {3, false}, {22, false}, {11, true}, {7, false}, {13, true}, {14, true},
    {9, true},  {10, false}, {5, false}, {21, false}, {6, false}, {16, true}, {17, true},
};

QString Name(const char* designerName) {
    return QString::fromLatin1(designerName);
}

// Returns the widget with its own type, so that creating, naming and assigning it fit in one
// expression.
template <class W>
W* Named(W* widget, const char* designerName) {
    widget->setObjectName(Name(designerName));
    return widget;
}

// The icon is a square 8 pixels smaller than the button's height: the default 30 by 26 button gets
// an 18 pixel icon. Callers wanting another size set it again afterwards. With TabFocus the button
// can be reached by Tab, but a click leaves the keyboard focus where it was, for example in a
// field being edited.
QToolButton* GlyphButton(QWidget* parent, const char* name, IconKind icon, QSize size = QSize(30, 26)) {
    auto* button = Named(new QToolButton(parent), name);
    button->setIcon(MakeIcon(icon));
    button->setIconSize(QSize(size.height() - 8, size.height() - 8));
    button->setFixedSize(size);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// Callers pass the horizontal alignment alone; vertical centring is added here, which keeps a
// label level with the edit box beside it.
QLabel* MakeLabel(QWidget* parent, const char* name, QRect geometry, Qt::Alignment align = Qt::AlignLeft) {
    auto* label = Named(new QLabel(parent), name);
    label->setGeometry(geometry);
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, QRect geometry) {
    auto* edit = Named(new QLineEdit(parent), name);
    edit->setGeometry(geometry);
    return edit;
}

// Sets both Base, which text entry widgets paint behind their text, and Window, the general
// background role. The palette is changed as a copy and takes effect with setPalette.
void SetColours(QWidget* widget, const QColor& background, const QColor& text) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Base, background);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Window, background);
    widget->setPalette(p);
}

// A label draws its text with WindowText, not with the Text role that SetColours changes for edit
// boxes.
void MakeRedBold(QLabel* label) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(p);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
}

QFrame* VerticalRule(QWidget* parent) {
    auto* rule = new QFrame(parent);
    rule->setFrameShape(QFrame::VLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setFixedHeight(28);
    return rule;
}

}  // namespace

// BuildFieldRows gives a row either a memo or a single-line editor, so one of the two pointers is
// the row's editor. Code that needs just a widget, such as the tab order, uses this and need not
// know which kind it is.
QWidget* FieldRow::EditorWidget() const {
    if (Memo) return Memo;
    return Editor;
}

MainWindow::MainWindow(DialogService& dialogs, QWidget* parent) : QMainWindow(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(ToQString(Text(TextId::MainCaption, 'F')));
    setWindowIcon(ApplicationIcon());

    // Comes before the panels, since the grid, the memo and the editors take it by reference in
    // their constructors.
    dataSource = new DataSource(records, dialogs_, this);
    dataSource->setObjectName(QStringLiteral("DataSource1"));
    // The lambda reads the flag each time it is called, so it follows a language switch without
    // being set again.
    dataSource->SetLanguage([this] { return state_.LanguageFlag; });

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = Named(new QFrame(central), "ToolBar1");
    header->setFrameShape(QFrame::StyledPanel);
    header->setFrameShadow(QFrame::Raised);
    header->setBackgroundRole(QPalette::Button);
    header->setAutoFillBackground(true);
    auto* canvas = new DesignCanvas(central);
    column->addWidget(header);
    column->addWidget(canvas, 1);
    // A window smaller than the design scrolls its content instead of cutting it off.
    auto* scroll = Named(new QScrollArea(this), "ContentScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content grow with a window larger than it needs; with a fixed content size the
    // extra room would stay empty.
    scroll->setWidgetResizable(true);
    scroll->setWidget(central);
    setCentralWidget(scroll);

    BuildHeader(header);
    BuildFieldRows(canvas);
    BuildFilterPanel(canvas);
    BuildPictureArea(canvas);
    BuildGridArea(canvas);
    SetInitialCommandState();
    ConnectSearchStops();
    CreateControllers();

    // As designed: the engine holds a built-in skin and is active.
    skins_.Load(1);
    skins_.Activate();
    skinButton->setText(QStringLiteral("1"));

    // The rightmost control, the picture count, ends at 1048 + 263 + 28 = 1339, so the design fits
    // this width with a few pixels to spare.
    resize(1344, 720);
    // Runs after the built-in skin is active, so that a configuration that cannot be read leaves
    // that skin in place, while one that can be read replaces it or turns skins off.
    ReadInstallationAndConfiguration();
}

MainWindow::~MainWindow() {
    // The dataset goes before the widgets: what is bound to it lets go first.
    delete navigatorLink;
    // The window is its parent, but deleting a child takes it off the parent's list, so the base
    // class destructor does not delete it a second time.
    delete dataSource;
}

void MainWindow::MarkModified() {
    recordView_->MarkModified();
}

bool MainWindow::CloseOpenDatabase() {
    return session_->CloseOpenDatabase();
}

void MainWindow::OpenDatabaseFile(const std::string& path) {
    session_->OpenDatabaseFile(path);
}

// Dereferences dataSource, so it can be called only once the constructor has created that object.
MainWindowContext MainWindow::Context() {
    return MainWindowContext{*this, state_, dialogs_, records, *dataSource};
}

// Returns null for a number not in the table. The members it reads are filled by BuildToolbar, so
// the header must have been built first.
QToolButton* MainWindow::ToolbarButton(int number) const {
    for (const ToolButtonSpec& entry : kToolButtons)
        if (entry.Number == number) return this->*entry.Member;
    return nullptr;
}

void MainWindow::ConnectSearchStops() {
    // Before any controller connects to the toolbar: Qt calls slots in
    // connection order, and a waiting search must stop before a command runs.
    for (const auto& command : kSearchStoppingCommands) {
        // Copied into a local so that the lambda holds its own bool.
        const bool show = command.ShowsDatabaseSearch;
        // The search controller does not exist yet at this point. The lambda asks for it at the
        // click, by which time CreateControllers has run.
        connect(ToolbarButton(command.Number), &QToolButton::clicked, this,
                [this, show] { Searching().AbandonWaitingSearch(show); });
    }
}

namespace {

// The controls each controller is given, gathered from the window's members
// and its rows of field controls.
view::RecordViewControls RecordViewControlsOf(const MainWindow& w) {
    // The initialisers are matched by position, so they must stay in the member order of
    // RecordViewControls. Two swapped labels or boxes of the same type would still compile.
    view::RecordViewControls controls{w.grid,
                                      w.navigator,
                                      w.navigatorLink,
                                      w.recordCountLabel,
                                      w.recordCountBox,
                                      w.currentRecordLabel,
                                      w.currentRecordBox,
                                      w.readOnlyLabel,
                                      w.columnWidthsButton};
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldRow& row = w.FieldRowAt(i);
        // Both Editor and Memo are passed on; for each row BuildFieldRows fills in one of them.
        controls.Fields.at(static_cast<std::size_t>(i)) = {row.Label, row.Editor, row.Memo, row.PickList,
                                                           row.GridColumn};
    }
    return controls;
}

// Covers the first kUserFieldCount rows, not all kFieldCount of them. Using at() means an array
// too short for the count throws instead of being written past its end.
finding::SortControls SortControlsOf(const MainWindow& w) {
    finding::SortControls controls;
    for (int i = 0; i < kUserFieldCount; ++i)
        controls.SortButtons.at(static_cast<std::size_t>(i)) = w.FieldRowAt(i).SortButton;
    return controls;
}

finding::FilterControls FilterControlsOf(const MainWindow& w) {
    // The empty braces keep the place of the filter boxes, which the loop below fills from the
    // rows.
    finding::FilterControls controls{w.filterPanel,           {},
                                     w.filterComparisonGroup, w.applyFilterButton,
                                     w.removeFilterButton,    w.picturesOnlyButton,
                                     w.allRecordsButton,      w.clearFilterBoxesButton,
                                     w.filterModeGroup,       w.filterArgumentLabel,
                                     w.filterArgumentBox};
    for (int i = 0; i < kUserFieldCount; ++i)
        controls.FilterBoxes.at(static_cast<std::size_t>(i)) = w.FieldRowAt(i).FilterBox;
    return controls;
}

// List i belongs to row i, so the rows with a pick list have to be the first kPickListCount ones.
// The editor goes along with its list, and these rows must therefore have a single-line editor,
// not the memo.
view::PickListControls PickListControlsOf(const MainWindow& w) {
    view::PickListControls controls;
    for (int i = 0; i < view::kPickListCount; ++i) {
        const FieldRow& row = w.FieldRowAt(i);
        // The cast is unchecked and relies on BuildFieldRows creating nothing but a PickListBox
        // for this member.
        controls.PickLists.at(static_cast<std::size_t>(i)) = static_cast<PickListBox*>(row.PickList);
        controls.Editors.at(static_cast<std::size_t>(i)) = row.Editor;
    }
    return controls;
}

view::FieldEditorControls FieldEditorControlsOf(const MainWindow& w) {
    view::FieldEditorControls controls;
    for (int i = 0; i < kUserFieldCount; ++i) {
        const FieldRow& row = w.FieldRowAt(i);
        // EditorWidget rather than Editor, since the last user field is the memo and its row has
        // no single-line editor.
        controls.Editors.at(static_cast<std::size_t>(i)) = row.EditorWidget();
        controls.Labels.at(static_cast<std::size_t>(i)) = row.Label;
    }
    return controls;
}

reports::ReportControls ReportControlsOf(const MainWindow& w) {
    // Closing braces stand for the field labels, filled in below; the three buttons before them
    // are matched by position.
    reports::ReportControls controls{w.previewButton, w.printButton, w.outputChoiceButton, {}};
    for (int i = 0; i < kUserFieldCount; ++i)
        controls.FieldLabels.at(static_cast<std::size_t>(i)) = w.FieldRowAt(i).Label;
    return controls;
}

}  // namespace

// Each controller must come after those it is given: the session takes the session steps, the
// record view takes the session, most of the others take the record view, and the spreadsheet
// controller takes the exchange controller. Reordering these lines would dereference an empty
// pointer.
void MainWindow::CreateControllers() {
    const MainWindowContext context = Context();
    sessionSteps_ = std::make_unique<SessionSteps>(*this);
    session_ = std::make_unique<storage::SessionController>(
        storage::SessionControls{openButton, saveButton, closeDatabaseButton, quitButton, keyLabel, keyBox},
        context, *sessionSteps_);
    recordView_ =
        std::make_unique<RecordViewController>(RecordViewControlsOf(*this), context, session_->Session());
    searching_ = std::make_unique<finding::SearchController>(
        finding::SearchControls{columnSearchLabel, columnSearchBox, columnSearchButton, databaseSearchLabel,
                                databaseSearchBox, databaseSearchButton, searchNextButton,
                                abandonSearchButton},
        context, *recordView_);
    sorting_ = std::make_unique<finding::SortController>(SortControlsOf(*this), context, *recordView_);
    filtering_ = std::make_unique<finding::FilterController>(FilterControlsOf(*this), context, *recordView_);
    // The hooks let structure commands stop a waiting search and close the open database through
    // the window, without holding the search or session controller.
    definition_ = std::make_unique<definition::DefinitionController>(
        definition::DefinitionControls{newDatabaseButton, deleteDatabaseButton, restructureButton,
                                       retypeButton},
        context, *recordView_,
        definition::DefinitionHooks{[this] { Searching().AbandonWaitingSearch(false); },
                                    [this] { return CloseOpenDatabase(); }});
    // Both exchange controllers share these hooks. The key is fetched when the hook is called, so
    // what the user has typed by then counts, not what the box held at start.
    const exchange::ExchangeHooks exchangeHooks{[this] { return CloseOpenDatabase(); },
                                                [this] { return Session().KeyText(); }};
    exchange_ = std::make_unique<exchange::ExchangeController>(
        exchange::ExchangeControls{importTextButton, exportTextButton, importDbaseButton, operationLabel,
                                   progressBar, abandonButton},
        context, exchangeHooks);
    spreadsheet_ = std::make_unique<exchange::SpreadsheetController>(
        exchange::SpreadsheetControls{importSheetButton, exportSheetButton, appendSheetButton}, context,
        *exchange_, exchangeHooks);
    auxiliary_ = std::make_unique<AuxiliaryController>(AuxiliaryControls{aboutButton, helpButton, skinButton},
                                                       context, skins_);
    // The last field has no visible editor; its hidden one is passed here, so the picture
    // controller works on the field through the same kind of bound control as the others.
    pictures_ = std::make_unique<view::PictureController>(
        view::PictureControls{pictureBox, pictureCountLabel, openPicturesButton,
                              FieldRowAt(kFieldCount - 1).Editor},
        context, *recordView_, ExternalFileLauncher());
    SetLargePictureWindow(&pictures_->LargeView());
    pickLists_ = std::make_unique<view::PickListController>(PickListControlsOf(*this), context, *recordView_);
    fieldEditor_ =
        std::make_unique<view::FieldEditorController>(FieldEditorControlsOf(*this), context, *recordView_);
    reporting_ = std::make_unique<reports::ReportController>(ReportControlsOf(*this), context);
}

// Widgets stand in the row in the order they are added, so the sequence of calls is the layout:
// language, about and skin, then the toolbar, then the stretch that pushes the key label and box
// to the right edge.
void MainWindow::BuildHeader(QWidget* header) {
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(8, 4, 12, 4);
    row->setSpacing(3);

    englishButton = GlyphButton(header, "BitBtn28", IconKind::FlagEnglish, QSize(25, 25));
    frenchButton = GlyphButton(header, "BitBtn29", IconKind::FlagFrench, QSize(25, 25));
    // The flags fill more of their buttons than the 25 - 8 = 17 pixels GlyphButton would give.
    englishButton->setIconSize(QSize(21, 21));
    frenchButton->setIconSize(QSize(21, 21));
    aboutButton = GlyphButton(header, "BitBtn1", IconKind::About, QSize(25, 25));
    skinButton = Named(new QToolButton(header), "BitBtn2");
    skinButton->setFixedSize(25, 25);
    skinButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QFont bold = skinButton->font();
    bold.setBold(true);
    skinButton->setFont(bold);
    skinButton->setToolTip(ToQString(Text(TextId::SkinButtonHint, 'F')));
    // The casts give the list one element type; a braced list of mixed pointer types would not be
    // deduced.
    for (QWidget* w : {static_cast<QWidget*>(englishButton), static_cast<QWidget*>(frenchButton),
                       static_cast<QWidget*>(aboutButton), static_cast<QWidget*>(skinButton)})
        row->addWidget(w);
    // Both buttons lead to the same toggle. That works because SwitchLanguage shows only the
    // button for the other language.
    connect(englishButton, &QToolButton::clicked, this, &MainWindow::SwitchLanguage);
    connect(frenchButton, &QToolButton::clicked, this, &MainWindow::SwitchLanguage);

    // Needs the row layout created above and must come before the stretch, or the toolbar would
    // end up at the right beside the key.
    BuildToolbar(header);

    row->addStretch(1);
    keyLabel = Named(new QLabel(header), "Label11");
    keyBox = Named(new QLineEdit(header), "Edit14");
    keyBox->setEchoMode(QLineEdit::Password);
    keyBox->setMaxLength(6);
    keyBox->setFixedWidth(84);
    row->addWidget(keyLabel);
    row->addWidget(keyBox);
}

// Expects the header to have its QHBoxLayout already and appends to it. The cast is unchecked, so
// another kind of layout in BuildHeader would have to be changed here too.
void MainWindow::BuildToolbar(QWidget* header) {
    auto* row = static_cast<QHBoxLayout*>(header->layout());
    for (const ToolButtonSpec& entry : kToolButtons) {
        if (entry.GroupStart) {
            row->addSpacing(5);
            row->addWidget(VerticalRule(header));
            row->addSpacing(5);
        }
        // Kept in a named string because GlyphButton gets a pointer into it, which must stay valid
        // during the call; the object name itself is a copy.
        const std::string name = "ToolButton" + std::to_string(entry.Number);
        auto* button = GlyphButton(header, name.c_str(), entry.Icon, QSize(36, 36));
        button->setIconSize(QSize(26, 26));
        button->setAutoRaise(true);
        row->addWidget(button);
        // From here on the button is known to the rest of the window under its member name, and
        // ToolbarButton can find it.
        this->*entry.Member = button;
    }
}

// Positions run downwards from the grid: it ends at 8 + 500 = 508, the navigator stands at 516,
// the counters at 548, and the two search lines at 580 and 610. Changing kTop or kGridHeight moves
// them all together.
void MainWindow::BuildGridArea(QWidget* canvas) {
    grid = Named(new DbGrid(*dataSource, canvas), "DBGrid1");
    gridModel = &grid->Model();
    grid->setGeometry(8, kTop, RecordViewController::kGridNormalWidth, kGridHeight);
    grid->SetBackgroundColor(kFieldCyan);
    QPalette gridText = grid->palette();
    gridText.setColor(QPalette::Text, Qt::black);
    grid->setPalette(gridText);
    // Widened, the grid lies over the field panel.
    grid->raise();

    navigator = Named(new DBNavigator(canvas), "DBNavigator1");
    navigator->move(8, kTop + kGridHeight + 8);
    // Gets no parent, so nothing else deletes it; the destructor does, before the data source it
    // refers to.
    navigatorLink = new NavigatorLink(*navigator, *dataSource);

    readOnlyLabel =
        MakeLabel(canvas, "Label14", QRect(222, kTop + kGridHeight + 8, 147, 25), Qt::AlignCenter);
    MakeRedBold(readOnlyLabel);

    const int counters = kTop + kGridHeight + 40;
    recordCountLabel = MakeLabel(canvas, "Label13", QRect(4, counters, 112, 22), Qt::AlignRight);
    recordCountBox = MakeEdit(canvas, "Edit2", QRect(120, counters, 54, 22));
    recordCountBox->setReadOnly(true);
    recordCountBox->setAlignment(Qt::AlignRight);
    SetColours(recordCountBox, Qt::white, Qt::black);
    currentRecordLabel = MakeLabel(canvas, "Label24", QRect(178, counters, 110, 22), Qt::AlignRight);
    currentRecordBox = MakeEdit(canvas, "Edit22", QRect(292, counters, 77, 22));
    currentRecordBox->setReadOnly(true);
    currentRecordBox->setAlignment(Qt::AlignRight);

    const int seek1 = counters + 32, seek2 = seek1 + 30;
    columnSearchLabel = MakeLabel(canvas, "Label21", QRect(8, seek1, 128, 24));
    columnSearchBox = MakeEdit(canvas, "Edit1", QRect(138, seek1, 164, 24));
    columnSearchButton = GlyphButton(canvas, "BitBtn18", IconKind::Seek, QSize(32, 26));
    columnSearchButton->move(305, seek1 - 1);
    databaseSearchLabel = MakeLabel(canvas, "Label22", QRect(8, seek2, 128, 24));
    databaseSearchBox = MakeEdit(canvas, "Edit15", QRect(138, seek2, 164, 24));
    databaseSearchButton = GlyphButton(canvas, "BitBtn24", IconKind::Seek, QSize(32, 26));
    databaseSearchButton->move(305, seek2 - 1);
    searchNextButton = GlyphButton(canvas, "BitBtn25", IconKind::SeekNext, QSize(32, 26));
    // Same place as databaseSearchButton, so only one of the two should be visible at a time;
    // shown together, this one, created later, would cover the other. Both start hidden.
    searchNextButton->move(305, seek2 - 1);
    abandonSearchButton = GlyphButton(canvas, "BitBtn26", IconKind::SeekCancel, QSize(32, 26));
    abandonSearchButton->move(339, seek2 - 1);
}

// Walks kFieldRows, where a null name means that the row has no such control. Row number, table
// index and index in fieldRows_ are the same i, which the functions gathering the controls rely
// on.
void MainWindow::BuildFieldRows(QWidget* canvas) {
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldRowNames& names = kFieldRows[static_cast<std::size_t>(i)];
        FieldRow& row = fieldRows_[static_cast<std::size_t>(i)];
        const int y = kTop + i * kRowPitch;
        row.GridColumn = names.GridColumn;
        if (names.Label) {
            row.Label =
                MakeLabel(canvas, names.Label, QRect(kLabelX, y, kLabelWidth, kRowPitch), Qt::AlignRight);
            row.Label->setToolTip(Name(names.Field));
        }
        if (names.SortButton) {
            row.SortButton =
                GlyphButton(canvas, names.SortButton, IconKind::Sort, QSize(kSortSize, kSortSize));
            row.SortButton->setIconSize(QSize(15, 15));
            // Centres the button in its row: (24 - 20) / 2 = 2 pixels above and below.
            row.SortButton->move(kSortX, y + (kRowPitch - kSortSize) / 2);
            // Tab goes from field to field; sorting is a mouse command.
            row.SortButton->setFocusPolicy(Qt::NoFocus);
        }
        // The last user field is the one shown as a memo.
        if (i == kUserFieldCount - 1) {
            row.Memo = Named(new DbMemo(*dataSource, names.Field, canvas), names.Editor);
            // Taller than a row: it ends at y + 64 while the next row starts at y + 24, so a
            // visible editor placed in the row below would overlap it.
            row.Memo->setGeometry(kEditorX, y + 2, kEditorWidth, 62);
            row.Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            // Without this Tab would type a tab character into the memo and the walk through the
            // fields would stop there.
            row.Memo->setTabChangesFocus(true);
            row.Memo->setToolTip(ToQString(Text(TextId::TextFieldHint, 'F')));
            SetColours(row.Memo, kMemoOrange, Qt::black);
        } else {
            row.Editor = Named(new DbEdit(*dataSource, names.Field, canvas), names.Editor);
            // The first two fields stand out with a frame and a cyan ground; the others are flat
            // and white, and 17 instead of 21 pixels high.
            if (i < 2) {
                row.Editor->setGeometry(kEditorX, y + 1, kEditorWidth, 21);
                SetColours(row.Editor, kFieldCyan, Qt::black);
            } else {
                row.Editor->setGeometry(kEditorX, y + 3, kEditorWidth, 17);
                row.Editor->setFrame(false);
                SetColours(row.Editor, Qt::white, Qt::black);
            }
            // The last field is bound like the rest but kept out of sight; it also gets its own
            // length limit and no hint.
            if (i == kFieldCount - 1) {
                row.Editor->SetMaxLength(9000);
                row.Editor->hide();
            } else {
                row.Editor->setToolTip(ToQString(Text(TextId::TextFieldHint, 'F')));
            }
        }
        if (names.PickList) {
            row.PickList = Named(new PickListBox(canvas), names.PickList);
            row.PickList->setGeometry(kPickX, y + 1, kPickWidth, 21);
            // Opened from its editor with Alt+Down, not a stop of Tab.
            row.PickList->setFocusPolicy(Qt::NoFocus);
        }
    }
    // Tab and Shift+Tab walk the editors in field order, the memo included.
    QWidget* previous = nullptr;
    // Each call links one pair, so the pairs must be set from first to last. The first row has no
    // predecessor and only starts the chain. The hidden last editor is linked too, but Qt passes
    // over hidden widgets when Tab is pressed.
    for (const FieldRow& row : fieldRows_) {
        if (previous) setTabOrder(previous, row.EditorWidget());
        previous = row.EditorWidget();
    }
}

// Boxes and buttons are placed relative to the panel, not the canvas, hence the kTop - panelTop
// offset. Box i lies at 4 + 24 * i + 2 in the panel, and with the panel at 4 that is 10 + 24 * i
// on the canvas, 2 pixels below the top of field row i.
void MainWindow::BuildFilterPanel(QWidget* canvas) {
    filterPanel = Named(new QFrame(canvas), "Panel1");
    filterPanel->setFrameShape(QFrame::StyledPanel);
    filterPanel->setFrameShadow(QFrame::Sunken);
    const int panelTop = kTop - 4;
    for (int i = 0; i < kUserFieldCount; ++i) {
        FieldRow& row = fieldRows_[static_cast<std::size_t>(i)];
        row.FilterBox = Named(new QLineEdit(filterPanel), kFieldRows[static_cast<std::size_t>(i)].FilterBox);
        row.FilterBox->setGeometry(6, kTop - panelTop + i * kRowPitch + 2, kPanelWidth - 12, 20);
    }
    const int below = kTop - panelTop + kUserFieldCount * kRowPitch + 2;
    filterComparisonGroup = Named(new RadioGroup(filterPanel, Qt::Horizontal), "RadioGroup2");
    filterComparisonGroup->SetItems({QStringLiteral("="), QStringLiteral("like")});
    // Starts on "=", the first item.
    filterComparisonGroup->SetItemIndex(0);
    filterComparisonGroup->setToolTip(ToQString(Text(TextId::FilterComparisonHint, 'F')));
    filterComparisonGroup->setGeometry(6, below, kPanelWidth - 12, 30);

    const int buttons = below + 36;
    applyFilterButton = GlyphButton(filterPanel, "BitBtn19", IconKind::FilterApply, QSize(40, 30));
    removeFilterButton = GlyphButton(filterPanel, "BitBtn21", IconKind::FilterRemove, QSize(40, 30));
    picturesOnlyButton = GlyphButton(filterPanel, "BitBtn17", IconKind::PicturesOnly, QSize(40, 30));
    allRecordsButton = GlyphButton(filterPanel, "BitBtn23", IconKind::AllRecords, QSize(40, 30));
    clearFilterBoxesButton = GlyphButton(filterPanel, "BitBtn22", IconKind::FilterClear, QSize(40, 30));
    // Apply and remove share one spot, as do picturesOnlyButton and allRecordsButton below.
    // SetInitialCommandState hides the second of each pair, and whoever shows one must hide its
    // partner.
    applyFilterButton->move(6, buttons);
    removeFilterButton->move(6, buttons);
    picturesOnlyButton->move(56, buttons);
    allRecordsButton->move(56, buttons);
    clearFilterBoxesButton->move(106, buttons);
    // Set last because the height follows from the contents: the buttons are 30 high, which leaves
    // 6 pixels below them.
    filterPanel->setGeometry(kPanelX, panelTop, kPanelWidth, buttons + 36);

    // Back in canvas coordinates, so panelTop is added to the panel-relative button row.
    const int argumentRow = panelTop + buttons + 42;
    filterModeGroup = Named(new RadioGroup(canvas, Qt::Horizontal), "RadioGroup1");
    filterModeGroup->SetItems({QStringLiteral("Standard"), QStringLiteral("Argument")});
    filterModeGroup->SetItemIndex(0);
    filterModeGroup->setGeometry(kLabelX, argumentRow - 12, 200, 46);
    filterArgumentLabel =
        MakeLabel(canvas, "Label23", QRect(kLabelX + 206, argumentRow + 6, 150, 24), Qt::AlignRight);
    // The width is worked out so that the box ends flush with the filter panel: it starts at 380 +
    // 360 = 740 and is 884 + 152 - 380 - 360 = 296 wide, which gives 1036.
    filterArgumentBox = MakeEdit(
        canvas, "Edit21", QRect(kLabelX + 360, argumentRow + 6, kPanelX + kPanelWidth - kLabelX - 360, 24));
    filterArgumentBox->setToolTip(ToQString(Text(TextId::FilterArgumentHint, 'F')));
    SetColours(filterArgumentBox, QColor(0xD4, 0xD4, 0xD4), Qt::black);
}

// The column is 257 pixels wide, and the last line keeps to it: a progress bar of 214, a gap of 5
// and the abandon button of 38. The count label stands outside, to the right of the picture.
void MainWindow::BuildPictureArea(QWidget* canvas) {
    pictureBox = Named(new PictureBox(canvas), "Image1");
    pictureBox->setGeometry(kPictureX, kTop, 257, 133);
    pictureBox->setFrameShape(QFrame::StyledPanel);
    pictureBox->setFrameShadow(QFrame::Sunken);
    pictureCountLabel = MakeLabel(canvas, "Label31", QRect(kPictureX + 263, kTop, 28, 22), Qt::AlignLeft);
    MakeRedBold(pictureCountLabel);
    openPicturesButton = GlyphButton(canvas, "OpenOtherPictures", IconKind::OtherPictures, QSize(40, 32));
    openPicturesButton->move(kPictureX, kTop + 139);

    welcomePicture = Named(new QLabel(canvas), "Image2");
    welcomePicture->setGeometry(kPictureX, kTop + 186, 257, 200);
    welcomePicture->setPixmap(MakeWelcomePicture(257, 200));

    operationLabel = MakeLabel(canvas, "Label15", QRect(kPictureX, kTop + 520, 257, 20));
    progressBar = Named(new QProgressBar(canvas), "ProgressBar1");
    progressBar->setGeometry(kPictureX, kTop + 544, 214, 22);
    // Progress is shown as a percentage.
    progressBar->setRange(0, 100);
    abandonButton = GlyphButton(canvas, "BitBtn27", IconKind::Abandon, QSize(38, 30));
    abandonButton->move(kPictureX + 219, kTop + 540);
}

// The state without an open database. It touches widgets from all the panels, so all the Build
// methods have to run before it.
void MainWindow::SetInitialCommandState() {
    for (QToolButton* off : {restructureButton, retypeButton, appendSheetButton, exportSheetButton,
                             exportTextButton, columnWidthsButton, saveButton, previewButton, printButton})
        off->setEnabled(false);
    // Hidden explicitly, so that showing the window later does not bring these up with the rest.
    // The list type is spelled out because the widgets are of different classes. With frenchButton
    // hidden the window starts as French, in line with the 'F' texts used while building.
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             columnSearchBox, databaseSearchBox, columnSearchLabel, databaseSearchLabel, columnSearchButton,
             databaseSearchButton, openPicturesButton, searchNextButton, abandonSearchButton,
             filterArgumentBox, pictureCountLabel, readOnlyLabel, filterArgumentLabel, removeFilterButton,
             allRecordsButton, frenchButton, abandonButton, operationLabel, progressBar})
        hidden->hide();
    filterModeGroup->setEnabled(false);
}

// A missing registry entry is not fatal: the user is told, and the default folder is used. Either
// way InstallFolder is set before the configuration is looked for.
void MainWindow::ReadInstallationAndConfiguration() {
    if (const auto path = ReadRegistryString(kAppPathsKey, kAppPathsValue)) {
        state_.InstallFolder = WithTrailingSeparator(*path);
    } else {
        dialogs_.ShowMessage(Text(TextId::RegistryKeyMissing, state_.LanguageFlag));
        state_.InstallFolder = DefaultInstallFolder();
    }
    // Has to precede ReadConfiguration, which is given the file's name without a folder being
    // added here. SwitchLanguage makes the same move before writing.
    ChangeCurrentFolder(state_.InstallFolder);

    // Read into locals, so a failed read cannot leave half-read values in state_.
    char languageFlag = state_.LanguageFlag;
    char skinCharacter = '\0';
    if (!ReadConfiguration(kConfigurationFileName, languageFlag, skinCharacter)) {
        dialogs_.ShowMessage(Text(TextId::ConfigCannotRead, state_.LanguageFlag));
        return;
    }
    state_.LanguageFlag = languageFlag;
    state_.SkinIndex = SkinIndexFromCharacter(skinCharacter);
    // Indices below kNoSkin are real skins; from kNoSkin on, skins are turned off and the button
    // shows X.
    if (state_.SkinIndex < kNoSkin) {
        skins_.Load(state_.SkinIndex);
        // The caption is made from the index, not from the character read, so it names the skin
        // that was really loaded.
        skinButton->setText(QString(QChar(SkinCharacterFromIndex(state_.SkinIndex))));
        skins_.Activate();
    } else {
        skins_.Deactivate();
        skinButton->setText(QStringLiteral("X"));
    }
}

// Clears the session flags as if no database were open, so it must not run again once the user has
// opened one; showEvent sees to that.
void MainWindow::PrepareForShow() {
    state_.DatabaseOpen = false;
    state_.FilterActive = false;
    state_.PicturesOnly = false;
    state_.GridExtended = false;
    RecordView().ShowNoDatabase();
    Filtering().ClearArgument();

    // The switch inverts the flag again, so the language read is the one applied.
    state_.LanguageFlag = state_.LanguageFlag == 'E' ? 'F' : 'E';
    // With 'E' read, the line above makes it 'F' and the switch turns it back to 'E'. Anything
    // other than 'E' ends as 'F'. As the switch also saves the flag, every start writes to the
    // configuration.
    SwitchLanguage();
}

// Flips between 'E' and 'F' and brings everything that shows text into line. It calls controllers
// directly, so it can run only after CreateControllers.
void MainWindow::SwitchLanguage() {
    // Tells the language being switched to, not the present one: coming from 'E', the window
    // becomes French.
    const bool french = state_.LanguageFlag == 'E';
    state_.LanguageFlag = french ? 'F' : 'E';
    const char flag = state_.LanguageFlag;
    ApplyControlTexts(this, ControlTexts("TForm1"), flag);
    definition_->ApplyLanguage(flag);
    recordView_->ApplyLanguage(flag);
    spreadsheet_->ApplyLanguage(flag);
    auxiliary_->ApplyLanguage(flag);
    pictures_->ApplyLanguage(flag);
    reporting_->ApplyLanguage(flag);

    dialogs_.SetLanguage(flag);
    // An open database keeps its path in the title; the plain caption would drop it.
    if (state_.DatabaseOpen)
        sessionSteps_->SetCaption(Text(TextId::MainCaptionWithPath, flag), state_.DataFilePath);
    else
        setWindowTitle(ToQString(Text(TextId::MainCaption, flag)));
    // The visible flag is the language one can change to, so a French window offers English.
    englishButton->setVisible(french);
    frenchButton->setVisible(!french);

    // Goes back to the folder the configuration was read from, so that the flag is saved to the
    // same place. If saving fails, the user is told, and the new language still holds for this
    // run.
    ChangeCurrentFolder(state_.InstallFolder);
    if (!WriteLanguageFlag(kConfigurationFileName, flag))
        dialogs_.ShowMessage(Text(TextId::ConfigCannotWrite, flag));
    update();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored, and do not count as the first show. shown_ is set before the call, so a show event
    // arriving while PrepareForShow runs cannot start it again.
    if (!shown_ && !event->spontaneous()) {
        shown_ = true;
        PrepareForShow();
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // A resize can arrive before CreateControllers has made the record view, hence the test.
    if (recordView_) recordView_->FitGridToWindow();
}

// The session controller decides: when CloseAtQuit returns false, ignoring the event keeps the
// window open.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (session_->CloseAtQuit())
        event->accept();
    else
        event->ignore();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // ActivationChange is sent on losing activation as well as on gaining it, so isActiveWindow
    // picks out the gain. The large picture therefore goes away when the user returns to the main
    // window, but not when its own window takes the activation.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && largePictureWindow_)
        largePictureWindow_->hide();
}

}  // namespace morvane
