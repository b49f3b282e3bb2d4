/*
 * Opens the text of a double-clicked field in a FieldTextWindow and writes the edited text back
 * when that window hides. EditorDblClick notes the field's editor number in the shared
 * SessionState, the id of the record and the text shown; TextEditorHidden relies on these to
 * decide whether and where to write. WriteIntoRecord goes through the field's editor if the same
 * record is still current, and otherwise moves to the old record and back.
 */
#include "view/field_editor_controller.h"

#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <cstring>

#include "base/texts.h"
#include "platform/ui/db_edit.h"
#include "platform/ui/db_memo.h"
#include "platform/ui/qt_text.h"
#include "view/field_text_window.h"
#include "view/record_view_controller.h"

namespace morvane::view {
namespace {

constexpr int kMemoField = kUserFieldCount - 1;

}  // namespace

int EditorNumber(int field) {
    if (field == kMemoField) return 23;
    const char* name = kFieldRows.at(static_cast<std::size_t>(field)).Editor;  // "DBEdit12"
    // "DBEdit12" loses its 6 leading letters and atoi reads 12 from the rest.
    return std::atoi(name + std::strlen("DBEdit"));
}

FieldEditorController::FieldEditorController(const FieldEditorControls& controls,
                                             const MainWindowContext& context,
                                             RecordViewController& recordView)
    : QObject(&context.Window),
      controls_(controls),
      context_(context),
      recordView_(recordView),
      editor_(std::make_unique<FieldTextWindow>()) {
    for (QWidget* editor : controls_.Editors) {
        // A multi-line editor gets its mouse events on its viewport.
        if (auto* memo = qobject_cast<QPlainTextEdit*>(editor))
            memo->viewport()->installEventFilter(this);
        else
            editor->installEventFilter(this);
    }
    // Typing in the window changes nothing yet: the database is modified when
    // the text is written into the record.
    connect(editor_.get(), &FieldTextWindow::hidden, this, &FieldEditorController::TextEditorHidden);
}

FieldEditorController::~FieldEditorController() {
    // The window is destroyed after this body, and after recordId_ and shownText_, which
    // TextEditorHidden uses. Cutting the connection first keeps a late signal from reaching them.
    disconnect(editor_.get(), nullptr, this, nullptr);
}

bool FieldEditorController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int field = 0; field < kUserFieldCount; ++field) {
            QWidget* editor = controls_.Editors.at(static_cast<std::size_t>(field));
            const auto* memo = qobject_cast<QPlainTextEdit*>(editor);
            if (watched == editor || (memo && watched == memo->viewport())) {
                // The double click is only noticed here, not consumed: the editor still receives
                // it.
                EditorDblClick(field);
                break;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

int FieldEditorController::FieldOfEditorNumber(int number) const {
    for (int field = 0; field < kUserFieldCount; ++field)
        if (EditorNumber(field) == number) return field;
    // No editor has this number; TextEditorHidden then writes nothing.
    return -1;
}

void FieldEditorController::EditorDblClick(int field) {
    QWidget* editor = controls_.Editors.at(static_cast<std::size_t>(field));
    // The hint is the view's record of the field type.
    const bool text = editor->toolTip().left(4) == QStringLiteral("Text");
    SessionState& state = context_.State;
    if (!state.DatabaseOpen || !text) return;
    state.EditedFieldNumber = EditorNumber(field);

    dataset::Dataset& data = context_.Data;
    // Cleared first so that the id of an earlier record cannot linger. It stays empty for a record
    // being inserted, which WriteIntoRecord relies on. RecNo counts from 1 and RecordId from 0, so
    // RecNo 4 is row 3.
    recordId_.reset();
    if (data.Active() && data.State() != dataset::DatasetState::Insert && data.RecordCount() > 0)
        recordId_ = data.RecordId(data.RecNo() - 1);

    std::string value;
    if (auto* memo = qobject_cast<DbMemo*>(editor))
        value = memo->StoredText();
    else if (auto* line = qobject_cast<DbEdit*>(editor))
        value = FromQString(line->text());
    const QLabel* label = controls_.Labels.at(static_cast<std::size_t>(field));
    shownText_ = value;
    editor_->show();
    editor_->Fill(FromQString(label->text()), value, field == kMemoField ? 9000 : 4000);
    editor_->raise();
    editor_->activateWindow();
}

void FieldEditorController::TextEditorHidden() {
    const SessionState& state = context_.State;
    if (discard_ || state.ReadOnlyMark == 'P' || !editor_->Modified()) return;
    if (!state.DatabaseOpen) return;
    const int field = FieldOfEditorNumber(state.EditedFieldNumber);
    if (field < 0) return;
    const std::string text = editor_->Text();
    // Typed and typed back: the record keeps what it holds.
    if (text == shownText_) return;
    if (!WriteIntoRecord(field, text)) {
        context_.Dialogs.Message(MessageKind::Warning, Text(TextId::EditedRecordGone, state.LanguageFlag));
        return;
    }
    // Written once: hiding again does not write it a second time.
    editor_->textEditor->document()->setModified(false);
    recordView_.MarkModified();
    context_.Dialogs.ProcessEvents();
}

bool FieldEditorController::WriteIntoRecord(int field, const std::string& text) {
    dataset::Dataset& data = context_.Data;
    DataSource& source = context_.Source;
    if (!data.Active()) return false;
    const bool inserting = data.State() == dataset::DatasetState::Insert;
    // During an insert there is no id to compare, so an empty recordId_ stands for the new record.
    // A text taken from a stored record is then not the same and goes the longer way below.
    const bool same =
        inserting ? !recordId_
                  : (recordId_ && data.RecordCount() > 0 && data.RecordId(data.RecNo() - 1) == *recordId_);
    QWidget* editor = controls_.Editors.at(static_cast<std::size_t>(field));
    if (same) {
        // As typing would: through the editor, posted when the user moves on.
        if (auto* memo = qobject_cast<DbMemo*>(editor)) {
            memo->setPlainText(FromStoredLineBreaks(text));
        } else if (auto* line = qobject_cast<DbEdit*>(editor)) {
            line->setText(ToQString(text));
            // setText does not emit textEdited as typing does, so the link is told here.
            line->Link().Typed();
        }
        return true;
    }
    // A text begun on a record being inserted has no id to find it by; false makes
    // TextEditorHidden show its warning.
    if (!recordId_) return false;
    // The user moved on: the text goes into its own record, and the user stays where they are.
    auto rowOf = [&data](std::uint32_t id) {
        for (int row = 0; row < data.RecordCount(); ++row)
            if (data.RecordId(row) == id) return row;
        return -1;
    };
    // The current record is posted before it is left, and rows are looked up only afterwards,
    // since posting may shift them. With the text from id 17 and the user on id 40: find 17's row,
    // move there, write, post, then find 40's row anew and return.
    if (!source.Post()) return false;
    const int target = rowOf(*recordId_);
    if (target < 0) return false;
    const std::optional<std::uint32_t> here =
        data.RecordCount() > 0 ? std::optional<std::uint32_t>(data.RecordId(data.RecNo() - 1)) : std::nullopt;
    if (!source.MoveToRow(target)) return false;
    const int index = data.FieldIndex(kFieldRows.at(static_cast<std::size_t>(field)).Field);
    try {
        data.Edit();
        data.SetFieldText(index, text);
    } catch (const dataset::DatasetError&) {
        // Ends the edit begun above without keeping it; the caller learns of the failure from the
        // return value.
        data.Cancel();
        return false;
    }
    if (!source.Post()) return false;
    if (here) {
        const int back = rowOf(*here);
        if (back >= 0) source.MoveToRow(back);
    }
    return true;
}

void FieldEditorController::DatabaseClosed() {
    // hide() runs TextEditorHidden before it returns, so the flag is needed only around this call.
    // Left set, it would keep all later edits from being written.
    discard_ = true;
    editor_->hide();
    discard_ = false;
}

}  // namespace morvane::view
