/*
 * Offers the report outputs as a radio group with a letter button beside one entry. The group's
 * index is the choice itself, numbered as reports::OutputChoice, and it reaches the owner through
 * OutputChoiceChanged. Texts come from ApplyLanguage, which also realigns the button, as does each
 * show event.
 */
#include "reports/output_choice_window.h"

#include <QGuiApplication>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QStringList>
#include <QToolButton>

#include "base/texts.h"
#include "platform/ui/apply_texts.h"
#include "platform/ui/icons.h"
#include "platform/ui/radio_group.h"
#include "reports/report_dispatch.h"

namespace morvane {

OutputChoiceWindow::OutputChoiceWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TForm13"));
    setFixedSize(330, 318);

    outputChoiceGroup = new RadioGroup(this);
    outputChoiceGroup->setObjectName(QStringLiteral("RadioGroup24"));
    QStringList entries;
    // The entries start empty and must exist before an index is selected; ApplyLanguage at the end
    // of the constructor supplies the window's texts.
    for (int i = 0; i < reports::kOutputChoiceCount; ++i) entries << QString();
    outputChoiceGroup->SetItems(entries);
    outputChoiceGroup->setGeometry(8, 8, 270, 302);
    outputChoiceGroup->SetItemIndex(static_cast<int>(reports::OutputChoice::TenPictures));

    // Beside entry 6, where its arrow points.
    letterButton = new QToolButton(this);
    letterButton->setObjectName(QStringLiteral("BitBtn_Type_letter"));
    letterButton->setIcon(MakeIcon(IconKind::NewDatabase));
    letterButton->setIconSize(QSize(24, 24));
    letterButton->setFixedSize(40, 34);

    connect(outputChoiceGroup, &RadioGroup::Clicked, this,
            [this] { emit OutputChoiceChanged(OutputChoice()); });
    connect(letterButton, &QToolButton::clicked, this, &OutputChoiceWindow::LetterButtonClicked);
    ApplyLanguage('F');
}

void OutputChoiceWindow::ApplyLanguage(char languageFlag) {
    ApplyControlTexts(this, ControlTexts("TForm13"), languageFlag);
    PlaceLetterButton();
}

// Beside the entry it points at, wherever the group's layout put that entry.
void OutputChoiceWindow::PlaceLetterButton() {
    QRadioButton* entry = outputChoiceGroup->Item(static_cast<int>(reports::OutputChoice::Letter));
    if (!entry) return;
    // Takes the entry's vertical middle in window coordinates and centres the button on it. With
    // the middle at 200 and a height of 34 the top is 183; with the middle at 10 it would be -7
    // and is held at 0.
    const QPoint at = entry->mapTo(this, QPoint(0, entry->height() / 2));
    letterButton->move(284, std::max(0, at.y() - letterButton->height() / 2));
}

void OutputChoiceWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The group's layout may settle the entries only when the window is shown, so an earlier
    // position can be out of date.
    PlaceLetterButton();
}

int OutputChoiceWindow::OutputChoice() const {
    return outputChoiceGroup->ItemIndex();
}

void OutputChoiceWindow::SetOutputChoice(int choice) {
    outputChoiceGroup->SetItemIndex(choice);
}

}  // namespace morvane
