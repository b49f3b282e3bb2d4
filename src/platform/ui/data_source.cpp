/*
 * Connects one dataset with the editors that show its fields. DataSource passes the dataset's
 * notifications on as signals while it is enabled, and it checks its registered FieldLinks for
 * refused text before it moves or posts. A FieldLink goes the other way too: Typed writes the
 * editor's text into the edit buffer, and Reload shows the dataset's value again. Text the field
 * refuses stays on screen under a flag that blocks moves until it is corrected or cancelled. Rows
 * are counted from 0 here but RecNo from 1, hence the additions and subtractions of one.
 */
#include "platform/ui/data_source.h"

#include <QWidget>
#include <algorithm>

#include "base/dialog_service.h"
#include "base/text_codec.h"
#include "base/texts.h"

namespace morvane {

using dataset::DatasetState;

std::string NotANumberMessage(const std::string& typed, char languageFlag) {
    return FillIn(Text(TextId::NotANumericalValue, languageFlag), typed);
}

std::string DeleteRecordQuestion(char languageFlag) {
    return Text(TextId::DeleteRecordQuestion, languageFlag);
}

// ---- DataSource ----

DataSource::DataSource(dataset::Dataset& dataset, DialogService& dialogs, QObject* parent)
    : QObject(parent), dataset_(dataset), dialogs_(dialogs) {
    dataset_.AddObserver(this);
}

DataSource::~DataSource() {
    dataset_.RemoveObserver(this);
    // An editor may outlive the source. Clearing its pointer keeps its destructor from calling
    // Unregister on a source that is gone.
    for (FieldLink* link : links_) link->source_ = nullptr;
}

void DataSource::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Active() has just changed for every control, so all of them bind and read again; a disabled
    // source makes them show nothing.
    emit stateChanged();
    emit recordSetChanged();
    emit currentChanged();
    emit dataChange();
}

bool DataSource::Editing() const {
    return Active() && (dataset_.State() == DatasetState::Edit || dataset_.State() == DatasetState::Insert);
}

void DataSource::Register(FieldLink* link) {
    if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void DataSource::Unregister(FieldLink* link) {
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

bool DataSource::CheckEdits() {
    if (!Editing()) return true;
    for (FieldLink* link : links_)
        if (link->HasRefusedText()) return link->Commit();
    return true;
}

bool DataSource::HasRefusedText() const {
    return Editing() &&
           std::any_of(links_.begin(), links_.end(), [](FieldLink* l) { return l->HasRefusedText(); });
}

bool DataSource::Guarded(const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const dataset::DatasetError& e) {
        dialogs_.Message(MessageKind::Error, e.what(), MessageButtons::Ok);
        return false;
    }
}

bool DataSource::MoveToRow(int row) {
    if (!Active() || !CheckEdits()) return false;
    return Guarded([&] {
        // A row outside the set or already current is nothing to do: the result is true and a
        // pending edit stays pending.
        if (row < 0 || row >= dataset_.RecordCount() || row == dataset_.RecNo() - 1) return;
        if (Editing()) {
            // The id is taken before the post, because afterwards the same row number may belong
            // to another record.
            const std::uint32_t id = dataset_.RecordId(row);
            // An unmodified buffer is dropped rather than stored, so leaving an untouched new
            // record does not save it.
            if (dataset_.Modified())
                dataset_.Post();
            else
                dataset_.Cancel();
            // Posting or dropping one record shifts the others by at most one row.
            const int count = dataset_.RecordCount();
            int found = -1;
            // Nearby rows are tried first to spare a search of the whole set. If dropping a new
            // record above row 5 moves the wanted one up, it is found at 4 on the second try.
            for (int candidate : {row, row - 1, row + 1})
                if (candidate >= 0 && candidate < count && dataset_.RecordId(candidate) == id) {
                    found = candidate;
                    break;
                }
            for (int r = 0; found < 0 && r < count; ++r)
                if (dataset_.RecordId(r) == id) found = r;
            if (found < 0) return;  // the record left the set (filter)
            row = found;
        }
        dataset_.SetRecNo(row + 1);
    });
}

bool DataSource::First() {
    return Active() && CheckEdits() && Guarded([&] { dataset_.First(); });
}
bool DataSource::Prior() {
    return Active() && CheckEdits() && Guarded([&] { dataset_.Prior(); });
}
bool DataSource::Next() {
    return Active() && CheckEdits() && Guarded([&] { dataset_.Next(); });
}
bool DataSource::Last() {
    return Active() && CheckEdits() && Guarded([&] { dataset_.Last(); });
}

bool DataSource::Post() {
    if (!Editing()) return true;
    return CheckEdits() && Guarded([&] { dataset_.Post(); });
}

void DataSource::Cancel() {
    // The flags go first, since Reload keeps refused text while the record is being edited and the
    // cancel itself may set off reloads.
    for (FieldLink* link : links_) link->refused_ = false;
    if (Editing()) dataset_.Cancel();
    // Refused text never reached the buffer, so each editor is told to show the dataset's value
    // again.
    for (FieldLink* link : links_) link->Reload();
}

bool DataSource::Refresh() {
    if (!Active() || !Post()) return false;
    emit recordSetChanged();
    emit currentChanged();
    emit dataChange();
    return true;
}

void DataSource::RecordSetChanged() {
    if (enabled_) emit recordSetChanged();
}

void DataSource::CurrentChanged() {
    if (!enabled_) return;
    emit currentChanged();
    emit dataChange();
}

void DataSource::RecordDataChanged(int row) {
    if (!enabled_) return;
    emit rowDataChanged(row);
    if (row == dataset_.RecNo() - 1) emit dataChange();
}

void DataSource::StateChanged() {
    if (enabled_) emit stateChanged();
}

// ---- FieldLink ----

FieldLink::FieldLink(QWidget* editor, View view) : QObject(editor), editor_(editor), view_(std::move(view)) {}

FieldLink::~FieldLink() {
    if (source_) source_->Unregister(this);
}

void FieldLink::SetDataSource(DataSource* source) {
    if (source == source_) return;
    // Old connections go first; otherwise the editor would still react to the source it has left.
    for (const auto& c : connections_) disconnect(c);
    connections_.clear();
    if (source_) source_->Unregister(this);
    source_ = source;
    refused_ = false;
    if (source_) {
        source_->Register(this);
        // The field index is looked up again each time, as it may have changed or vanished when
        // the dataset was reopened.
        auto full = [this] {
            Bind();
            Reload();
        };
        connections_.push_back(connect(source_, &DataSource::recordSetChanged, this, full));
        connections_.push_back(connect(source_, &DataSource::stateChanged, this, full));
        connections_.push_back(connect(source_, &DataSource::currentChanged, this, full));
        connections_.push_back(connect(source_, &DataSource::rowDataChanged, this,
                                       [this](int row) { ReloadIfFieldChanged(row); }));
    }
    Bind();
    Reload();
}

void FieldLink::SetFieldName(const std::string& name) {
    fieldName_ = name;
    refused_ = false;
    Bind();
    Reload();
}

void FieldLink::Bind() {
    const int before = field_;
    field_ =
        source_ && source_->Active() && !fieldName_.empty() ? source_->Dataset().FieldIndex(fieldName_) : -1;
    // Refused text belonged to the field bound before and must not block moves for the new one.
    if (field_ != before) refused_ = false;
    // Called even when the index is the same, because whether the field can be edited may have
    // changed.
    if (view_.FieldChanged) view_.FieldChanged();
}

bool FieldLink::IsNumberField() const {
    return field_ >= 0 && source_->Dataset().Field(field_).kind == dataset::FieldKind::Number;
}

int FieldLink::FieldWidth() const {
    if (field_ < 0 || IsNumberField()) return 0;
    return source_->Dataset().Field(field_).width;
}

void FieldLink::Typed() {
    if (!CanEdit() || writing_) return;
    dataset::Dataset& ds = source_->Dataset();
    const std::string text = view_.Text();
    // Edit and SetFieldText notify the controls, this one included. The flag makes its own reloads
    // return at once, so the text is not replaced while the user types.
    writing_ = true;
    try {
        if (ds.State() == DatasetState::Browse) ds.Edit();
        ds.SetFieldText(field_, text);
        refused_ = false;
        // Keeps the dataset's form of the value, not the typed one. ReloadIfFieldChanged compares
        // with it and leaves the typed text alone while the stored value stays the same.
        shown_ = std::string(ds.FieldText(field_));
    } catch (const dataset::FieldValueError&) {
        refused_ = true;
    } catch (const dataset::DatasetError& e) {
        // Must be cleared before Reload, which does nothing while it is set.
        writing_ = false;
        source_->Dialogs().Message(MessageKind::Error, e.what(), MessageButtons::Ok);
        Reload();
        return;
    }
    writing_ = false;
}

bool FieldLink::Commit() {
    if (!refused_ || !CanEdit()) return true;
    // The message box can lead back here while it is open, for example through a focus change. The
    // answer is still false, but no second box appears.
    if (reporting_) return false;
    reporting_ = true;
    source_->Dialogs().Message(MessageKind::Error, NotANumberMessage(view_.Text(), source_->LanguageFlag()),
                               MessageButtons::Ok);
    reporting_ = false;
    editor_->setFocus(Qt::OtherFocusReason);
    return false;
}

void FieldLink::Cancel() {
    // During an edit the whole record is cancelled, and the source resets every editor, this one
    // included.
    if (source_ && source_->Editing()) {
        source_->Cancel();
        return;
    }
    refused_ = false;
    Reload();
}

void FieldLink::Reload() {
    if (writing_) return;
    const bool editing = source_ && source_->Editing();
    // Refused text survives reloads only while the record is being edited; after that the flag is
    // cleared and the stored value is shown.
    if (refused_ && editing) return;
    refused_ = false;
    std::string value = CanEdit() ? std::string(source_->Dataset().FieldText(field_)) : std::string();
    shown_ = value;
    // Showing an equal value again would needlessly move the cursor.
    if (view_.Text() != value) view_.Show(value);
}

void FieldLink::ReloadIfFieldChanged(int row) {
    if (writing_ || !CanEdit() || row != source_->Dataset().RecNo() - 1) return;
    if (refused_ && source_->Editing()) return;
    std::string value(source_->Dataset().FieldText(field_));
    if (value == shown_) return;
    shown_ = value;
    view_.Show(value);
}

}  // namespace morvane
