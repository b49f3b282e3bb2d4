/*
 * Lays out the main window's fields and grid from the parameter file's summary and keeps them in
 * step with the current record. SetUpRecordView runs once the data is open: it sets titles,
 * visibility, widths, the read-only state and colours, then announces the layout. From then on
 * signals drive the code: edits and deletions mark the session as modified, record moves update
 * the position box, and grid events refresh the picture counter or switch the grid between its two
 * widths. The label texts and editor hints also serve as memory, since later methods read from
 * them which fields are in use and which hold numbers.
 */
#include "view/record_view_controller.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

#include "base/file_path.h"
#include "base/texts.h"
#include "platform/ui/db_edit.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/db_memo.h"
#include "platform/ui/navigator_link.h"
#include "platform/ui/qt_text.h"
#include "storage/database_session.h"
#include "storage/parameter_file.h"

namespace morvane::view {
namespace {

// Both columns are counted from 0, so they stand for F22 and F23.
constexpr int kMemoColumn = 21;
constexpr int kPictureColumn = 22;

// Starts from the box's own palette, so that its other colours stay as they are.
void SetBoxColours(QLineEdit* box, const QColor& background, const QColor& text) {
    QPalette p = box->palette();
    p.setColor(QPalette::Base, background);
    p.setColor(QPalette::Text, text);
    box->setPalette(p);
}

}  // namespace

// The memo comes first when a field has one. The result is null for a field with neither, so
// callers ask only for the user fields.
QWidget* FieldControls::EditorWidget() const {
    if (Memo) return Memo;
    return Editor;
}

RecordViewController::RecordViewController(const RecordViewControls& controls,
                                           const MainWindowContext& context,
                                           storage::DatabaseSession& session)
    : QObject(&context.Window), controls_(controls), context_(context), session_(session) {
    // A field may have an editor, a memo or neither, so each pointer is tested before it is
    // connected.
    for (const FieldControls& field : controls_.Fields) {
        // A key that only moves (Tab, arrows) changes no value: only an edit marks.
        if (field.Editor)
            connect(field.Editor, &DbEdit::userEdited, this, &RecordViewController::EditorEdited);
        if (field.Memo) connect(field.Memo, &DbMemo::userEdited, this, &RecordViewController::EditorEdited);
    }
    connect(controls_.navigatorLink, &NavigatorLink::beforeAction, this,
            &RecordViewController::BeforeNavigation);
    connect(controls_.navigatorLink, &NavigatorLink::clicked, this, &RecordViewController::Navigated);
    connect(&context_.Source, &DataSource::dataChange, this, &RecordViewController::CurrentRecordChanged);
    connect(controls_.grid, &DbGrid::dblClick, this, &RecordViewController::GridDoubleClicked);
    connect(controls_.grid, &DbGrid::cellClick, this, &RecordViewController::GridCellClicked);
    connect(controls_.grid, &DbGrid::keyUp, this, &RecordViewController::GridKeyReleased);
    connect(controls_.columnWidthsButton, &QToolButton::clicked, this,
            &RecordViewController::ToggleColumnWidths);
}

// Needs the data set open and the language flag set, because the record count and the hints are
// taken from them.
void RecordViewController::SetUpRecordView(const storage::ParameterSummary& summary) {
    SessionState& state = context_.State;
    DbGrid& grid = *controls_.grid;
    DbGridModel& model = grid.Model();

    // The session has just ordered the records by F01;F02: ordering them again
    // here would sort every record a second time before the first paint.
    for (int i = 0; i < kUserFieldCount; ++i) {
        const FieldControls& row = Field(i);
        const std::string& label = summary.labels[static_cast<std::size_t>(i)];
        row.Label->setText(ToQString(label));
        model.SetColumnTitle(row.GridColumn, label);
        // The first two fields are shown even without a label; from the third on, an empty label
        // means the field is not in use. FieldShown repeats this rule from the label's text, so
        // the two must stay alike.
        const bool shown = i < 2 || !label.empty();
        ShowFieldControls(i, shown);
        if (!shown) continue;
        // A negative width in the file becomes 0. Hidden columns are skipped above and keep the
        // width they had.
        grid.SetColumnWidth(row.GridColumn, std::max(0, summary.widths[static_cast<std::size_t>(i)]));
    }
    // Set apart from the loop because the picture column is shown whatever its label says.
    model.SetColumnTitle(kPictureColumn, summary.labels[kPictureColumn]);
    grid.SetColumnVisible(kPictureColumn, true);
    grid.SetColumnWidth(kPictureColumn, std::max(0, summary.widths[kPictureColumn]));

    state.ReadOnlyMark = summary.readOnlyMark;
    const bool readOnly = state.ReadOnlyMark == 'P';
    // Goes through the whole list of fields and not just the user fields, so that no editor is
    // left writable when the mark is 'P'.
    for (const FieldControls& row : controls_.Fields) {
        if (row.Editor) row.Editor->SetReadOnly(readOnly);
        if (row.Memo) row.Memo->SetReadOnly(readOnly);
    }
    if (readOnly)
        controls_.navigator->ShowReadOnlySet();
    else
        controls_.navigator->ShowNormalSet();
    controls_.readOnlyLabel->setVisible(readOnly);

    state.SavePendingMark = summary.savePendingMark;

    const QString numberHint = ToQString(Text(TextId::NumberFieldHint, state.LanguageFlag));
    const QString textHint = ToQString(Text(TextId::TextFieldHint, state.LanguageFlag));
    // The hint does more than inform: ApplyLanguage later tells a number field from a text field
    // by it.
    for (int i = 0; i < kUserFieldCount; ++i) {
        const bool number = summary.types[static_cast<std::size_t>(i)] == storage::FieldType::Number;
        Field(i).EditorWidget()->setToolTip(number ? numberHint : textHint);
    }

    // Kept in the session state as well as shown, so that other code can use the count without
    // reading the box.
    state.RecordCount = context_.Data.RecordCount();
    ShowRecordCount(state.RecordCount);

    // Columns 0 and 1 are cyan, 2 to 20 white, 21 orange, and what follows is black with yellow
    // text.
    for (int c = 0; c < kFieldCount; ++c) {
        if (c < 2)
            model.SetColumnColors(c, kFieldCyan, Qt::black);
        else if (c < kMemoColumn)
            model.SetColumnColors(c, Qt::white, Qt::black);
        else if (c == kMemoColumn)
            model.SetColumnColors(c, kMemoOrange, Qt::black);
        else
            model.SetColumnColors(c, Qt::black, Qt::yellow);
    }
    // A database closed with the wide grid must not leave the next one in that state, so flag and
    // width are reset together.
    state.GridExtended = false;
    grid.resize(kGridNormalWidth, grid.height());
    controls_.columnWidthsButton->setEnabled(true);
    // Sent when titles, visibility and widths are final, so that listeners find the finished
    // layout.
    emit fieldsLaidOut();
    RefreshPictureCounter();
}

// Editor, pick list and grid column go together here, unlike in GridDoubleClicked, which leaves
// the columns alone. Not every field has a pick list.
void RecordViewController::ShowFieldControls(int field, bool shown) {
    const FieldControls& row = Field(field);
    row.EditorWidget()->setVisible(shown);
    if (row.PickList) row.PickList->setVisible(shown);
    controls_.grid->SetColumnVisible(row.GridColumn, shown);
}

// Edits, deletions and the picture list written back all pass through here, which leaves the
// session as the one keeper of the mark.
void RecordViewController::MarkModified() {
    session_.MarkModified();
}

// Emptying the labels also makes FieldShown false from the third field on, until the next
// SetUpRecordView.
void RecordViewController::ClearRecordView() {
    for (const FieldControls& row : controls_.Fields) {
        if (row.Label) row.Label->clear();
        if (row.Editor) row.Editor->clear();
        if (row.Memo) row.Memo->clear();
        controls_.grid->Model().SetColumnTitle(row.GridColumn, std::string());
    }
    controls_.grid->SetFixedColor(QColor());
    controls_.readOnlyLabel->hide();
    controls_.recordCountBox->clear();
    controls_.currentRecordBox->clear();
}

void RecordViewController::ShowNoDatabase() {
    controls_.columnWidthsButton->setEnabled(false);
    for (int i = 0; i < kUserFieldCount; ++i) Field(i).Label->clear();
    for (int c = 0; c < kFieldCount; ++c) controls_.grid->Model().SetColumnTitle(c, std::string());
    controls_.readOnlyLabel->hide();
}

// The wide grid depends on the window's width and has to be computed again after a resize; the
// normal width is fixed.
void RecordViewController::FitGridToWindow() {
    const int width =
        context_.State.GridExtended ? context_.Window.width() - kGridExtendedMargin : kGridNormalWidth;
    controls_.grid->resize(width, controls_.grid->height());
}

// With 'E', an editor whose hint equals the number hint for 'F' gets the number hint for 'E', and
// the rest get the text hint. The hints must therefore still be in the other language when this is
// called.
void RecordViewController::ApplyLanguage(char languageFlag) {
    // The editor hint is the view's record of the field type: keep the type, change the language.
    const char other = languageFlag == 'F' ? 'E' : 'F';
    const QString numberInOtherLanguage = ToQString(Text(TextId::NumberFieldHint, other));
    const QString numberHint = ToQString(Text(TextId::NumberFieldHint, languageFlag));
    const QString textHint = ToQString(Text(TextId::TextFieldHint, languageFlag));
    for (int i = 0; i < kUserFieldCount; ++i) {
        QWidget* editor = Field(i).EditorWidget();
        editor->setToolTip(editor->toolTip() == numberInOtherLanguage ? numberHint : textHint);
    }
}

void RecordViewController::ShowRecordCount(int count) {
    controls_.recordCountBox->setText(QString::number(count));
}

void RecordViewController::SetCounterFiltered(bool filtered) {
    if (filtered)
        SetBoxColours(controls_.recordCountBox, Qt::red, Qt::white);
    else
        SetBoxColours(controls_.recordCountBox, Qt::white, Qt::black);
}

void RecordViewController::SetGridFixedColour(bool ciphered) {
    controls_.grid->SetFixedColor(ciphered ? QColor(Qt::yellow) : QColor());
}

void RecordViewController::EnableSaveWidths(bool enabled) {
    controls_.columnWidthsButton->setEnabled(enabled);
}

void RecordViewController::EditorEdited() {
    const SessionState& state = context_.State;
    // Text that changes while a database is opening or closing, or under the read-only mark, is
    // not an edit to be saved.
    if (state.ReadOnlyMark == 'P' || !state.DatabaseOpen) return;
    MarkModified();
}

void RecordViewController::BeforeNavigation(NavigateButton button) {
    // Done before the action, so that the focus is already in the first field when the new record
    // appears.
    if (button == NavigateButton::Insert) Field(0).Editor->setFocus();
}

void RecordViewController::Navigated(NavigateButton button) {
    // Other buttons need no mark here, since typing into a record marks it through EditorEdited.
    if (button == NavigateButton::Delete) MarkModified();
}

// Runs on each data change of the source. Without an active one the box is emptied, so that no old
// position remains.
void RecordViewController::CurrentRecordChanged() {
    if (!context_.Source.Active()) {
        controls_.currentRecordBox->clear();
        return;
    }
    controls_.currentRecordBox->setText(QString::number(context_.Data.RecNo()));
}

// Asks the label and not the editor's visibility, because the wide grid hides editors of fields
// that are in use.
bool RecordViewController::FieldShown(int field) const {
    return field < 2 || !Field(field).Label->text().isEmpty();
}

std::vector<int> RecordViewController::ColumnFields() const {
    const QHeaderView* header = controls_.grid->horizontalHeader();
    const DbGridModel& model = controls_.grid->Model();
    std::vector<int> fields;
    // Goes by position on screen: if column 4 stands first, the result begins with the data index
    // of column 4's field. Hidden columns are included, as the header counts them too.
    for (int visual = 0; visual < header->count(); ++visual)
        // A column whose field the data file lacks reads as an empty value.
        fields.push_back(context_.Data.FieldIndex(model.ColumnField(header->logicalIndex(visual))));
    return fields;
}

void RecordViewController::GridDoubleClicked() {
    SessionState& state = context_.State;
    DbGrid& grid = *controls_.grid;
    if (!state.GridExtended) {
        grid.resize(context_.Window.width() - kGridExtendedMargin, grid.height());
        state.GridExtended = true;
        // Hides the editors of all user fields to make room; hiding one that is already hidden
        // does no harm.
        for (int i = 0; i < kUserFieldCount; ++i) {
            const FieldControls& row = Field(i);
            row.EditorWidget()->hide();
            if (row.PickList) row.PickList->hide();
        }
        emit gridExtendedChanged(true);
        return;
    }

    grid.resize(kGridNormalWidth, grid.height());
    state.GridExtended = false;
    for (int i = 0; i < kUserFieldCount; ++i) {
        // Without this test the way back would also show editors of fields the database does not
        // use.
        if (!FieldShown(i)) continue;
        const FieldControls& row = Field(i);
        row.EditorWidget()->show();
        if (row.PickList) row.PickList->show();
    }
    emit gridExtendedChanged(false);
}

void RecordViewController::GridCellClicked(int) {
    RefreshPictureCounter();
}

void RecordViewController::GridKeyReleased(int key, Qt::KeyboardModifiers) {
    // Qt's item views move on the key press, so by the release the current record is the new one
    // and its count is right.
    if (key == Qt::Key_Up || key == Qt::Key_Down) RefreshPictureCounter();
}

// Writes the grid's present column widths into the parameter file; nothing on screen changes. The
// file is opened for this alone and closed again before the result is reported.
void RecordViewController::ToggleColumnWidths() {
    const std::string& path = context_.State.ParameterFilePath;
    storage::BinaryFile file;
    if (file.Open(FsPath(path), storage::BinaryFile::Mode::ReadWrite) != storage::FileStatus::Ok) {
        context_.Dialogs.ShowMessage(
            FillInPath(Text(TextId::ColumnWidthsCannotOpen, context_.State.LanguageFlag), path));
        return;
    }
    storage::FileStatus status = storage::FileStatus::Ok;
    // Stops at the first width that cannot be written, leaving those before it in the file.
    for (int column = 0; column < kFieldCount && status == storage::FileStatus::Ok; ++column)
        status = storage::WriteWidth(file, column, controls_.grid->ColumnWidth(column));
    // Closing flushes: a write the disk refused shows only then.
    const storage::FileStatus closed = file.Close();
    // An earlier write error is kept; the result of closing counts only when the writes went well.
    if (status == storage::FileStatus::Ok) status = closed;
    if (status != storage::FileStatus::Ok) context_.Dialogs.ShowMessage(WriteErrorMessage(path, "30"));
}

void RecordViewController::RefreshPictureCounter() {
    // Empty until PictureController sets it, which happens after this object is built; calling an
    // empty function would throw.
    if (pictureCounter_) pictureCounter_();
}

}  // namespace morvane::view
