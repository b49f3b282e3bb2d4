/*
 * Shows a fixed-size about window whose picture and button are set up once, while its text is
 * written anew at each showing. The show event calls FormShow, which asks the callback for the
 * current language, fills the text and centres the window. OK only hides it, so the same object
 * can be shown again.
 */
#include "shell/Morvaneabout.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

#include "base/texts.h"
#include "platform/ui/icons.h"
#include "platform/ui/qt_text.h"

namespace morvane {

TForm7::TForm7(std::function<char()> languageFlag, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), languageFlag_(std::move(languageFlag)) {
    setObjectName(QStringLiteral("Form7"));
    setFixedSize(443, 231);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(12, 16, 112, 150);
    Image1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Image1->setPixmap(MakeWelcomePicture(112, 150));

    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setGeometry(136, 8, 299, 166);
    RichEdit1->setReadOnly(true);
    RichEdit1->setFrameShape(QFrame::NoFrame);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // In the window colour, as if written on the window.
    RichEdit1->viewport()->setAutoFillBackground(false);
    RichEdit1->setAutoFillBackground(false);

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(8, 182, 427, 4);

    BitBtn1 = new QPushButton(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setText(QStringLiteral("OK"));
    // (443 - 81) / 2 = 181 centres the button in the window's width.
    BitBtn1->setGeometry(181, 194, 81, 27);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm7::BitBtn1Click);
}

void TForm7::FormShow() {
    // Asked at each showing, so a language change since the last one is picked up.
    const char flag = languageFlag_();
    RichEdit1->clear();
    RichEdit1->setPlainText(QStringLiteral("\n") + ToQString(Text(TextId::AboutFirstLine, flag)) +
                            QStringLiteral("\n\n") + ToQString(Text(TextId::AboutNotice, flag)));
    // Centres on the primary screen, leaving out task bars. With 1920 × 1040 available from 0,0
    // the centres are 959,519 and 221,115, so the window goes to 738,404.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TForm7::BitBtn1Click() {
    hide();
}

void TForm7::showEvent(QShowEvent* event) {
    // Text and position are set before the base class handles the event.
    FormShow();
    QWidget::showEvent(event);
}

}  // namespace morvane
