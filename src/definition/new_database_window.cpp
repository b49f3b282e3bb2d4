/*
 * Builds the entry form for a new database and turns what was typed into a NewDatabase request.
 * The constructor lays out the widgets, sets the French texts and puts in the starting values,
 * which PrepareForShow restores whenever the program shows the window again. CreateDatabase checks
 * the names, asks where to save, gathers the rows and hands the request to
 * definition::CreateDatabase. The main window comes back after a success or through the close
 * button, while a refusal or failure leaves the form open with its entries.
 */
#include "definition/new_database_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "base/dialog_service.h"
#include "base/texts.h"
#include "definition/create_database.h"
#include "definition/definition_controller.h"
#include "platform/ui/apply_texts.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/radio_group.h"

namespace morvane {
namespace {

// Object names for the widgets of one row. A null pointer makes BuildRows skip that widget, so its
// slot in the window's array is not filled from this row.
struct RowNames {
    const char* Caption;
    const char* LabelBox;
    const char* TypeChoice;  // null where the type is fixed
    const char* WidthBox;    // null where the column gets the default width
};

// F01 .. F22, as designed.
constexpr RowNames kRows[kUserFieldCount] = {
    {"Label1", "Edit1", nullptr, "Edit13"},          {"Label2", "Edit2", "RadioGroup2", "Edit14"},
    {"Label3", "Edit3", "RadioGroup3", "Edit15"},    {"Label4", "Edit4", "RadioGroup4", "Edit16"},
    {"Label5", "Edit5", "RadioGroup5", "Edit17"},    {"Label6", "Edit6", "RadioGroup6", "Edit18"},
    {"Label7", "Edit7", "RadioGroup7", "Edit19"},    {"Label8", "Edit8", "RadioGroup8", "Edit20"},
    {"Label9", "Edit9", "RadioGroup9", "Edit21"},    {"Label10", "Edit10", "RadioGroup10", "Edit22"},
    {"Label11", "Edit11", "RadioGroup11", "Edit23"}, {"Label18", "Edit26", "RadioGroup13", nullptr},
    {"Label19", "Edit27", "RadioGroup14", nullptr},  {"Label20", "Edit28", "RadioGroup15", nullptr},
    {"Label21", "Edit29", "RadioGroup16", nullptr},  {"Label22", "Edit30", "RadioGroup17", nullptr},
    {"Label23", "Edit31", "RadioGroup18", nullptr},  {"Label24", "Edit32", "RadioGroup19", nullptr},
    {"Label25", "Edit33", "RadioGroup20", nullptr},  {"Label26", "Edit34", "RadioGroup21", nullptr},
    {"Label27", "Edit35", "RadioGroup22", nullptr},  {"Label28", "Edit36", nullptr, nullptr},
};

constexpr int kLabelBoxWidth = 170;

// The box is hidden but still takes part: PrepareForShow writes a width into it and CreateDatabase
// reads it back. Three characters limit a numeric entry to 999; no validator checks that they are
// digits.
QLineEdit* WidthBoxNamed(QWidget* parent, const char* name) {
    auto* box = Named(new QLineEdit(parent), name);
    box->setMaxLength(3);
    box->setFixedWidth(48);
    box->hide();
    return box;
}

}  // namespace

NewDatabaseWindow::NewDatabaseWindow(const MainWindowContext& main) : DefinitionWindow(main) {
    setObjectName(QStringLiteral("Form2"));
    // Widgets are created with the window as parent and addLayout takes over the nested layouts,
    // so nothing built here needs deleting by hand.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 18, 14);
    column->setSpacing(10);

    auto* nameRow = new QHBoxLayout;
    nameLabel = Named(new QLabel(this), "Label15");
    nameBox = Named(new QLineEdit(this), "Edit25");
    nameBox->setMaxLength(50);
    nameBox->setMinimumWidth(300);
    QPalette aqua = nameBox->palette();
    aqua.setColor(QPalette::Base, kAqua);
    // The text colour is fixed together with the background; otherwise a dark desktop theme could
    // put light text on aqua.
    aqua.setColor(QPalette::Text, Qt::black);
    nameBox->setPalette(aqua);
    nameLabel->setBuddy(nameBox);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(nameBox, 1);
    column->addLayout(nameRow);

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    column->addWidget(rule);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(3);
    BuildRows(grid);
    column->addLayout(grid);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    eraseButton = Named(new QPushButton(this), "BitBtn3");
    eraseButton->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    closeButton = Named(new QPushButton(this), "BitBtn2");
    closeButton->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    createButton = Named(new QPushButton(this), "BitBtn1");
    createButton->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    createButton->setDefault(true);
    for (QPushButton* b : {eraseButton, closeButton, createButton}) b->setMinimumSize(130, 32);
    buttons->addWidget(eraseButton);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    buttons->addWidget(createButton);
    column->addLayout(buttons);

    connect(createButton, &QPushButton::clicked, this, &NewDatabaseWindow::CreateDatabase);
    connect(closeButton, &QPushButton::clicked, this, &NewDatabaseWindow::CloseWindow);
    connect(eraseButton, &QPushButton::clicked, this, &NewDatabaseWindow::EraseEntries);

    ApplyLanguage('F');
    // Has to follow BuildRows, as it walks the label and width arrays without testing for null.
    PrepareForShow();
}

// Row 0 of the grid holds the headings and field k goes into row k + 1, so F01 is in row 1 and F22
// in row 22. Columns 0 to 3 hold the caption, label box, type and width.
void NewDatabaseWindow::BuildRows(QGridLayout* grid) {
    labelHeading = Named(new QLabel(this), "Label13");
    typeHeading = Named(new QLabel(this), "Label17");
    widthHeading = Named(new QLabel(this), "Label14");
    widthHeading->hide();
    for (QLabel* heading : {labelHeading, typeHeading, widthHeading}) {
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
    }
    grid->addWidget(labelHeading, 0, 1);
    grid->addWidget(typeHeading, 0, 2);
    grid->addWidget(widthHeading, 0, 3);

    for (int k = 0; k < kUserFieldCount; ++k) {
        const RowNames& names = kRows[k];
        const auto at = static_cast<std::size_t>(k);
        const int row = k + 1;
        captions_[at] = Named(new QLabel(this), names.Caption);
        captions_[at]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        labelBoxes_[at] = Named(new QLineEdit(this), names.LabelBox);
        labelBoxes_[at]->setMaxLength(15);
        labelBoxes_[at]->setFixedWidth(kLabelBoxWidth);
        captions_[at]->setBuddy(labelBoxes_[at]);
        grid->addWidget(captions_[at], row, 0);
        grid->addWidget(labelBoxes_[at], row, 1);
        if (names.TypeChoice) {
            auto* choice = Named(new RadioGroup(this, Qt::Horizontal), names.TypeChoice);
            // The order matters: CreateDatabase takes index 1 as Number, and PrepareForShow
            // selects index 0, Texte.
            choice->SetItems({QStringLiteral("Texte"), QStringLiteral("Nombre")});
            // A row's choice reads as two radio buttons, not as a framed group.
            choice->setStyleSheet(QStringLiteral("QGroupBox { border: none; margin: 0px; padding: 0px; }"));
            choice->layout()->setContentsMargins(0, 0, 0, 0);
            choice->layout()->setSpacing(14);
            typeChoices_[at] = choice;
            grid->addWidget(choice, row, 2);
        }
        // The row index doubles as the index into widthBoxes_, which has just 12 slots. The table
        // names a width box for the first 11 rows; a name added further down would overrun the
        // array or collide with the last slot.
        if (names.WidthBox) {
            widthBoxes_[at] = WidthBoxNamed(this, names.WidthBox);
            grid->addWidget(widthBoxes_[at], row, 3);
        }
    }
    // F01 and F22 show their fixed type where the others have a choice.
    textTypeLabel = Named(new QLabel(this), "Label16");
    memoTypeLabel = Named(new QLabel(this), "Label29");
    grid->addWidget(textTypeLabel, 1, 2);
    grid->addWidget(memoTypeLabel, kUserFieldCount, 2);
    // This box belongs to none of the 22 rows, so it gets a grid row of its own, number 23.
    // Leaving it out would leave a null slot that the loops over widthBoxes_ dereference.
    widthBoxes_[definition::kPhotoWidthEntry] = WidthBoxNamed(this, "Edit24");
    grid->addWidget(widthBoxes_[definition::kPhotoWidthEntry], kUserFieldCount + 1, 3);
    // Column 4 is empty and absorbs the spare width, which keeps the four used columns together
    // when the window grows.
    grid->setColumnStretch(4, 1);
}

void NewDatabaseWindow::ApplyLanguage(char languageFlag) {
    ApplyControlTexts(this, ControlTexts("TForm2"), languageFlag);
}

// Restores the starting state: empty name and labels, 145 in the width boxes and Texte in the type
// choices. Whatever was typed before the window was last left is dropped here.
void NewDatabaseWindow::PrepareForShow() {
    nameBox->clear();
    for (QLineEdit* box : labelBoxes_) box->clear();
    for (QLineEdit* box : widthBoxes_) box->setText(QStringLiteral("145"));
    // F01 and F22 have a fixed type and hence a null choice.
    for (RadioGroup* choice : typeChoices_)
        if (choice) choice->SetItemIndex(0);
    nameBox->setFocus();
}

// Unlike PrepareForShow, this leaves the type choices and the focus as they are, and empties the
// widths instead of writing 145.
void NewDatabaseWindow::EraseEntries() {
    nameBox->clear();
    for (QLineEdit* box : labelBoxes_) box->clear();
    // An empty width box counts as the default width.
    for (QLineEdit* box : widthBoxes_) box->clear();
}

// Nothing is written; the entries stay in the hidden window until PrepareForShow clears them at
// the next show.
void NewDatabaseWindow::CloseWindow() {
    ReturnToMain();
}

// Runs in the order check, file dialog, request, creation, report. Each early return leaves the
// window open with its entries, so the user can correct them and press the button again.
void NewDatabaseWindow::CreateDatabase() {
    using namespace definition;
    DialogService& dialogs = main_.Dialogs;
    const SessionState& state = main_.State;
    const char flag = state.LanguageFlag;
    // The name becomes a file name: a path string, not record text.
    const std::string name = PathFromQString(nameBox->text());
    // The name and the F01 and F02 labels are checked before the file dialog, so an incomplete
    // form is refused without first asking for a place to save.
    if (!CreateEntriesComplete(name, FromQString(LabelBox(0)->text()), FromQString(LabelBox(1)->text()))) {
        CreateResult refused;
        // The refusal is worded by DescribeCreate like a real outcome, so both take their text
        // from the same function.
        refused.status = CreateStatus::NamesMissing;
        ShowReport(dialogs, DescribeCreate(refused, flag));
        return;
    }
    FileChoice choice;
    choice.Title = Text(TextId::NewDatabaseDialogTitle, flag);
    choice.Filter = "xml|*.xml";
    choice.FileName = name;
    const std::optional<std::string> base = dialogs.SaveFileName(choice);
    // Cancelling the dialog ends the command without a message.
    if (!base) return;

    NewDatabase request;
    request.installFolder = state.InstallFolder;
    // The path comes from the dialog; the typed name was just its proposal and may have been
    // changed there.
    request.basePath = *base;
    for (int k = 0; k < kUserFieldCount; ++k) {
        const auto at = static_cast<std::size_t>(k);
        request.labels[at] = FromQString(labelBoxes_[at]->text());
        // A field without a choice, or with index 0, keeps the type the request starts with.
        if (typeChoices_[at] && typeChoices_[at]->ItemIndex() == 1)
            request.types[at] = storage::FieldType::Number;
    }
    // Widths travel as text in slot order: entries 0 to 10 are F01 to F11 and entry 11 is F23.
    for (int entry = 0; entry < kWidthBoxes; ++entry)
        request.widthEntries[static_cast<std::size_t>(entry)] = FromQString(WidthBox(entry)->text());

    // The qualification is needed: inside this class the bare name finds the member function, in
    // spite of the using directive.
    const CreateResult result = definition::CreateDatabase(request);
    ShowReport(dialogs, DescribeCreate(result, flag));
    if (result.status == CreateStatus::Created) ReturnToMain();
}

}  // namespace morvane
