/*
 * Lets a line edit show and change one field of a dataset through a FieldLink. The link reads and
 * sets the text by the callbacks given in the constructor, and ApplyField fits read-only state,
 * length and alignment to the field whenever the binding changes. Escape and Return are taken for
 * cancelling and for reporting refused text before the line edit sees them.
 */
#include "platform/ui/db_edit.h"

#include <QKeyEvent>
#include <algorithm>

#include "platform/ui/qt_text.h"

namespace morvane {

DbEdit::DbEdit(QWidget* parent) : QLineEdit(parent) {
    FieldLink::View view;
    view.Text = [this] { return FromQString(text()); };
    view.Show = [this](const std::string& value) {
        setText(ToQString(value));
        // Long values are read from their start.
        setCursorPosition(0);
    };
    view.FieldChanged = [this] { ApplyField(); };
    link_ = new FieldLink(this, std::move(view));
    // textEdited fires for the user's changes but not for setText, so showing a record is not
    // written back.
    connect(this, &QLineEdit::textEdited, link_, [this] {
        link_->Typed();
        emit userEdited();
    });
    ApplyField();
}

DbEdit::DbEdit(DataSource& source, const std::string& fieldName, QWidget* parent) : DbEdit(parent) {
    // The name goes first, so that binding to the source finds the field at once.
    link_->SetFieldName(fieldName);
    link_->SetDataSource(&source);
}

void DbEdit::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    ApplyField();
}

void DbEdit::SetMaxLength(int maxLength) {
    maxLength_ = maxLength;
    ApplyField();
}

void DbEdit::ApplyField() {
    setReadOnly(readOnly_ || !link_->CanEdit());
    const int width = link_->FieldWidth();
    // The smaller limit wins: width 30 under the default 4000 gives 30. Width 0, for numbers or no
    // field, leaves the editor's own limit.
    setMaxLength(width > 0 ? std::min(maxLength_, width) : maxLength_);
    setAlignment((link_->IsNumberField() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

void DbEdit::keyPressEvent(QKeyEvent* event) {
    // Outside an edit Escape is passed on, so a dialog can still close with it.
    if (event->key() == Qt::Key_Escape && !readOnly_ && link_->Source() && link_->Source()->Editing()) {
        link_->Cancel();
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && link_->HasRefusedText()) {
        link_->Commit();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DbEdit::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    if (!event->isAutoRepeat()) emit keyUp(event->key(), event->modifiers());
}

}  // namespace morvane
