/*
 * Asks which sheet of a workbook to import and leaves the answer in main_.State instead of
 * returning it. ShowSheets fills the list and shows the modal dialog, and showEvent puts the
 * controls back to their starting state each time. Import stores the chosen row in
 * SelectedSheetIndex, while Cancel, Escape and the close box set SheetChoiceCancelled; both ways
 * hide the window. Neither way resets the value the other one writes, so the command that waits
 * has to start from known values.
 */
#include "exchange/Morvanefs4.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "base/texts.h"
#include "platform/ui/apply_texts.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/radio_group.h"

namespace morvane {
namespace {

// Returns the pointer it was given, so that a control is made, named and stored in its member in
// one expression.
template <class W>
W* Named(W* widget, const char* designerName) {
    widget->setObjectName(QString::fromLatin1(designerName));
    return widget;
}

}  // namespace

TForm5::TForm5(const MainWindowContext& main)
    : QDialog(&main.Window,
              Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      main_(main) {
    setObjectName(QStringLiteral("Form5"));
    // The command waits for it: no other command may start meanwhile.
    setModal(true);
    setMinimumSize(380, 360);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);

    Label1 = Named(new QLabel(this), "Label1");
    Label1->setWordWrap(true);
    Label1->setStyleSheet(QStringLiteral("color: blue;"));
    column->addWidget(Label1);

    ListBox1 = Named(new QListWidget(this), "ListBox1");
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setStyleSheet(
        QStringLiteral("QListWidget { background: black; color: yellow; font-weight: bold; }"));
    column->addWidget(ListBox1, 1);

    auto* type = new QHBoxLayout;
    RadioGroup1 = Named(new RadioGroup(this), "RadioGroup1");
    RadioGroup1->setTitle(QStringLiteral("Import Type "));
    RadioGroup1->SetItems({QStringLiteral("Standard"), QStringLiteral("Special")});
    type->addWidget(RadioGroup1);
    auto* lastRow = new QVBoxLayout;
    lastRow->addStretch(1);
    Label2 = Named(new QLabel(QStringLiteral("Axxxxx max --->"), this), "Label2");
    Edit1 = Named(new QLineEdit(this), "Edit1");
    Edit1->setMaxLength(10);
    Edit1->setMaximumWidth(110);
    auto* edit = new QHBoxLayout;
    edit->addWidget(Label2);
    edit->addWidget(Edit1);
    lastRow->addLayout(edit);
    type->addLayout(lastRow, 1);
    column->addLayout(type);

    auto* buttons = new QHBoxLayout;
    BitBtn2 = Named(new QPushButton(this), "BitBtn2");
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    BitBtn1 = Named(new QPushButton(this), "BitBtn1");
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtn1->setDefault(true);
    for (QPushButton* b : {BitBtn2, BitBtn1}) b->setMinimumSize(120, 30);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    column->addLayout(buttons);

    connect(RadioGroup1, &RadioGroup::Clicked, this, &TForm5::RadioGroup1Click);
    // textEdited reports typing only, not setText, so the correction made in Edit1KeyUp does not
    // call it again.
    connect(Edit1, &QLineEdit::textEdited, this, &TForm5::Edit1KeyUp);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm5::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm5::BitBtn2Click);
    // A double-click on a sheet imports it.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TForm5::BitBtn1Click);

    // Gives the controls a defined state and their texts before the first show; showEvent repeats
    // it for later ones.
    FormShow();
}

void TForm5::ApplyLanguage(char languageFlag) {
    ApplyControlTexts(this, ControlTexts("TForm5"), languageFlag);
}

void TForm5::ShowSheets(const std::vector<std::string>& names, const std::string& countText) {
    ListBox1->clear();
    for (const std::string& name : names) ListBox1->addItem(QString::fromStdString(name));
    // With no sheets there is no current row, and BitBtn1Click then stores -1.
    if (ListBox1->count() > 0) ListBox1->setCurrentRow(0);
    Label1->setText(ToQString(countText));
    // Centred on the screen, as designed.
    adjustSize();
    // The size must be final before this sum, hence adjustSize first. For a free area of 1920 x
    // 1040 at the origin and a dialog of 400 x 380, the centres are (959, 519) and (199, 189), so
    // the window goes to (760, 330).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    activateWindow();
    ListBox1->setFocus();
}

void TForm5::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

// Goes back to Standard with the row box disabled. The text of Edit1 is not cleared, so a row
// typed earlier shows again.
void TForm5::FormShow() {
    Label2->setEnabled(false);
    Edit1->setEnabled(false);
    RadioGroup1->SetItemIndex(0);
    // The hints, in the language of the moment.
    ApplyLanguage(main_.State.LanguageFlag);
}

// Index 1 is Special, the second item given to SetItems in the constructor; a change of order
// there must be followed here.
void TForm5::RadioGroup1Click() {
    const bool special = RadioGroup1->ItemIndex() == 1;
    Label2->setEnabled(special);
    Edit1->setEnabled(special);
    if (special) Edit1->setFocus();
}

void TForm5::Edit1KeyUp() {
    // Digits past the range of a number still mean "more than the maximum".
    const QString text = Edit1->text();
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    const bool allDigits =
        !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    // 70000 becomes 65537, while 65537 itself stays. An empty box or text such as 12a is left as
    // typed, and there is no lower bound here.
    if ((ok && value > kMaxLastRow) || (!ok && allDigits)) Edit1->setText(QString::number(kMaxLastRow));
}

void TForm5::BitBtn1Click() {
    const QListWidgetItem* item = ListBox1->currentItem();
    // The current row of a list can be unselected, so both are checked; -1 stands for no sheet.
    // The index is stored before hide, because hiding is what the command waits for.
    main_.State.SelectedSheetIndex = item && item->isSelected() ? ListBox1->currentRow() : -1;
    Label1->clear();
    hide();
}

void TForm5::BitBtn2Click() {
    Label1->clear();
    hide();
    main_.State.SheetChoiceCancelled = true;
}

// QDialog routes Escape here. The base method is not called, so the dialog's rejected and finished
// signals are not sent; the flag in State carries the news.
void TForm5::reject() {
    BitBtn2Click();
}

void TForm5::closeEvent(QCloseEvent* event) {
    // A close event that comes when the window is already hidden, as after an import, must not
    // turn the choice made into a cancellation.
    if (isVisible()) BitBtn2Click();
    event->accept();
}

}  // namespace morvane
