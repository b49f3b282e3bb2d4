/*
 * Shows a small fixed-size window with a picture, a read-only notice and an OK button. Each show
 * passes through showEvent, which has PrepareForShow rebuild the text and centre the window before
 * the base class handles the event. OK hides the window instead of destroying it, so one instance
 * serves again and again.
 */
#include "shell/about_window.h"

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

// The callback is kept and called at each show, so whatever it refers to must outlive the window.
AboutWindow::AboutWindow(std::function<char()> languageFlag, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), languageFlag_(std::move(languageFlag)) {
    setObjectName(QStringLiteral("Form7"));
    setFixedSize(443, 231);

    picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setGeometry(12, 16, 112, 150);
    picture->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    picture->setPixmap(MakeWelcomePicture(112, 150));

    notice = new QTextEdit(this);
    notice->setObjectName(QStringLiteral("RichEdit1"));
    notice->setGeometry(136, 8, 299, 166);
    notice->setReadOnly(true);
    notice->setFrameShape(QFrame::NoFrame);
    notice->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // In the window colour, as if written on the window.
    notice->viewport()->setAutoFillBackground(false);
    notice->setAutoFillBackground(false);

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(8, 182, 427, 4);

    okButton = new QPushButton(this);
    okButton->setObjectName(QStringLiteral("BitBtn1"));
    okButton->setText(QStringLiteral("OK"));
    okButton->setGeometry(181, 194, 81, 27);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &AboutWindow::Dismiss);
}

void AboutWindow::PrepareForShow() {
    const char flag = languageFlag_();
    notice->clear();
    notice->setPlainText(QStringLiteral("\n") + ToQString(Text(TextId::AboutFirstLine, flag)) +
                         QStringLiteral("\n\n") + ToQString(Text(TextId::AboutNotice, flag)));
    // Without a screen the window stays where it is. With a free area of 1920 by 1040 at the
    // origin, the centres are (959, 519) and (221, 115), so the window goes to (738, 404).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void AboutWindow::Dismiss() {
    hide();
}

void AboutWindow::showEvent(QShowEvent* event) {
    PrepareForShow();
    QWidget::showEvent(event);
}

}  // namespace morvane
