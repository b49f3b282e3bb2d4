#include "view/record_view_controller.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

#include "base/dialog_service.h"
#include "base/file_path.h"
#include "base/text_codec.h"
#include "base/texts.h"
#include "platform/ui/navigator_link.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/radio_group.h"
#include "shell/Morvanefp.h"
#include "storage/parameter_file.h"

namespace morvane::view {
namespace {

const QColor kGridCyan(0xC3, 0xF4, 0xFD);
const QColor kMemoOrange(0xE6, 0x91, 0x52);
constexpr int kMemoColumn = 21;
constexpr int kPictureColumn = 22;

}  // namespace

RecordViewController::RecordViewController(TForm1& form) : QObject(&form), form_(form) {
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldRow& row = form_.FieldRowAt(i);
        if (row.Editor) connect(row.Editor, &DbEdit::keyUp, this, &RecordViewController::DBEdit_1_a_12_KeyUp);
        if (row.Memo) connect(row.Memo, &DbMemo::keyUp, this, &RecordViewController::DBEdit_1_a_12_KeyUp);
    }
    connect(form_.NavigatorLink1, &NavigatorLink::beforeAction, this,
            &RecordViewController::DBNavigator1BeforeAction);
    connect(form_.NavigatorLink1, &NavigatorLink::clicked, this, &RecordViewController::DBNavigator1Click);
    connect(form_.DataSource1, &DataSource::dataChange, this, &RecordViewController::DataSource1DataChange);
    connect(form_.DBGrid1, &DbGrid::dblClick, this, &RecordViewController::DBGrid1DblClick);
    connect(form_.DBGrid1, &DbGrid::cellClick, this, &RecordViewController::DBGrid1CellClick);
    connect(form_.DBGrid1, &DbGrid::keyUp, this, &RecordViewController::DBGrid1KeyUp);
    connect(form_.ToolButton19, &QToolButton::clicked, this, &RecordViewController::ToolButton19Click);
}

void RecordViewController::SetUpRecordView(const storage::ParameterSummary& summary) {
    SessionState& state = form_.State();
    DbGrid& grid = *form_.DBGrid1;
    DbGridModel& model = grid.Model();

    form_.ClientDataSet1.SetIndexFieldNames("F01;F02");
    form_.FieldRowAt(0).SortButton->setEnabled(false);
    form_.FieldRowAt(1).SortButton->setEnabled(true);

    for (int i = 0; i < kUserFieldCount; ++i) {
        const FieldRow& row = form_.FieldRowAt(i);
        const std::string& label = summary.labels[static_cast<std::size_t>(i)];
        row.Label->setText(ToQString(label));
        model.SetColumnTitle(row.GridColumn, label);
        const bool shown = i < 2 || !label.empty();
        ShowFieldControls(i, shown);
        if (!shown) continue;
        if (i >= 2) row.SortButton->setEnabled(true);
        grid.SetColumnWidth(row.GridColumn, std::max(0, summary.widths[static_cast<std::size_t>(i)]));
    }
    model.SetColumnTitle(kPictureColumn, summary.labels[kPictureColumn]);
    grid.SetColumnVisible(kPictureColumn, true);
    grid.SetColumnWidth(kPictureColumn, std::max(0, summary.widths[kPictureColumn]));

    state.ReadOnlyMark = summary.readOnlyMark;
    const bool readOnly = state.ReadOnlyMark == 'P';
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldRow& row = form_.FieldRowAt(i);
        if (row.Editor) row.Editor->SetReadOnly(readOnly);
        if (row.Memo) row.Memo->SetReadOnly(readOnly);
    }
    if (readOnly)
        form_.DBNavigator1->ShowReadOnlySet();
    else
        form_.DBNavigator1->ShowNormalSet();
    form_.Label14->setVisible(readOnly);

    state.SavePendingMark = summary.savePendingMark;
    form_.ToolButton11->setEnabled(state.SavePendingMark == 'S');

    const QString numberHint = ToQString(Text(TextId::NumberFieldHint, state.LanguageFlag));
    const QString textHint = ToQString(Text(TextId::TextFieldHint, state.LanguageFlag));
    for (int i = 0; i < kUserFieldCount; ++i) {
        const bool number = summary.types[static_cast<std::size_t>(i)] == storage::FieldType::Number;
        form_.FieldRowAt(i).EditorWidget()->setToolTip(number ? numberHint : textHint);
    }

    state.RecordCount = form_.ClientDataSet1.RecordCount();
    form_.Edit2->setText(QString::number(state.RecordCount));

    for (int c = 0; c < kFieldCount; ++c) {
        if (c < 2)
            model.SetColumnColors(c, kGridCyan, Qt::black);
        else if (c < kMemoColumn)
            model.SetColumnColors(c, Qt::white, Qt::black);
        else if (c == kMemoColumn)
            model.SetColumnColors(c, kMemoOrange, Qt::black);
        else
            model.SetColumnColors(c, Qt::black, Qt::yellow);
    }
    state.GridExtended = false;
    grid.resize(kGridNormalWidth, grid.height());
    form_.ToolButton19->setEnabled(true);

    form_.ToolButton10->setEnabled(!readOnly && !state.CipheredOpen);
    RefreshPictureCounter();
}

void RecordViewController::ShowFieldControls(int field, bool shown) {
    const FieldRow& row = form_.FieldRowAt(field);
    row.EditorWidget()->setVisible(shown);
    row.SortButton->setVisible(shown);
    if (row.PickList) row.PickList->setVisible(shown);
    // The filter boxes belong to the standard filter mode.
    row.FilterBox->setVisible(shown && form_.RadioGroup1->ItemIndex() == 0);
    form_.DBGrid1->SetColumnVisible(row.GridColumn, shown);
}

void RecordViewController::MarkModified() {
    form_.State().Modified = true;
    form_.ToolButton10->setEnabled(false);
    form_.ToolButton11->setEnabled(true);
}

void RecordViewController::ClearRecordView() {
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldRow& row = form_.FieldRowAt(i);
        if (row.Label) row.Label->clear();
        if (row.Editor) row.Editor->clear();
        if (row.Memo) row.Memo->clear();
        form_.GridModel->SetColumnTitle(row.GridColumn, std::string());
    }
    form_.DBGrid1->SetFixedColor(QColor());
}

void RecordViewController::DBEdit_1_a_12_KeyUp(int, Qt::KeyboardModifiers) {
    const SessionState& state = form_.State();
    if (state.ReadOnlyMark == 'P' || !state.DatabaseOpen) return;
    MarkModified();
}

void RecordViewController::DBNavigator1BeforeAction(NavigateButton button) {
    if (button == NavigateButton::Insert) form_.FieldRowAt(0).Editor->setFocus();
}

void RecordViewController::DBNavigator1Click(NavigateButton button) {
    if (button == NavigateButton::Delete) MarkModified();
}

void RecordViewController::DataSource1DataChange() {
    if (!form_.DataSource1->Active()) {
        form_.Edit22->clear();
        return;
    }
    form_.Edit22->setText(QString::number(form_.ClientDataSet1.RecNo()));
}

bool RecordViewController::FieldShown(int field) const {
    return field < 2 || !form_.FieldRowAt(field).Label->text().isEmpty();
}

void RecordViewController::DBGrid1DblClick() {
    SessionState& state = form_.State();
    DbGrid& grid = *form_.DBGrid1;
    QWidget* filterButtons[] = {form_.BitBtn19, form_.BitBtn21, form_.BitBtn17, form_.BitBtn23};
    if (!state.GridExtended) {
        grid.resize(form_.width() - TForm1::kGridExtendedMargin, grid.height());
        state.GridExtended = true;
        for (int i = 0; i < kUserFieldCount; ++i) {
            const FieldRow& row = form_.FieldRowAt(i);
            row.EditorWidget()->hide();
            row.SortButton->hide();
            if (row.PickList) row.PickList->hide();
            row.FilterBox->hide();
        }
        for (QWidget* button : filterButtons) button->hide();
        form_.Panel1->hide();
        return;
    }

    grid.resize(kGridNormalWidth, grid.height());
    state.GridExtended = false;
    const bool standardFilter = form_.RadioGroup1->ItemIndex() == 0;
    for (int i = 0; i < kUserFieldCount; ++i) {
        if (!FieldShown(i)) continue;
        const FieldRow& row = form_.FieldRowAt(i);
        row.EditorWidget()->show();
        row.SortButton->show();
        // The sort buttons of F01 and F02 keep their state: it marks the current order.
        if (i >= 2) row.SortButton->setEnabled(true);
        if (row.PickList) row.PickList->show();
        if (standardFilter) row.FilterBox->show();
    }
    form_.BitBtn19->setVisible(!state.FilterActive);
    form_.BitBtn21->setVisible(state.FilterActive);
    form_.BitBtn17->setVisible(!state.PicturesOnly);
    form_.BitBtn23->setVisible(state.PicturesOnly);
    form_.Panel1->show();
}

void RecordViewController::DBGrid1CellClick(int) {
    RefreshPictureCounter();
}

void RecordViewController::DBGrid1KeyUp(int key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Up || key == Qt::Key_Down) RefreshPictureCounter();
}

void RecordViewController::ToolButton19Click() {
    const std::string& path = form_.State().ParameterFilePath;
    storage::BinaryFile file;
    if (file.Open(ToFsPath(path), storage::BinaryFile::Mode::ReadWrite) != storage::FileStatus::Ok) {
        std::string message = Text(TextId::ColumnWidthsCannotOpen, form_.State().LanguageFlag);
        message.replace(message.find("%s"), 2, path);
        form_.Dialogs().ShowMessage(message);
        return;
    }
    for (int column = 0; column < kFieldCount; ++column)
        storage::WriteWidth(file, column, form_.DBGrid1->ColumnWidth(column));
    file.Close();
}

void RecordViewController::RefreshPictureCounter() {
    if (pictureCounter_) pictureCounter_();
}

}  // namespace morvane::view
