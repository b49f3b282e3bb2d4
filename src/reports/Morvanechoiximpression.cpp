/*
 * Builds a fixed-size tool window with a radio group of output choices and one icon button kept
 * level with the letter entry. The radio group's index is the only record of the choice here;
 * OutputChoice and SetOutputChoice read and write it directly, and user actions leave as signals.
 * Since the button's place follows the group's layout, it is worked out again after each change of
 * language and each show.
 */
#include "reports/Morvanechoiximpression.h"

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

TForm13::TForm13(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TForm13"));
    setFixedSize(330, 318);

    RadioGroup24 = new RadioGroup(this);
    RadioGroup24->setObjectName(QStringLiteral("RadioGroup24"));
    QStringList entries;
    // Blank entries give the group its buttons now, so that the index set below has an entry to
    // refer to.
    for (int i = 0; i < reports::kOutputChoiceCount; ++i) entries << QString();
    RadioGroup24->SetItems(entries);
    RadioGroup24->setGeometry(8, 8, 270, 302);
    RadioGroup24->SetItemIndex(static_cast<int>(reports::OutputChoice::TenPictures));

    // Beside entry 6, where its arrow points.
    BitBtn_Type_letter = new QToolButton(this);
    BitBtn_Type_letter->setObjectName(QStringLiteral("BitBtn_Type_letter"));
    BitBtn_Type_letter->setIcon(MakeIcon(IconKind::NewDatabase));
    BitBtn_Type_letter->setIconSize(QSize(24, 24));
    BitBtn_Type_letter->setFixedSize(40, 34);

    connect(RadioGroup24, &RadioGroup::Clicked, this, [this] { emit OutputChoiceChanged(OutputChoice()); });
    connect(BitBtn_Type_letter, &QToolButton::clicked, this, &TForm13::LetterButtonClicked);
    ApplyLanguage('F');
}

void TForm13::ApplyLanguage(char languageFlag) {
    ApplyControlTexts(this, ControlTexts("TForm13"), languageFlag);
    PlaceLetterButton();
}

// Beside the entry it points at, wherever the group's layout put that entry.
void TForm13::PlaceLetterButton() {
    QRadioButton* entry = RadioGroup24->Item(static_cast<int>(reports::OutputChoice::Letter));
    if (!entry) return;
    const QPoint at = entry->mapTo(this, QPoint(0, entry->height() / 2));
    // With the entry's middle at y = 200 and the button 34 high, the top goes to 183; a middle at
    // less than 17 is held at 0.
    BitBtn_Type_letter->move(284, std::max(0, at.y() - BitBtn_Type_letter->height() / 2));
}

void TForm13::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    PlaceLetterButton();
}

int TForm13::OutputChoice() const {
    return RadioGroup24->ItemIndex();
}

void TForm13::SetOutputChoice(int choice) {
    RadioGroup24->SetItemIndex(choice);
}

}  // namespace morvane
