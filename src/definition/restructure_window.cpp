/*
 * Shows the labels, types and marks of one database and writes the edited labels and marks back to
 * its parameter file. PrepareForShow takes the path out of the session state, reads the definition
 * and fills the widgets; restructurePath_ and definitionRead_ then tell the other methods whether
 * there is a database and whether it could be read. A user's edit enables the validate button.
 * Validate checks the labels, takes the lock, clears the main window and writes, in that order,
 * and returns to the main window on success.
 */
#include "definition/restructure_window.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "base/dialog_service.h"
#include "base/texts.h"
#include "definition/definition_controller.h"
#include "platform/ui/apply_texts.h"
#include "platform/ui/qt_text.h"
#include "storage/parameter_summary.h"

namespace morvane {
namespace {

// Object names for one row. Unlike the new-database form none may be null, as BuildRows creates
// all three widgets for each field.
struct RowNames {
    const char* Caption;
    const char* LabelBox;
    const char* TypeMarker;
};

// F01 .. F22, as designed.
constexpr RowNames kRows[kUserFieldCount] = {
    {"Label1", "Edit1", "Label15"},   {"Label2", "Edit2", "Label16"},   {"Label3", "Edit3", "Label17"},
    {"Label4", "Edit4", "Label18"},   {"Label5", "Edit5", "Label19"},   {"Label6", "Edit6", "Label20"},
    {"Label7", "Edit7", "Label21"},   {"Label8", "Edit8", "Label22"},   {"Label9", "Edit9", "Label23"},
    {"Label10", "Edit10", "Label24"}, {"Label11", "Edit11", "Label25"}, {"Label28", "Edit14", "Label33"},
    {"Label29", "Edit15", "Label34"}, {"Label30", "Edit16", "Label35"}, {"Label31", "Edit17", "Label36"},
    {"Label32", "Edit18", "Label37"}, {"Label40", "Edit19", "Label46"}, {"Label41", "Edit20", "Label47"},
    {"Label42", "Edit21", "Label48"}, {"Label43", "Edit22", "Label49"}, {"Label44", "Edit23", "Label50"},
    {"Label45", "Edit24", "Label51"},
};

const QColor kOlive(0x80, 0x80, 0x00);
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kHeadingPaper(0xF7, 0xF5, 0xE1);
const QColor kMarkerYellow(0xFF, 0xFF, 0xA0);
// The marker of a type not read yet.
const char* const kUnreadType = "--------";

void Embolden(QWidget* widget) {
    QFont f = widget->font();
    f.setBold(true);
    widget->setFont(f);
}

}  // namespace

// clearMainWindow must hold a callable: Validate calls it without a test, and an empty
// std::function throws.
RestructureWindow::RestructureWindow(const MainWindowContext& main, std::function<void()> clearMainWindow)
    : DefinitionWindow(main), clearMainWindow_(std::move(clearMainWindow)) {
    setObjectName(QStringLiteral("Form3"));
    setAutoFillBackground(true);
    SetRole(this, QPalette::Window, kOlive);
    SetRole(this, QPalette::WindowText, Qt::white);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 18, 14);
    column->setSpacing(12);

    databaseLabel = Named(new QLabel(this), "Label14");
    databaseLabel->setAlignment(Qt::AlignCenter);
    // A label does not paint its own background by default; without this the olive of the window
    // would show in place of the heading colour.
    databaseLabel->setAutoFillBackground(true);
    databaseLabel->setFrameShape(QFrame::StyledPanel);
    databaseLabel->setMinimumHeight(30);
    // Lets the user select the path with the mouse and copy it.
    databaseLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SetRole(databaseLabel, QPalette::Window, kHeadingPaper);
    SetRole(databaseLabel, QPalette::WindowText, kNavy);
    Embolden(databaseLabel);
    column->addWidget(databaseLabel);

    auto* body = new QHBoxLayout;
    body->setSpacing(28);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(3);
    BuildRows(grid);
    body->addLayout(grid);

    auto* side = new QVBoxLayout;
    side->setSpacing(10);
    readOnlyBox = Named(new QCheckBox(this), "CheckBox1");
    cipherBox = Named(new QCheckBox(this), "CheckBox2");
    side->addSpacing(24);
    side->addWidget(readOnlyBox);
    side->addWidget(cipherBox);
    side->addStretch(1);
    cancelButton = Named(new QPushButton(this), "BitBtn2");
    cancelButton->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    validateButton = Named(new QPushButton(this), "BitBtn1");
    validateButton->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    // Red only while it can be pressed; disabled it greys like any button.
    QPalette red = validateButton->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        red.setColor(group, QPalette::ButtonText, Qt::red);
    validateButton->setPalette(red);
    Embolden(validateButton);
    for (QPushButton* b : {cancelButton, validateButton}) {
        b->setMinimumSize(150, 34);
        side->addWidget(b);
    }
    body->addLayout(side);
    column->addLayout(body, 1);

    // textEdited reports typing but not setText, so PrepareForShow can fill the boxes without
    // enabling the validate button. textChanged would fire for both.
    for (QLineEdit* box : labelBoxes_)
        connect(box, &QLineEdit::textEdited, this, &RestructureWindow::LabelsEdited);
    // Clicked covers the keyboard too, which changes the box just as well.
    connect(readOnlyBox, &QCheckBox::clicked, this, &RestructureWindow::ReadOnlyBoxReleased);
    // clicked is not emitted by setChecked, so loading a ciphered database does not count as a
    // click on the cipher box.
    connect(cipherBox, &QCheckBox::clicked, this, &RestructureWindow::CipherBoxReleased);
    connect(validateButton, &QPushButton::clicked, this, &RestructureWindow::Validate);
    connect(cancelButton, &QPushButton::clicked, this, &RestructureWindow::Cancel);

    ApplyLanguage('F');
    // This call already takes any path out of the session state, so a path meant for the first
    // show has to be set after the window is built.
    PrepareForShow();
}

// Row 0 holds the headings and field k goes into row k + 1, with caption, label box and type
// marker in columns 0 to 2. The markers are plain labels because types are shown here but not
// changed.
void RestructureWindow::BuildRows(QGridLayout* grid) {
    labelHeading = Named(new QLabel(this), "Label13");
    typeHeading = Named(new QLabel(QStringLiteral("Type"), this), "Label27");
    Embolden(labelHeading);
    Embolden(typeHeading);
    grid->addWidget(labelHeading, 0, 1);
    grid->addWidget(typeHeading, 0, 2);
    for (int k = 0; k < kUserFieldCount; ++k) {
        const RowNames& names = kRows[k];
        const auto at = static_cast<std::size_t>(k);
        captions_[at] = Named(new QLabel(this), names.Caption);
        captions_[at]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        labelBoxes_[at] = Named(new QLineEdit(this), names.LabelBox);
        labelBoxes_[at]->setMaxLength(15);
        labelBoxes_[at]->setFixedWidth(170);
        captions_[at]->setBuddy(labelBoxes_[at]);
        typeMarkers_[at] = Named(new QLabel(this), names.TypeMarker);
        typeMarkers_[at]->setMinimumWidth(70);
        SetRole(typeMarkers_[at], QPalette::WindowText, kMarkerYellow);
        Embolden(typeMarkers_[at]);
        grid->addWidget(captions_[at], k + 1, 0);
        grid->addWidget(labelBoxes_[at], k + 1, 1);
        grid->addWidget(typeMarkers_[at], k + 1, 2);
    }
}

void RestructureWindow::ApplyLanguage(char languageFlag) {
    ApplyControlTexts(this, ControlTexts("TForm3"), languageFlag);
    // The heading and the type markers belong to the database being shown.
    if (!restructurePath_.empty())
        databaseLabel->setText(PathToQString(storage::CompanionPath(restructurePath_, "xml")));
    // The markers take their language from the session state, not from languageFlag, so the state
    // must already hold the new language when this runs.
    ShowTypeMarkers();
}

// Everything is reset before the path is looked at, so both early returns leave empty, read-only
// label boxes, dashes as type markers and a disabled validate button.
void RestructureWindow::PrepareForShow() {
    SessionState& state = main_.State;
    for (QLineEdit* box : labelBoxes_) {
        box->clear();
        box->setReadOnly(true);
    }
    restructurePath_.clear();
    definitionRead_ = false;
    databaseLabel->setText(ToQString(Text(TextId::NoDatabaseSelected, state.LanguageFlag)));
    validateButton->setEnabled(false);
    readOnlyBox->setChecked(false);
    cipherBox->setChecked(false);
    cipherBoxClicked_ = false;
    ShowTypeMarkers();
    if (state.DataFilePath.empty()) return;

    // A copy, because the session's path is cleared below while this one is still needed for
    // reading and for the message.
    const std::string dataPath = state.DataFilePath;
    databaseLabel->setText(PathToQString(dataPath));
    // The path is used up by one show: unless another is set in the session, the next show finds
    // none and stays empty.
    state.DataFilePath.clear();
    restructurePath_ = storage::CompanionPath(dataPath, "par");
    const storage::FileStatus status = definition::ReadDefinition(dataPath, definition_);
    if (status != storage::FileStatus::Ok)
        main_.Dialogs.ShowMessage(definition::RestructureReadMessage(status, dataPath));
    // Other failures go on with what was read. Here the label boxes stay empty, so even if a click
    // on a check box enables the validate button, Validate refuses because of the missing F01
    // label.
    if (status == storage::FileStatus::OpenFailed) return;

    definitionRead_ = true;
    for (int k = 0; k < kUserFieldCount; ++k)
        LabelBox(k)->setText(ToQString(definition_.labels[static_cast<std::size_t>(k)]));
    // Has to follow definitionRead_ = true, or the markers would still show dashes.
    ShowTypeMarkers();
    readOnlyBox->setChecked(definition_.readOnly);
    // A protected database keeps its labels until the protection is removed and the window shown again.
    for (QLineEdit* box : labelBoxes_) box->setReadOnly(definition_.readOnly);
    cipherBox->setChecked(definition_.ciphered);
    cancelButton->setFocus();
}

// Works from definition_, not from the label boxes, so a label typed into an unused field does not
// bring up its marker before the database is read again.
void RestructureWindow::ShowTypeMarkers() {
    const char flag = main_.State.LanguageFlag;
    for (int k = 0; k < kUserFieldCount; ++k) {
        const auto at = static_cast<std::size_t>(k);
        QLabel* marker = typeMarkers_[at];
        if (!definitionRead_) {
            marker->setText(QString::fromLatin1(kUnreadType));
            marker->setVisible(true);
            continue;
        }
        const bool number = definition_.types[at] == storage::FieldType::Number;
        marker->setText(ToQString(Text(number ? TextId::FieldTypeNumber : TextId::FieldTypeText, flag)));
        // F01 and F02 must have labels, so their markers show in any case; from F03 on, a field
        // with an empty stored label hides its marker.
        marker->setVisible(k < 2 || !definition_.labels[at].empty());
    }
}

// Typing the old text back does not disable the button again; PrepareForShow does that.
void RestructureWindow::LabelsEdited() {
    validateButton->setEnabled(true);
}

void RestructureWindow::ReadOnlyBoxReleased() {
    validateButton->setEnabled(true);
}

// The flag records the click, not a change of setting. Ticking the box and unticking it again
// still leaves it set, and Validate then has the save-pending mark written as 'S'.
void RestructureWindow::CipherBoxReleased() {
    validateButton->setEnabled(true);
    cipherBoxClicked_ = true;
}

// A refusal or failure shows its message and keeps the window open with the entries, so the user
// can try again.
void RestructureWindow::Validate() {
    using namespace definition;
    const char flag = main_.State.LanguageFlag;
    Restructuring change;
    // All 22 labels are gathered, edited or not, because RestructureDatabase writes the whole set.
    for (int k = 0; k < kUserFieldCount; ++k)
        change.labels[static_cast<std::size_t>(k)] = FromQString(LabelBox(k)->text());
    change.readOnly = readOnlyBox->isChecked();
    change.ciphered = cipherBox->isChecked();
    change.cipherBoxClicked = cipherBoxClicked_;
    // RestructureDatabase tests the labels too, but by then the lock would be taken and the main
    // window cleared. A missing database gets the same refusal as missing labels.
    if (restructurePath_.empty() || change.labels[0].empty() || change.labels[1].empty()) {
        RestructureResult refused;
        refused.status = RestructureStatus::LabelsMissing;
        ShowReport(main_.Dialogs, DescribeRestructure(refused, flag));
        return;
    }
    // Declared at function level so that it outlives the write and the report that follows.
    DatabaseLock lock;
    if (const std::optional<Report> refused = LockForChange(lock, restructurePath_, flag)) {
        ShowReport(main_.Dialogs, *refused);
        return;
    }
    // Comes after both refusals, so a refused command leaves the main window as it was.
    clearMainWindow_();
    // restructurePath_ is the ".par" path; it is turned back into the data path the function
    // expects, which derives the ".par" from it again.
    const RestructureResult result =
        RestructureDatabase(storage::CompanionPath(restructurePath_, "xml"), change);
    ShowReport(main_.Dialogs, DescribeRestructure(result, flag));
    if (result.status == RestructureStatus::Done) ReturnToMain();
}

// Writes nothing. The session's data path stays cleared, as PrepareForShow has already taken it.
void RestructureWindow::Cancel() {
    ReturnToMain();
}

}  // namespace morvane
