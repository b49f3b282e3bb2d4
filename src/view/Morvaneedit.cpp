/*
 * Shows one long text in a tool window and lets the user edit it within a length limit. Fill sets
 * the caption, text and limit, Text and Modified give back the result, and formHide tells that the
 * window was hidden. A double click in the memo hides the window and so ends in the same signal.
 * filling_ keeps changes made by the code itself from being trimmed a second time.
 */
#include "view/Morvaneedit.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/ui/db_memo.h"
#include "platform/ui/qt_text.h"

namespace morvane {

TForm8::TForm8(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("Form8"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette white = Memo1->palette();
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Text, Qt::black);
    Memo1->setPalette(white);
    layout->addWidget(Memo1);
    resize(623, 479);
    Memo1->viewport()->installEventFilter(this);
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
        if (filling_) return;
        filling_ = true;
        TrimToStoredLength(*Memo1, maxLength_);
        filling_ = false;
    });
}

void TForm8::Fill(const std::string& caption, const std::string& text, int maxLength) {
    setWindowTitle(ToQString(caption));
    maxLength_ = maxLength;
    filling_ = true;
    Memo1->setPlainText(FromStoredLineBreaks(text));
    TrimToStoredLength(*Memo1, maxLength_);
    Memo1->document()->setModified(false);
    filling_ = false;
    // A visible window stays where it is. A hidden one is centred: at 623 x 479 its corner goes
    // 311 pixels left of and 239 above the middle of the free screen area.
    if (!isVisible()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
}

std::string TForm8::Text() const {
    return ToStoredLineBreaks(Memo1->document()->toRawText());
}

bool TForm8::Modified() const {
    return Memo1->document()->isModified();
}

void TForm8::Memo1DblClick() {
    hide();
}

void TForm8::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, as when the window is minimised, and does
    // not count as the end of the edit.
    if (!event->spontaneous()) emit formHide();
}

bool TForm8::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Memo1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        Memo1DblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace morvane
