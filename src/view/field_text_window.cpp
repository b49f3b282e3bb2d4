/*
 * Edits one field's long text in a window of its own, from a Fill to the next hide. Fill replaces
 * the text and clears the modified mark, the user's changes set it again, and the hidden signal
 * leads FieldEditorController to ask for Modified and Text. Line breaks are converted on the way
 * in and on the way back, and the length limit is applied both on filling and while typing.
 */
#include "view/field_text_window.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/ui/db_memo.h"
#include "platform/ui/qt_text.h"

namespace morvane {

FieldTextWindow::FieldTextWindow(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("Form8"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    textEditor = new QPlainTextEdit(this);
    textEditor->setObjectName(QStringLiteral("Memo1"));
    textEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette white = textEditor->palette();
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Text, Qt::black);
    textEditor->setPalette(white);
    layout->addWidget(textEditor);
    resize(623, 479);
    textEditor->viewport()->installEventFilter(this);
    connect(textEditor, &QPlainTextEdit::textChanged, this, [this] {
        // Trimming can change the text and so emit textChanged again; the flag keeps this handler
        // from calling itself.
        if (filling_) return;
        filling_ = true;
        TrimToStoredLength(*textEditor, maxLength_);
        filling_ = false;
    });
}

void FieldTextWindow::Fill(const std::string& caption, const std::string& text, int maxLength) {
    setWindowTitle(ToQString(caption));
    maxLength_ = maxLength;
    filling_ = true;
    textEditor->setPlainText(FromStoredLineBreaks(text));
    TrimToStoredLength(*textEditor, maxLength_);
    // Must come after the trimming, which can itself mark the document as modified; an untouched
    // text would then count as edited.
    textEditor->document()->setModified(false);
    filling_ = false;
    if (!isVisible()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
}

std::string FieldTextWindow::Text() const {
    // toRawText keeps non-breaking spaces, which toPlainText would turn into plain ones.
    return ToStoredLineBreaks(textEditor->document()->toRawText());
}

bool FieldTextWindow::Modified() const {
    return textEditor->document()->isModified();
}

void FieldTextWindow::FinishOnDoubleClick() {
    hide();
}

void FieldTextWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimising the window causes a spontaneous hide, which must not hand the text back yet.
    if (!event->spontaneous()) emit hidden();
}

bool FieldTextWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == textEditor->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        FinishOnDoubleClick();
        // Consumed, so the double click does not also select a word in the editor.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace morvane
