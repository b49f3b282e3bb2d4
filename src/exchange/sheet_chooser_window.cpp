/*
 * Runs the modal dialog in which the user picks one sheet of a workbook and how far its rows are
 * taken. ShowSheets fills the list and shows the window, and the show event puts the import type
 * back to Standard through PrepareForShow. Import or Cancel then ends the choice: each clears the
 * count label, hides the window and leaves its answer in main_.State, as the selected index or the
 * cancelled flag. Escape and the close box go through Cancel, so they leave the same answer as the
 * button.
 */
#include "exchange/sheet_chooser_window.h"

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

// Hands back the widget with its own type, so that creating it, naming it and storing it in a
// typed member fit in one expression.
template <class W>
W* Named(W* widget, const char* designerName) {
    widget->setObjectName(QString::fromLatin1(designerName));
    return widget;
}

}  // namespace

SheetChooserWindow::SheetChooserWindow(const MainWindowContext& main)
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

    sheetCountLabel = Named(new QLabel(this), "Label1");
    sheetCountLabel->setWordWrap(true);
    sheetCountLabel->setStyleSheet(QStringLiteral("color: blue;"));
    column->addWidget(sheetCountLabel);

    sheetList = Named(new QListWidget(this), "ListBox1");
    sheetList->setSelectionMode(QAbstractItemView::SingleSelection);
    sheetList->setStyleSheet(
        QStringLiteral("QListWidget { background: black; color: yellow; font-weight: bold; }"));
    column->addWidget(sheetList, 1);

    auto* type = new QHBoxLayout;
    importTypeGroup = Named(new RadioGroup(this), "RadioGroup1");
    importTypeGroup->setTitle(QStringLiteral("Import Type "));
    importTypeGroup->SetItems({QStringLiteral("Standard"), QStringLiteral("Special")});
    type->addWidget(importTypeGroup);
    auto* lastRow = new QVBoxLayout;
    lastRow->addStretch(1);
    lastRowLabel = Named(new QLabel(QStringLiteral("Axxxxx max --->"), this), "Label2");
    lastRowBox = Named(new QLineEdit(this), "Edit1");
    lastRowBox->setMaxLength(10);
    lastRowBox->setMaximumWidth(110);
    auto* edit = new QHBoxLayout;
    edit->addWidget(lastRowLabel);
    edit->addWidget(lastRowBox);
    lastRow->addLayout(edit);
    type->addLayout(lastRow, 1);
    column->addLayout(type);

    auto* buttons = new QHBoxLayout;
    cancelButton = Named(new QPushButton(this), "BitBtn2");
    cancelButton->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    importButton = Named(new QPushButton(this), "BitBtn1");
    importButton->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    importButton->setDefault(true);
    for (QPushButton* b : {cancelButton, importButton}) b->setMinimumSize(120, 30);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(importButton);
    column->addLayout(buttons);

    connect(importTypeGroup, &RadioGroup::Clicked, this, &SheetChooserWindow::ImportTypeChosen);
    // textEdited fires for the user's typing and not for setText, so the correction LastRowTyped
    // makes does not call it again.
    connect(lastRowBox, &QLineEdit::textEdited, this, &SheetChooserWindow::LastRowTyped);
    connect(importButton, &QPushButton::clicked, this, &SheetChooserWindow::Import);
    connect(cancelButton, &QPushButton::clicked, this, &SheetChooserWindow::Cancel);
    // A double-click on a sheet imports it.
    connect(sheetList, &QListWidget::itemDoubleClicked, this, &SheetChooserWindow::Import);

    // Must come after the widgets are created: it uses lastRowLabel, lastRowBox and
    // importTypeGroup without testing them for null.
    PrepareForShow();
}

void SheetChooserWindow::ApplyLanguage(char languageFlag) {
    ApplyControlTexts(this, ControlTexts("TForm5"), languageFlag);
}

void SheetChooserWindow::ShowSheets(const std::vector<std::string>& names, const std::string& countText) {
    sheetList->clear();
    for (const std::string& name : names) sheetList->addItem(QString::fromStdString(name));
    // With no names there is no current row, and Import would then store -1.
    if (sheetList->count() > 0) sheetList->setCurrentRow(0);
    sheetCountLabel->setText(ToQString(countText));
    // Centred on the screen, as designed.
    adjustSize();
    // Half the window's size is subtracted, so adjustSize has to settle that size first. On a free
    // area of 1920 x 1040 at 0,0 a window of 380 x 360 goes to 959 - 189 = 770 and 519 - 179 =
    // 340.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    activateWindow();
    sheetList->setFocus();
}

void SheetChooserWindow::showEvent(QShowEvent* event) {
    PrepareForShow();
    QDialog::showEvent(event);
}

void SheetChooserWindow::PrepareForShow() {
    lastRowLabel->setEnabled(false);
    lastRowBox->setEnabled(false);
    importTypeGroup->SetItemIndex(0);
    // The hints, in the language of the moment.
    ApplyLanguage(main_.State.LanguageFlag);
}

void SheetChooserWindow::ImportTypeChosen() {
    // Index 1 is "Special", the second text given to SetItems in the constructor; the two must
    // change together.
    const bool special = importTypeGroup->ItemIndex() == 1;
    lastRowLabel->setEnabled(special);
    lastRowBox->setEnabled(special);
    if (special) lastRowBox->setFocus();
}

void SheetChooserWindow::LastRowTyped() {
    // Digits past the range of a number still mean "more than the maximum".
    const QString text = lastRowBox->text();
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // Conversion also fails for an empty text or one with a letter; those stay as typed. 65537
    // stays too, while 70000 is replaced by 65537.
    const bool allDigits =
        !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    if ((ok && value > kMaxLastRow) || (!ok && allDigits)) lastRowBox->setText(QString::number(kMaxLastRow));
}

void SheetChooserWindow::Import() {
    const QListWidgetItem* item = sheetList->currentItem();
    // A list can have a current row that is not selected, so both are tested; -1 stands for no
    // sheet. The index counts from 0, in the order ShowSheets received the names.
    main_.State.SelectedSheetIndex = item && item->isSelected() ? sheetList->currentRow() : -1;
    sheetCountLabel->clear();
    hide();
}

void SheetChooserWindow::Cancel() {
    sheetCountLabel->clear();
    hide();
    main_.State.SheetChoiceCancelled = true;
}

// QDialog calls this for Escape. The base version is not called, so the outcome is read from
// main_.State and not from the dialog's result code.
void SheetChooserWindow::reject() {
    Cancel();
}

void SheetChooserWindow::closeEvent(QCloseEvent* event) {
    // A close event can also reach a window already hidden; without this test it would mark as
    // cancelled a choice that Import had completed.
    if (isVisible()) Cancel();
    event->accept();
}

}  // namespace morvane
