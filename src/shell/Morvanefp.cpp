/*
 * Builds the main window in code and hands its widgets to controllers, which share one state, one
 * dataset and one data source through MainWindowContext. The order of construction matters:
 * widgets first, then the connections that stop a waiting search, then the controllers, and at
 * last FormCreate, which reads the install folder and the configuration. The first showing resets
 * the state and applies the language. After that the window mostly forwards its show, resize,
 * close and activation events.
 */
#include "shell/Morvanefp.h"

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
#include "view/Morvanefs3.h"
#include "view/field_editor_controller.h"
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
constexpr int kRowPitch = 24;
// The columns run left to right without touching: labels end at 494, sort buttons take 498 to 518,
// editors 522 to 846, pick lists 849 to 873, the filter panel 884 to 1036, and the pictures start
// at 1048. Widening one column means moving those to its right.
constexpr int kLabelX = 380, kLabelWidth = 114;
constexpr int kSortX = 498, kSortSize = 20;
constexpr int kEditorX = 522, kEditorWidth = 324;
constexpr int kPickX = 849, kPickWidth = 24;
constexpr int kPanelX = 884, kPanelWidth = 152;
constexpr int kPictureX = 1048;
constexpr int kGridHeight = 500;

// One toolbar button. Member says which field of the window receives the button, so the same table
// serves to create the buttons and to find them by number. GroupStart puts a vertical rule before
// the button.
struct ToolButtonSpec {
    int Number;
    QToolButton* TForm1::*Member;
    IconKind Icon;
    bool GroupStart;
};

// Toolbar order: database, structure, imports, exports, output, help.
constexpr ToolButtonSpec kToolButtons[] = {
    {1, &TForm1::ToolButton1, IconKind::Open, true},
    {22, &TForm1::ToolButton22, IconKind::CloseDatabase, false},
    {2, &TForm1::ToolButton2, IconKind::NewDatabase, false},
    {3, &TForm1::ToolButton3, IconKind::DeleteDatabase, false},
    {11, &TForm1::ToolButton11, IconKind::Save, true},
    {19, &TForm1::ToolButton19, IconKind::ColumnWidths, false},
    {9, &TForm1::ToolButton9, IconKind::Restructure, false},
    {10, &TForm1::ToolButton10, IconKind::Retype, false},
    {5, &TForm1::ToolButton5, IconKind::ImportSheet, true},
    {21, &TForm1::ToolButton21, IconKind::AppendSheet, false},
    {6, &TForm1::ToolButton6, IconKind::ImportText, false},
    {24, &TForm1::ToolButton24, IconKind::ImportDbf, false},
    {16, &TForm1::ToolButton16, IconKind::ExportSheet, true},
    {17, &TForm1::ToolButton17, IconKind::ExportText, false},
    {23, &TForm1::ToolButton23, IconKind::PrintChoice, true},
    {13, &TForm1::ToolButton13, IconKind::Preview, false},
    {14, &TForm1::ToolButton14, IconKind::Print, false},
    {20, &TForm1::ToolButton20, IconKind::Help, true},
    {7, &TForm1::ToolButton7, IconKind::Quit, false},
};

// The toolbar commands that stop a waiting search, and whether each brings
// the whole-database search button back (the others close the database, or
// leave it to the open).
constexpr struct {
    // Each number needs a row in kToolButtons, because ConnectSearchStops uses the button it looks
    // up without a null check.
    int Number;
    bool ShowsDatabaseSearch;
} kSearchStoppingCommands[] = {
    {1, false}, {2, false},  {3, false}, {22, false}, {11, true}, {7, false}, {13, true}, {14, true},
    {9, true},  {10, false}, {5, false}, {21, false}, {6, false}, {16, true}, {17, true},
};

QString Name(const char* designerName) {
    return QString::fromLatin1(designerName);
}

// Returns the widget with its own type, so that creating, naming and storing it fit in one
// expression.
template <class W>
W* Named(W* widget, const char* designerName) {
    widget->setObjectName(Name(designerName));
    return widget;
}

QToolButton* GlyphButton(QWidget* parent, const char* name, IconKind icon, QSize size = QSize(30, 26)) {
    auto* button = Named(new QToolButton(parent), name);
    button->setIcon(MakeIcon(icon));
    // The icon is a square 8 pixels smaller than the button's height: the default 30 × 26 button
    // gets an 18 pixel icon. Callers that want another size set it afterwards.
    button->setIconSize(QSize(size.height() - 8, size.height() - 8));
    button->setFixedSize(size);
    // Reached with Tab, but a mouse click leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QLabel* MakeLabel(QWidget* parent, const char* name, QRect geometry, Qt::Alignment align = Qt::AlignLeft) {
    auto* label = Named(new QLabel(parent), name);
    label->setGeometry(geometry);
    // Vertical centring is added here, so callers need to give the horizontal alignment only.
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, QRect geometry) {
    auto* edit = Named(new QLineEdit(parent), name);
    edit->setGeometry(geometry);
    return edit;
}

// Base is the role edit fields paint behind their text and Window the one plain widgets use; both
// get the background, so the colour holds for either kind.
void SetColours(QWidget* widget, const QColor& background, const QColor& text) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Base, background);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Window, background);
    widget->setPalette(p);
}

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

// BuildFieldRows gives each row either a memo or an editor, so once it has run the result is not
// null. Code that treats the rows alike should come through here.
QWidget* FieldRow::EditorWidget() const {
    if (Memo) return Memo;
    return Editor;
}

TForm1::TForm1(DialogService& dialogs, QWidget* parent) : QMainWindow(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(ToQString(Text(TextId::MainCaption, 'F')));
    setWindowIcon(ApplicationIcon());

    // Created before the Build calls, since the editors, the memo and the grid are all bound to
    // it.
    DataSource1 = new DataSource(ClientDataSet1, dialogs_, this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    // A callback, not a value: the flag is read when it is needed and follows later language
    // changes.
    DataSource1->SetLanguage([this] { return state_.LanguageFlag; });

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
    // The content grows with the window; the scroll bars only come in below its minimum size.
    scroll->setWidgetResizable(true);
    scroll->setWidget(central);
    setCentralWidget(scroll);

    // These calls fill the widget pointers that SetInitialCommandState and CreateControllers use,
    // so they come first. The grid area is built after the rows, the filter panel and the
    // pictures, because a sibling created later would lie on top of the widened grid.
    BuildHeader(header);
    BuildFieldRows(canvas);
    BuildFilterPanel(canvas);
    BuildPictureArea(canvas);
    BuildGridArea(canvas);
    SetInitialCommandState();
    ConnectSearchStops();
    CreateControllers();

    // As designed: the engine holds a built-in skin and is active.
    skinData1_.Load(1);
    // This skin stays in force when FormCreate cannot read the configuration and returns early.
    skinData1_.Activate();
    BitBtn2->setText(QStringLiteral("1"));

    resize(1344, 720);
    FormCreate();
}

TForm1::~TForm1() {
    // The dataset goes before the widgets: what is bound to it lets go first.
    delete NavigatorLink1;
    // Deleting a child takes it off its parent's list, so the base class does not delete it a
    // second time. The link goes first because it was built on this data source.
    delete DataSource1;
}

void TForm1::MarkModified() {
    recordView_->MarkModified();
}

bool TForm1::CloseOpenDatabase() {
    return session_->CloseOpenDatabase();
}

void TForm1::OpenDatabaseFile(const std::string& path) {
    session_->OpenDatabaseFile(path);
}

// Dereferences DataSource1, so it may be called only once the constructor has created that object.
MainWindowContext TForm1::Context() {
    return MainWindowContext{*this, state_, dialogs_, ClientDataSet1, *DataSource1};
}

// Gives null for a number that is not in the table.
QToolButton* TForm1::ToolButton(int number) const {
    for (const ToolButtonSpec& entry : kToolButtons)
        if (entry.Number == number) return this->*entry.Member;
    return nullptr;
}

void TForm1::ConnectSearchStops() {
    // Before any controller connects to the toolbar: Qt calls slots in
    // connection order, and a waiting search must stop before a command runs.
    for (const auto& command : kSearchStoppingCommands) {
        const bool show = command.ShowsDatabaseSearch;
        // The flag is captured by value because the lambda outlives the loop. Searching() is
        // called only at the click, so the search controller need not exist yet when the
        // connection is made.
        connect(ToolButton(command.Number), &QToolButton::clicked, this,
                [this, show] { Searching().AbandonWaitingSearch(show); });
    }
}

// Each controller is created after those it is given: the session before the record view, the
// record view before search, sort, filter, definition, pictures, pick lists and field editor, and
// the exchange before the spreadsheet. Changing the order would dereference a null pointer.
void TForm1::CreateControllers() {
    const MainWindowContext context = Context();
    sessionSteps_ = std::make_unique<SessionSteps>(*this);
    session_ = std::make_unique<storage::SessionController>(
        storage::SessionControls{ToolButton1, ToolButton11, ToolButton22, ToolButton7, Label11, Edit14},
        context, *sessionSteps_);

    view::RecordViewControls recordView{DBGrid1, DBNavigator1, NavigatorLink1, Label13,     Edit2,
                                        Label24, Edit22,       Label14,        ToolButton19};
    finding::SortControls sort;
    finding::FilterControls filter{Panel1,   {},       RadioGroup2, BitBtn19, BitBtn21, BitBtn17,
                                   BitBtn23, BitBtn22, RadioGroup1, Label23,  Edit21};
    // All rows go to the record view, but only the first kUserFieldCount have a sort button and a
    // filter box. The at() calls throw if an array turns out shorter than the row count.
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldRow& row = FieldRowAt(i);
        recordView.Fields.at(static_cast<std::size_t>(i)) = {row.Label, row.Editor, row.Memo, row.PickList,
                                                             row.GridColumn};
        if (i < kUserFieldCount) {
            sort.SortButtons.at(static_cast<std::size_t>(i)) = row.SortButton;
            filter.FilterBoxes.at(static_cast<std::size_t>(i)) = row.FilterBox;
        }
    }
    recordView_ = std::make_unique<RecordViewController>(recordView, context, session_->Session());
    searching_ = std::make_unique<finding::SearchController>(
        finding::SearchControls{Label21, Edit1, BitBtn18, Label22, Edit15, BitBtn24, BitBtn25, BitBtn26},
        context, *recordView_);
    sorting_ = std::make_unique<finding::SortController>(sort, context, *recordView_);
    filtering_ = std::make_unique<finding::FilterController>(filter, context, *recordView_);
    // The first hook stops a waiting search without bringing the whole-database search button
    // back; the second returns the result of closing the open database.
    definition_ = std::make_unique<definition::DefinitionController>(
        definition::DefinitionControls{ToolButton2, ToolButton3, ToolButton9, ToolButton10}, context,
        *recordView_,
        definition::DefinitionHooks{[this] { Searching().AbandonWaitingSearch(false); },
                                    [this] { return CloseOpenDatabase(); }});
    // The key text is fetched when the hook is called, so the controller gets the session's text
    // of that moment and not the one from start-up.
    exchange_ = std::make_unique<exchange::ExchangeController>(
        exchange::ExchangeControls{ToolButton6, ToolButton17, ToolButton24, Label15, ProgressBar1, BitBtn27},
        context,
        exchange::ExchangeHooks{[this] { return CloseOpenDatabase(); },
                                [this] { return Session().KeyText(); }});
    spreadsheet_ = std::make_unique<exchange::SpreadsheetController>(
        exchange::SpreadsheetControls{ToolButton5, ToolButton16, ToolButton21}, context, *exchange_,
        exchange::ExchangeHooks{[this] { return CloseOpenDatabase(); },
                                [this] { return Session().KeyText(); }});
    auxiliary_ = std::make_unique<AuxiliaryController>(AuxiliaryControls{BitBtn1, ToolButton20, BitBtn2},
                                                       context, skinData1_);
    // The last field's editor is the one BuildFieldRows hides; the picture controller receives it
    // together with the visible picture widgets.
    pictures_ = std::make_unique<view::PictureController>(
        view::PictureControls{Image1, Label31, OpenOtherPictures, FieldRowAt(kFieldCount - 1).Editor},
        context, *recordView_, ExternalFileLauncher());
    SetLargePictureWindow(&pictures_->LargeView());
    view::PickListControls pick;
    view::FieldEditorControls text;
    for (int i = 0; i < kUserFieldCount; ++i) {
        const FieldRow& row = FieldRowAt(i);
        // Only the first kPickListCount rows take part in the pick lists. The cast is unchecked
        // and relies on BuildFieldRows having created the box as a PickListBox.
        if (i < view::kPickListCount) {
            pick.PickLists.at(static_cast<std::size_t>(i)) = static_cast<PickListBox*>(row.PickList);
            pick.Editors.at(static_cast<std::size_t>(i)) = row.Editor;
        }
        // EditorWidget() brings the memo into this list, where row.Editor would be null for the
        // last user field.
        text.Editors.at(static_cast<std::size_t>(i)) = row.EditorWidget();
        text.Labels.at(static_cast<std::size_t>(i)) = row.Label;
    }
    pickLists_ = std::make_unique<view::PickListController>(pick, context, *recordView_);
    fieldEditor_ = std::make_unique<view::FieldEditorController>(text, context, *recordView_);
    reports::ReportControls report{ToolButton13, ToolButton14, ToolButton23, {}};
    for (int i = 0; i < kUserFieldCount; ++i)
        report.FieldLabels.at(static_cast<std::size_t>(i)) = FieldRowAt(i).Label;
    reporting_ = std::make_unique<reports::ReportController>(report, context);
}

// The order of the calls is the order on screen: language, about and skin buttons, then the
// toolbar, then a stretch that pushes Label11 and Edit14 to the right edge.
void TForm1::BuildHeader(QWidget* header) {
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(8, 4, 12, 4);
    row->setSpacing(3);

    BitBtn28 = GlyphButton(header, "BitBtn28", IconKind::FlagEnglish, QSize(25, 25));
    BitBtn29 = GlyphButton(header, "BitBtn29", IconKind::FlagFrench, QSize(25, 25));
    // GlyphButton would leave 25 - 8 = 17 pixels for the flags; they are enlarged to 21.
    BitBtn28->setIconSize(QSize(21, 21));
    BitBtn29->setIconSize(QSize(21, 21));
    BitBtn1 = GlyphButton(header, "BitBtn1", IconKind::About, QSize(25, 25));
    BitBtn2 = Named(new QToolButton(header), "BitBtn2");
    BitBtn2->setFixedSize(25, 25);
    BitBtn2->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QFont bold = BitBtn2->font();
    bold.setBold(true);
    BitBtn2->setFont(bold);
    BitBtn2->setToolTip(ToQString(Text(TextId::SkinButtonHint, 'F')));
    for (QWidget* w : {static_cast<QWidget*>(BitBtn28), static_cast<QWidget*>(BitBtn29),
                       static_cast<QWidget*>(BitBtn1), static_cast<QWidget*>(BitBtn2)})
        row->addWidget(w);
    // Both flags lead to the same switch, which is enough because only one of them is visible at a
    // time.
    connect(BitBtn28, &QToolButton::clicked, this, &TForm1::BitBtn28Click);
    connect(BitBtn29, &QToolButton::clicked, this, &TForm1::BitBtn28Click);

    BuildToolbar(header);

    row->addStretch(1);
    Label11 = Named(new QLabel(header), "Label11");
    Edit14 = Named(new QLineEdit(header), "Edit14");
    Edit14->setEchoMode(QLineEdit::Password);
    // The box takes at most six characters and does not show them.
    Edit14->setMaxLength(6);
    Edit14->setFixedWidth(84);
    row->addWidget(Label11);
    row->addWidget(Edit14);
}

void TForm1::BuildToolbar(QWidget* header) {
    // Relies on BuildHeader having installed a QHBoxLayout on the header before this call.
    auto* row = static_cast<QHBoxLayout*>(header->layout());
    for (const ToolButtonSpec& entry : kToolButtons) {
        if (entry.GroupStart) {
            row->addSpacing(5);
            row->addWidget(VerticalRule(header));
            row->addSpacing(5);
        }
        const std::string name = "ToolButton" + std::to_string(entry.Number);
        auto* button = GlyphButton(header, name.c_str(), entry.Icon, QSize(36, 36));
        button->setIconSize(QSize(26, 26));
        button->setAutoRaise(true);
        row->addWidget(button);
        // Stores the button in the field the table names; from here on ToolButton(number) can find
        // it.
        this->*entry.Member = button;
    }
}

void TForm1::BuildGridArea(QWidget* canvas) {
    DBGrid1 = Named(new DbGrid(*DataSource1, canvas), "DBGrid1");
    // Points into the grid, so it must not be used after the grid is gone.
    GridModel = &DBGrid1->Model();
    DBGrid1->setGeometry(8, kTop, RecordViewController::kGridNormalWidth, kGridHeight);
    DBGrid1->SetBackgroundColor(kFieldCyan);
    QPalette gridText = DBGrid1->palette();
    gridText.setColor(QPalette::Text, Qt::black);
    DBGrid1->setPalette(gridText);
    // Widened, the grid lies over the field panel.
    DBGrid1->raise();

    DBNavigator1 = Named(new DBNavigator(canvas), "DBNavigator1");
    DBNavigator1->move(8, kTop + kGridHeight + 8);
    // Created without a parent, so the destructor deletes it by hand.
    NavigatorLink1 = new NavigatorLink(*DBNavigator1, *DataSource1);

    Label14 = MakeLabel(canvas, "Label14", QRect(222, kTop + kGridHeight + 8, 147, 25), Qt::AlignCenter);
    MakeRedBold(Label14);

    // The rows below the grid hang on its height: with the top at 8 and 500 pixels of grid the
    // counters lie at 548, and the two search rows follow at 580 and 610.
    const int counters = kTop + kGridHeight + 40;
    Label13 = MakeLabel(canvas, "Label13", QRect(4, counters, 112, 22), Qt::AlignRight);
    Edit2 = MakeEdit(canvas, "Edit2", QRect(120, counters, 54, 22));
    Edit2->setReadOnly(true);
    Edit2->setAlignment(Qt::AlignRight);
    SetColours(Edit2, Qt::white, Qt::black);
    Label24 = MakeLabel(canvas, "Label24", QRect(178, counters, 110, 22), Qt::AlignRight);
    Edit22 = MakeEdit(canvas, "Edit22", QRect(292, counters, 77, 22));
    Edit22->setReadOnly(true);
    Edit22->setAlignment(Qt::AlignRight);

    const int seek1 = counters + 32, seek2 = seek1 + 30;
    Label21 = MakeLabel(canvas, "Label21", QRect(8, seek1, 128, 24));
    Edit1 = MakeEdit(canvas, "Edit1", QRect(138, seek1, 164, 24));
    BitBtn18 = GlyphButton(canvas, "BitBtn18", IconKind::Seek, QSize(32, 26));
    BitBtn18->move(305, seek1 - 1);
    Label22 = MakeLabel(canvas, "Label22", QRect(8, seek2, 128, 24));
    Edit15 = MakeEdit(canvas, "Edit15", QRect(138, seek2, 164, 24));
    BitBtn24 = GlyphButton(canvas, "BitBtn24", IconKind::Seek, QSize(32, 26));
    BitBtn24->move(305, seek2 - 1);
    // Lies exactly where BitBtn24 is, so the two must not be visible together; both start hidden.
    // BitBtn26 stands to their right at 339, just past 305 + 32 = 337.
    BitBtn25 = GlyphButton(canvas, "BitBtn25", IconKind::SeekNext, QSize(32, 26));
    BitBtn25->move(305, seek2 - 1);
    BitBtn26 = GlyphButton(canvas, "BitBtn26", IconKind::SeekCancel, QSize(32, 26));
    BitBtn26->move(339, seek2 - 1);
}

// Creates the widgets of each field from the kFieldRows table. Where the table has no name for a
// label, sort button or pick list, that widget is not created, so users of the rows must expect
// gaps.
void TForm1::BuildFieldRows(QWidget* canvas) {
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldRowNames& names = kFieldRows[static_cast<std::size_t>(i)];
        FieldRow& row = fieldRows_[static_cast<std::size_t>(i)];
        // Row 5 starts at 8 + 5 × 24 = 128; its sort button, 20 pixels high, is centred in the 24
        // pixel row and lies at 130.
        const int y = kTop + i * kRowPitch;
        row.GridColumn = names.GridColumn;
        if (names.Label) {
            row.Label =
                MakeLabel(canvas, names.Label, QRect(kLabelX, y, kLabelWidth, kRowPitch), Qt::AlignRight);
            // The tooltip carries the dataset's field name, whatever caption the label shows.
            row.Label->setToolTip(Name(names.Field));
        }
        if (names.SortButton) {
            row.SortButton =
                GlyphButton(canvas, names.SortButton, IconKind::Sort, QSize(kSortSize, kSortSize));
            row.SortButton->setIconSize(QSize(15, 15));
            row.SortButton->move(kSortX, y + (kRowPitch - kSortSize) / 2);
            // Tab goes from field to field; sorting is a mouse command.
            row.SortButton->setFocusPolicy(Qt::NoFocus);
        }
        // The last user field is the long text and gets a memo instead of a line editor. It ends
        // at y + 64, well past its own 24 pixel row.
        if (i == kUserFieldCount - 1) {
            row.Memo = Named(new DbMemo(*DataSource1, names.Field, canvas), names.Editor);
            row.Memo->setGeometry(kEditorX, y + 2, kEditorWidth, 62);
            row.Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            // Otherwise Tab would put a tab character into the text and the walk through the
            // fields would stop here.
            row.Memo->setTabChangesFocus(true);
            row.Memo->setToolTip(ToQString(Text(TextId::TextFieldHint, 'F')));
            SetColours(row.Memo, kMemoOrange, Qt::black);
        } else {
            row.Editor = Named(new DbEdit(*DataSource1, names.Field, canvas), names.Editor);
            // The first two fields get a framed, coloured editor 21 pixels high; the others are
            // white, frameless and 17 high, which leaves 7 pixels between neighbours.
            if (i < 2) {
                row.Editor->setGeometry(kEditorX, y + 1, kEditorWidth, 21);
                SetColours(row.Editor, kFieldCyan, Qt::black);
            } else {
                row.Editor->setGeometry(kEditorX, y + 3, kEditorWidth, 17);
                row.Editor->setFrame(false);
                SetColours(row.Editor, Qt::white, Qt::black);
            }
            // The last field has an editor bound to the dataset like the others, but it is never
            // laid open here: it is hidden and allowed up to 9000 characters.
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
    // Links the editors in pairs, each to the one before; the first has no predecessor and only
    // starts the chain. The hidden editor is linked too, but Qt passes over hidden widgets.
    for (const FieldRow& row : fieldRows_) {
        if (previous) setTabOrder(previous, row.EditorWidget());
        previous = row.EditorWidget();
    }
}

void TForm1::BuildFilterPanel(QWidget* canvas) {
    Panel1 = Named(new QFrame(canvas), "Panel1");
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setFrameShadow(QFrame::Sunken);
    // The panel starts 4 pixels above the rows, and positions inside it are relative to it. The
    // filter box of row 1 lies at 4 + 24 + 2 = 30 in the panel, thus 34 on the canvas, where field
    // row 1 starts at 32.
    const int panelTop = kTop - 4;
    for (int i = 0; i < kUserFieldCount; ++i) {
        FieldRow& row = fieldRows_[static_cast<std::size_t>(i)];
        row.FilterBox = Named(new QLineEdit(Panel1), kFieldRows[static_cast<std::size_t>(i)].FilterBox);
        row.FilterBox->setGeometry(6, kTop - panelTop + i * kRowPitch + 2, kPanelWidth - 12, 20);
    }
    const int below = kTop - panelTop + kUserFieldCount * kRowPitch + 2;
    RadioGroup2 = Named(new RadioGroup(Panel1, Qt::Horizontal), "RadioGroup2");
    RadioGroup2->SetItems({QStringLiteral("="), QStringLiteral("like")});
    RadioGroup2->SetItemIndex(0);
    RadioGroup2->setToolTip(ToQString(Text(TextId::FilterComparisonHint, 'F')));
    RadioGroup2->setGeometry(6, below, kPanelWidth - 12, 30);

    const int buttons = below + 36;
    BitBtn19 = GlyphButton(Panel1, "BitBtn19", IconKind::FilterApply, QSize(40, 30));
    BitBtn21 = GlyphButton(Panel1, "BitBtn21", IconKind::FilterRemove, QSize(40, 30));
    BitBtn17 = GlyphButton(Panel1, "BitBtn17", IconKind::PicturesOnly, QSize(40, 30));
    BitBtn23 = GlyphButton(Panel1, "BitBtn23", IconKind::AllRecords, QSize(40, 30));
    BitBtn22 = GlyphButton(Panel1, "BitBtn22", IconKind::FilterClear, QSize(40, 30));
    // The buttons share places in pairs, 19 with 21 and 17 with 23. In each pair the second starts
    // hidden, and whoever shows one must hide the other.
    BitBtn19->move(6, buttons);
    BitBtn21->move(6, buttons);
    BitBtn17->move(56, buttons);
    BitBtn23->move(56, buttons);
    BitBtn22->move(106, buttons);
    // The height comes out of the layout above: the buttons are 30 pixels high and 6 are left
    // below them.
    Panel1->setGeometry(kPanelX, panelTop, kPanelWidth, buttons + 36);

    const int argumentRow = panelTop + buttons + 42;
    RadioGroup1 = Named(new RadioGroup(canvas, Qt::Horizontal), "RadioGroup1");
    RadioGroup1->SetItems({QStringLiteral("Standard"), QStringLiteral("Argument")});
    RadioGroup1->SetItemIndex(0);
    RadioGroup1->setGeometry(kLabelX, argumentRow - 12, 200, 46);
    Label23 = MakeLabel(canvas, "Label23", QRect(kLabelX + 206, argumentRow + 6, 150, 24), Qt::AlignRight);
    // The width is 884 + 152 - 380 - 360 = 296, so the box ends at 1036, flush with the right edge
    // of the filter panel.
    Edit21 = MakeEdit(canvas, "Edit21",
                      QRect(kLabelX + 360, argumentRow + 6, kPanelX + kPanelWidth - kLabelX - 360, 24));
    Edit21->setToolTip(ToQString(Text(TextId::FilterArgumentHint, 'F')));
    SetColours(Edit21, QColor(0xD4, 0xD4, 0xD4), Qt::black);
}

void TForm1::BuildPictureArea(QWidget* canvas) {
    Image1 = Named(new PictureBox(canvas), "Image1");
    Image1->setGeometry(kPictureX, kTop, 257, 133);
    Image1->setFrameShape(QFrame::StyledPanel);
    Image1->setFrameShadow(QFrame::Sunken);
    Label31 = MakeLabel(canvas, "Label31", QRect(kPictureX + 263, kTop, 28, 22), Qt::AlignLeft);
    MakeRedBold(Label31);
    OpenOtherPictures = GlyphButton(canvas, "OpenOtherPictures", IconKind::OtherPictures, QSize(40, 32));
    // The picture ends at 8 + 133 = 141, so the button at 147 keeps 6 pixels clear of it.
    OpenOtherPictures->move(kPictureX, kTop + 139);

    Image2 = Named(new QLabel(canvas), "Image2");
    Image2->setGeometry(kPictureX, kTop + 186, 257, 200);
    Image2->setPixmap(MakeWelcomePicture(257, 200));

    Label15 = MakeLabel(canvas, "Label15", QRect(kPictureX, kTop + 520, 257, 20));
    ProgressBar1 = Named(new QProgressBar(canvas), "ProgressBar1");
    ProgressBar1->setGeometry(kPictureX, kTop + 544, 214, 22);
    ProgressBar1->setRange(0, 100);
    BitBtn27 = GlyphButton(canvas, "BitBtn27", IconKind::Abandon, QSize(38, 30));
    // The bar is 214 wide, then come 5 pixels of space and this 38 pixel button: together 257, the
    // width of the pictures above.
    BitBtn27->move(kPictureX + 219, kTop + 540);
}

// The state before a database is open. It runs before the controllers exist, so nothing they set
// is overwritten.
void TForm1::SetInitialCommandState() {
    for (QToolButton* off : {ToolButton9, ToolButton10, ToolButton21, ToolButton16, ToolButton17,
                             ToolButton19, ToolButton11, ToolButton13, ToolButton14})
        off->setEnabled(false);
    // The list's type is written out because the pointers have different widget types, from which
    // the compiler could not deduce a common one.
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             Edit1, Edit15, Label21, Label22, BitBtn18, BitBtn24, OpenOtherPictures, BitBtn25, BitBtn26,
             Edit21, Label31, Label14, Label23, BitBtn21, BitBtn23, BitBtn29, BitBtn27, Label15,
             ProgressBar1})
        hidden->hide();
    // The choice stays visible but disabled, while the argument box and its label are hidden.
    RadioGroup1->setEnabled(false);
}

// Finds the install folder, makes it the current folder and then reads language and skin. The
// folder comes first because the configuration is read from there.
void TForm1::FormCreate() {
    if (const auto path = ReadRegistryString(kAppPathsKey, kAppPathsValue)) {
        state_.InstallFolder = WithTrailingSeparator(*path);
    } else {
        // A missing registry value is not fatal: the user is told and the default folder serves
        // instead.
        dialogs_.ShowMessage(Text(TextId::RegistryKeyMissing, state_.LanguageFlag));
        state_.InstallFolder = DefaultInstallFolder();
    }
    ChangeCurrentFolder(state_.InstallFolder);

    // Read into locals, so that a failed read leaves the state's own values alone.
    char languageFlag = state_.LanguageFlag;
    char skinCharacter = '\0';
    if (!ReadConfiguration(kConfigurationFileName, languageFlag, skinCharacter)) {
        dialogs_.ShowMessage(Text(TextId::ConfigCannotRead, state_.LanguageFlag));
        return;
    }
    state_.LanguageFlag = languageFlag;
    state_.SkinIndex = SkinIndexFromCharacter(skinCharacter);
    // An index below kNoSkin names a skin, whose character is shown on the button; otherwise the
    // skin loaded by the constructor is switched off and the button shows X.
    if (state_.SkinIndex < kNoSkin) {
        skinData1_.Load(state_.SkinIndex);
        BitBtn2->setText(QString(QChar(SkinCharacterFromIndex(state_.SkinIndex))));
        skinData1_.Activate();
    } else {
        skinData1_.Deactivate();
        BitBtn2->setText(QStringLiteral("X"));
    }
}

// Called from the first show event only, when the controllers are all in place. It puts the window
// into the state without a database.
void TForm1::FormShow() {
    state_.DatabaseOpen = false;
    state_.FilterActive = false;
    state_.PicturesOnly = false;
    state_.GridExtended = false;
    RecordView().ShowNoDatabase();
    Filtering().ClearArgument();

    // The switch inverts the flag again, so the language read is the one applied.
    state_.LanguageFlag = state_.LanguageFlag == 'E' ? 'F' : 'E';
    // With 'F' read, the line above makes it 'E' and the switch turns it back to 'F'; a flag that
    // is neither letter also ends as 'F'. The switch writes the flag to the configuration as well,
    // so this happens at the first showing too.
    BitBtn28Click();
}

void TForm1::FormActivate() {
    // Does nothing when no large picture window has been set.
    if (largePictureWindow_) largePictureWindow_->hide();
}

void TForm1::FormResize() {
    // The check covers a resize that arrives before CreateControllers has run.
    if (recordView_) recordView_->FitGridToWindow();
}

// Switches to the other language and applies it to the whole window. Since it toggles, calling it
// twice gives the first language back; FormShow depends on this.
void TForm1::BitBtn28Click() {
    const bool french = state_.LanguageFlag == 'E';
    state_.LanguageFlag = french ? 'F' : 'E';
    const char flag = state_.LanguageFlag;
    // The window's general texts go first, so that whatever the controllers set for their own
    // widgets afterwards stays.
    ApplyControlTexts(this, ControlTexts("TForm1"), flag);
    definition_->ApplyLanguage(flag);
    recordView_->ApplyLanguage(flag);
    spreadsheet_->ApplyLanguage(flag);
    auxiliary_->ApplyLanguage(flag);
    pictures_->ApplyLanguage(flag);
    reporting_->ApplyLanguage(flag);

    dialogs_.SetLanguage(flag);
    setWindowTitle(ToQString(Text(TextId::MainCaption, flag)));
    // The visible flag is the language a click would switch to: the English one while the window
    // is in French.
    BitBtn28->setVisible(french);
    BitBtn29->setVisible(!french);

    // Set again before the write, as FormCreate does before the read, so that both work from the
    // install folder even if the current folder has changed in between.
    ChangeCurrentFolder(state_.InstallFolder);
    // A failed write only gives a message; the new language stays in use for this run.
    if (!WriteLanguageFlag(kConfigurationFileName, flag))
        dialogs_.ShowMessage(Text(TextId::ConfigCannotWrite, flag));
    update();
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Running FormShow again would mark an open database as closed, so it is limited to
    // the first showing.
    if (!shown_ && !event->spontaneous()) {
        shown_ = true;
        FormShow();
    }
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A false result from the session keeps the window open.
    if (session_->FormClose())
        event->accept();
    else
        event->ignore();
}

void TForm1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Qt sends this event both when the window gains and when it loses activation; only the gain
    // counts here.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

}  // namespace morvane
