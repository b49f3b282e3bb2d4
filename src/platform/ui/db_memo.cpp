/*
 * Binds a plain-text editor to one field through a FieldLink, which is handed callbacks to read
 * the text, show a value and react to a field change. Line breaks become CR LF on the way out and
 * LF on the way in. A user's change passes through OnTextChanged, which trims the text to its byte
 * limit before telling the link. While loading_ is set, changes made by the code itself are not
 * taken for typing.
 */
#include "platform/ui/db_memo.h"

#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "platform/ui/qt_text.h"

namespace morvane {
namespace {

bool IsBreak(QChar c) {
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n' || c == u'\r';
}

}  // namespace

std::string ToStoredLineBreaks(const QString& shown) {
    QString text;
    text.reserve(shown.size() + shown.size() / 16);
    for (QChar c : shown) {
        if (IsBreak(c))
            text += QStringLiteral("\r\n");
        else
            text += c;
    }
    return FromQString(text);
}

QString FromStoredLineBreaks(const std::string& stored) {
    QString text = ToQString(stored);
    // CR LF pairs go first: replacing single CRs first would turn one stored break into two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

DbMemo::DbMemo(QWidget* parent) : QPlainTextEdit(parent) {
    FieldLink::View view;
    view.Text = [this] { return StoredText(); };
    view.Show = [this](const std::string& value) {
        loading_ = true;
        setPlainText(FromStoredLineBreaks(value));
        loading_ = false;
    };
    view.FieldChanged = [this] { ApplyField(); };
    link_ = new FieldLink(this, std::move(view));
    connect(this, &QPlainTextEdit::textChanged, this, &DbMemo::OnTextChanged);
    ApplyField();
}

DbMemo::DbMemo(DataSource& source, const std::string& fieldName, QWidget* parent) : DbMemo(parent) {
    link_->SetFieldName(fieldName);
    link_->SetDataSource(&source);
}

// The raw text keeps no-break spaces, which toPlainText() turns into spaces.
std::string DbMemo::StoredText() const {
    return ToStoredLineBreaks(document()->toRawText());
}

void DbMemo::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    ApplyField();
}

void DbMemo::SetMaxLength(int maxLength) {
    maxLength_ = maxLength;
    ApplyField();
}

// The memo's own limit: the data template declares F22 4000 wide, yet the
// memo takes 9000 characters, which the data file keeps whole.
int DbMemo::EffectiveMaxLength() const {
    return maxLength_;
}

void DbMemo::ApplyField() {
    // readOnly_ is kept apart from what the link allows, so a field change cannot lose the
    // caller's choice.
    setReadOnly(readOnly_ || !link_->CanEdit());
}

void DbMemo::OnTextChanged() {
    // setPlainText and the trim's removals emit textChanged at once; without this return, showing
    // a record would count as an edit and a trim would start another.
    if (loading_) return;
    TrimToMaxLength();
    link_->Typed();
    emit userEdited();
}

void DbMemo::TrimToMaxLength() {
    loading_ = true;
    TrimToStoredLength(*this, EffectiveMaxLength());
    loading_ = false;
}

void TrimToStoredLength(QPlainTextEdit& edit, int maxLength) {
    QTextDocument* document = edit.document();
    const QString raw = document->toRawText();
    // Signed, so text under the limit gives a negative excess. With limit 10, nine letters and a
    // break store 11 bytes: the excess is 1, taking the break removes 2, and 9 stay.
    long excess = static_cast<long>(ToStoredLineBreaks(raw).size()) - maxLength;
    if (excess <= 0) return;
    QTextCursor cursor = edit.textCursor();
    const int end = cursor.position();
    int start = end;
    while (excess > 0 && start > 0) {
        const QChar c = raw.at(start - 1);
        // Takes both halves of a surrogate pair, so no lone half stays in the text.
        if (c.isLowSurrogate() && start > 1 && raw.at(start - 2).isHighSurrogate()) --start;
        excess -= IsBreak(c) ? 2 : 1;
        --start;
    }
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    if (excess > 0) {
        // Text was set around the cursor: cut the end instead.
        cursor.movePosition(QTextCursor::End);
        while (excess > 0 && !document->isEmpty()) {
            cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
            excess -= IsBreak(cursor.selectedText().at(0)) ? 2 : 1;
            cursor.removeSelectedText();
        }
    }
    edit.setTextCursor(cursor);
}

void DbMemo::keyPressEvent(QKeyEvent* event) {
    // Escape cancels only while the source is editing and the memo is not read-only; otherwise the
    // base class gets the key.
    if (event->key() == Qt::Key_Escape && !readOnly_ && link_->Source() && link_->Source()->Editing()) {
        link_->Cancel();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void DbMemo::keyReleaseEvent(QKeyEvent* event) {
    QPlainTextEdit::keyReleaseEvent(event);
    if (!event->isAutoRepeat()) emit keyUp(event->key(), event->modifiers());
}

}  // namespace morvane
