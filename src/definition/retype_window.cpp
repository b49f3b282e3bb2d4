/*
 * Lets the user switch the fields between the first and the last of a database from text to number
 * and back. Each showing takes the database path out of the session, reads the definition and
 * fills one row per field; a click on a choice then enables validation, which gathers the choices
 * into one request, locks the database and leaves the file work to RetypeDatabase. definitionRead_
 * governs the whole window: without it the choices are disabled, the fixed types show dashes and
 * validation does nothing.
 */
#include "definition/retype_window.h"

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
#include "definition/retype.h"
#include "platform/ui/apply_texts.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/radio_group.h"
#include "storage/parameter_summary.h"

namespace morvane {
namespace {

// Object names of one row's widgets. A null TypeChoice means no RadioGroup is built for the row,
// and a plain label gives its type instead.
struct RowNames {
    const char* LabelBox;
    const char* TypeChoice;  // null for F01 and F22
};

// F01 .. F22, as designed: F17's group is RadioGroup12.
constexpr RowNames kRows[kUserFieldCount] = {
    {"Edit1", nullptr},         {"Edit2", "RadioGroup2"},   {"Edit3", "RadioGroup3"},
    {"Edit4", "RadioGroup4"},   {"Edit5", "RadioGroup5"},   {"Edit6", "RadioGroup6"},
    {"Edit7", "RadioGroup7"},   {"Edit8", "RadioGroup8"},   {"Edit9", "RadioGroup9"},
    {"Edit10", "RadioGroup10"}, {"Edit11", "RadioGroup11"}, {"Edit12", "RadioGroup13"},
    {"Edit13", "RadioGroup14"}, {"Edit14", "RadioGroup15"}, {"Edit15", "RadioGroup16"},
    {"Edit16", "RadioGroup17"}, {"Edit17", "RadioGroup12"}, {"Edit18", "RadioGroup18"},
    {"Edit19", "RadioGroup19"}, {"Edit20", "RadioGroup20"}, {"Edit21", "RadioGroup21"},
    {"Edit22", nullptr},
};

const char* const kUnreadType = "--------";

void Embolden(QWidget* widget) {
    QFont f = widget->font();
    f.setBold(true);
    widget->setFont(f);
}

}  // namespace

// Builds all 22 rows once; later showings only refill and hide them. PrepareForShow runs last
// because it touches every widget made here, and it already consumes a path waiting in the
// session.
RetypeWindow::RetypeWindow(const MainWindowContext& main) : DefinitionWindow(main) {
    setObjectName(QStringLiteral("Form6"));
    setMinimumWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 18, 14);
    column->setSpacing(12);

    databaseLabel = Named(new QLabel(this), "Label1");
    databaseLabel->setAlignment(Qt::AlignCenter);
    databaseLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Embolden(databaseLabel);
    column->addWidget(databaseLabel);

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    column->addWidget(rule);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(3);
    for (int k = 0; k < kUserFieldCount; ++k) {
        // Row k holds field F(k+1), the same index as in the definition's labels and types.
        const auto at = static_cast<std::size_t>(k);
        QLineEdit* box = Named(new QLineEdit(this), kRows[k].LabelBox);
        box->setReadOnly(true);
        box->setFrame(false);
        box->setFocusPolicy(Qt::NoFocus);
        box->setFixedWidth(150);
        // Borderless on the window's colour, whichever skin, the label reads as a caption.
        QPalette p = box->palette();
        p.setColor(QPalette::Base, Qt::transparent);
        box->setPalette(p);
        labelBoxes_[at] = box;
        grid->addWidget(box, k, 0);
        if (kRows[k].TypeChoice) {
            auto* choice = Named(new RadioGroup(this, Qt::Horizontal), kRows[k].TypeChoice);
            // The order matters: index 1 is the number choice both when PrepareForShow sets it and
            // when Validate reads it.
            choice->SetItems({QStringLiteral("Texte"), QStringLiteral("Nombre")});
            // A row's choice reads as two radio buttons, not as a framed group.
            choice->setStyleSheet(QStringLiteral("QGroupBox { border: none; margin: 0px; padding: 0px; }"));
            choice->layout()->setContentsMargins(0, 0, 0, 0);
            choice->layout()->setSpacing(14);
            connect(choice, &RadioGroup::Clicked, this, &RetypeWindow::TypeChosen);
            typeChoices_[at] = choice;
            grid->addWidget(choice, k, 1);
        }
    }
    firstFieldTypeLabel = Named(new QLabel(this), "Label2");
    memoFieldTypeLabel = Named(new QLabel(this), "Label3");
    grid->addWidget(firstFieldTypeLabel, 0, 1);
    // Rows of undefined fields are hidden and the others close up.
    grid->addWidget(memoFieldTypeLabel, kUserFieldCount - 1, 1);
    // The empty third column takes the spare width, so labels and choices stay together on the
    // left.
    grid->setColumnStretch(2, 1);
    column->addLayout(grid);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    cancelButton = Named(new QPushButton(this), "BitBtn2");
    cancelButton->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    validateButton = Named(new QPushButton(this), "BitBtn1");
    validateButton->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    for (QPushButton* b : {cancelButton, validateButton}) b->setMinimumSize(140, 32);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(validateButton);
    column->addLayout(buttons);

    connect(validateButton, &QPushButton::clicked, this, &RetypeWindow::Validate);
    connect(cancelButton, &QPushButton::clicked, this, &RetypeWindow::Cancel);

    ApplyLanguage('F');
    PrepareForShow();
}

void RetypeWindow::ApplyLanguage(char languageFlag) {
    ApplyControlTexts(this, ControlTexts("TForm6"), languageFlag);
    if (retypePath_.empty())
        databaseLabel->setText(ToQString(Text(TextId::NoDatabaseSelected, languageFlag)));
    ShowFixedTypes();
}

void RetypeWindow::PrepareForShow() {
    SessionState& state = main_.State;
    for (QLineEdit* box : labelBoxes_) box->clear();
    retypePath_.clear();
    definitionRead_ = false;
    // Called once retypePath_ and definitionRead_ are reset, so the texts fall back to no database
    // and unread types until the reading below replaces them.
    ApplyLanguage(state.LanguageFlag);
    validateButton->setEnabled(false);

    std::string dataPath;
    if (!state.DataFilePath.empty()) {
        dataPath = state.DataFilePath;
        retypePath_ = storage::CompanionPath(dataPath, "par");
        // Taken out of the session, so another showing without a new path starts with no database.
        // The copy in dataPath serves the rest of this call.
        state.DataFilePath.clear();
        databaseLabel->setText(PathToQString(dataPath));
        const storage::FileStatus status = definition::ReadDefinition(dataPath, definition_);
        if (status != storage::FileStatus::Ok)
            main_.Dialogs.ShowMessage(definition::RetypeReadMessage(status, dataPath));
        // Only a failed open counts as unread. After a failed seek or read the message is shown,
        // yet the rows are filled from definition_ and the choices enabled; RetypeDatabase reads
        // the parameter file again itself and stops if that fails.
        definitionRead_ = status != storage::FileStatus::OpenFailed;
    }
    // Clears what an earlier showing read, so its labels and types do not reappear.
    if (!definitionRead_) definition_ = definition::Definition{};

    for (int k = 0; k < kUserFieldCount; ++k) {
        const auto at = static_cast<std::size_t>(k);
        // F01 and F02 are shown even without a label; from F03 on, an empty label hides the row.
        const bool shown = k < 2 || !definition_.labels[at].empty();
        labelBoxes_[at]->setText(ToQString(definition_.labels[at]));
        labelBoxes_[at]->setVisible(shown);
        if (RadioGroup* choice = typeChoices_[at]) {
            // A hidden choice still holds the stored type, which validation writes back.
            choice->SetItemIndex(definition_.types[at] == storage::FieldType::Number ? 1 : 0);
            choice->setVisible(shown);
            choice->setEnabled(definitionRead_);
        }
    }
    ShowFixedTypes();
    memoFieldTypeLabel->setVisible(!definition_.labels[kUserFieldCount - 1].empty());
    // Comes after the rows are shown or hidden, since the fitting size depends on them.
    adjustSize();
    cancelButton->setFocus();
}

void RetypeWindow::ShowFixedTypes() {
    const char flag = main_.State.LanguageFlag;
    const auto typeText = [&](int k) {
        if (!definitionRead_) return QString::fromLatin1(kUnreadType);
        const bool number = definition_.types[static_cast<std::size_t>(k)] == storage::FieldType::Number;
        return ToQString(Text(number ? TextId::FieldTypeNumber : TextId::FieldTypeText, flag));
    };
    firstFieldTypeLabel->setText(typeText(0));
    memoFieldTypeLabel->setText(typeText(kUserFieldCount - 1));
}

// Any click is enough: choosing another type and then the old one again leaves validation enabled.
void RetypeWindow::TypeChosen() {
    validateButton->setEnabled(true);
}

void RetypeWindow::Validate() {
    using namespace definition;
    if (!definitionRead_) return;
    DialogService& dialogs = main_.Dialogs;
    const SessionState& state = main_.State;
    const char flag = state.LanguageFlag;
    Retyping request;
    request.installFolder = state.InstallFolder;
    request.dataPath = storage::CompanionPath(retypePath_, "xml");
    // Covers F02 to F21, the rows that have a choice. Entries 0 and 21 keep their default, which
    // RetypeDatabase does not use.
    for (int k = 1; k <= 20; ++k) {
        request.types[static_cast<std::size_t>(k)] =
            TypeChoice(k)->ItemIndex() == 1 ? storage::FieldType::Number : storage::FieldType::Text;
    }
    // Declared at function level so that it spans both RetypeDatabase calls and the questions
    // between them.
    DatabaseLock lock;
    if (const std::optional<Report> refused = LockForChange(lock, request.dataPath, flag)) {
        ShowReport(dialogs, *refused);
        return;
    }
    RetypeResult result = RetypeDatabase(request);
    // The first call has written nothing at this point. If F03 holds 4 values that are not numbers
    // and F07 holds 1, two questions follow, one per field.
    if (result.status == RetypeStatus::NeedsConfirmation) {
        // Every field is asked about before anything is written; one Cancel keeps all as it was.
        for (const NonNumberCount& count : result.nonNumbers) {
            if (ShowReport(dialogs, NonNumberQuestion(count, flag)) != DialogAnswer::Yes) return;
        }
        request.nonNumbersAccepted = true;
        // Runs every step again from the start, count included; the accepted flag lets it go past
        // the count this time.
        result = RetypeDatabase(request);
    }
    ShowReport(dialogs, DescribeRetype(result, flag));
    // After a failure the window stays open with the choices as they were.
    if (result.status == RetypeStatus::Done) ReturnToMain();
}

void RetypeWindow::Cancel() {
    ReturnToMain();
}

}  // namespace morvane
