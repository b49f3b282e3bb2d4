/*
 * Holds the records in a store addressed by id and shows them as rows through two lists of ids:
 * order_, sorted on the index keys, and view_, the part of it that passes the filter while
 * filtering is on. Opened resets cursor and buffer after a load and has both lists built. Edit and
 * StartInsert fill a buffer apart from the store, SetFieldText changes it, and Post stores it and
 * moves the id to its sorted place. Cursor moves, saves, searches and changes of order or filter
 * first end a pending edit through CheckBrowseMode, because an insert keeps a placeholder id in
 * the lists.
 */
#include "platform/dataset/dataset.h"

#include <algorithm>
#include <optional>

#include "platform/dataset/ansi_fold.h"
#include "platform/dataset/datapacket_reader.h"
#include "platform/dataset/datapacket_writer.h"
#include "platform/dataset/number_text.h"
#include "platform/dataset/ordering.h"

namespace morvane::dataset {
namespace {

// Dropped record versions are given back once they are both large and the
// greater part of what is held.
constexpr std::size_t kCompactGarbageBytes = std::size_t{64} << 20;

bool SameNameIgnoreCase(std::string_view a, std::string_view b) {
    return EqualsIgnoreCase(a, b);
}

// How many records ahead of a pass over the store their first bytes are asked for.
constexpr std::uint32_t kPrefetchDistance = 16;

// The header and the first values of a record, what most filters read.
inline void PrefetchRecordStart(const RecordStore& store, std::uint32_t id) {
#if defined(__GNUC__)
    const char* data = store.Record(id).Data();
    // A prefetch is a mere hint to the processor. The second one reaches 64 bytes further, a usual
    // cache line, so that the first values are on their way as well as the header.
    if (data) {
        __builtin_prefetch(data);
        __builtin_prefetch(data + 64);
    }
#else
    (void)store;
    (void)id;
#endif
}

}  // namespace

Dataset::Dataset() = default;
Dataset::~Dataset() = default;

int Dataset::FieldIndex(std::string_view name) const {
    const auto& fields = store_.Fields();
    // Fields are compared in their declared order, so the first of two names that differ only in
    // case is the one found.
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (SameNameIgnoreCase(fields[i].name, name)) return static_cast<int>(i);
    return -1;
}

void Dataset::RequireActive() const {
    if (state_ == DatasetState::Inactive)
        throw DatasetError("Cannot perform this operation on a closed dataset");
}

void Dataset::LoadFromFile(const std::string& path) {
    // Read into a local store, so that a read that throws leaves the open records, the cursor and
    // the last report untouched. On success any typed values not yet posted go together with the
    // old records.
    RecordStore loaded;
    LoadReport report;
    ReadDatapacketFile(path, loaded, &report);
    store_ = std::move(loaded);
    loadReport_ = std::move(report);
    Opened();
}

void Dataset::LoadFromBytes(std::string_view bytes) {
    RecordStore loaded;
    LoadReport report;
    ReadDatapacket(bytes, loaded, &report);
    store_ = std::move(loaded);
    loadReport_ = std::move(report);
    Opened();
}

void Dataset::CreateDataset(std::vector<FieldDef> fields) {
    // Checked before anything is replaced, so a refused call keeps the dataset that was open.
    if (fields.empty()) throw DatasetError("A dataset needs at least one field");
    RecordStore created;
    created.Reset(std::move(fields));
    store_ = std::move(created);
    loadReport_ = {};
    Opened();
}

// Common end of every open: index and filter settings carry over when the new
// fields allow it, as the component's properties do.
void Dataset::Opened() {
    // Set before SetIndexFieldNames runs below: that method stops early on an inactive dataset,
    // and in Browse its CheckBrowseMode cannot post the buffer of the former records into the new
    // store.
    state_ = DatasetState::Browse;
    order_.clear();
    // Forces a sort even when the keys are the same as before, since the ids now belong to other
    // records.
    orderBuilt_ = false;
    view_.clear();
    row_ = -1;
    bufferModified_ = false;
    // A header of zero bytes serves as the record without values that StartInsert loads and Record
    // returns for the row being inserted.
    emptyRecord_.assign(store_.Layout().HeaderSize(), 0);
    bufferText_.assign(store_.Fields().size(), {});
    bufferNumber_.assign(store_.Fields().size(), 0.0);
    indexFields_.clear();
    std::string names = indexFieldNames_;
    indexFieldNames_.clear();
    // A key that the new fields lack throws before names or order are changed. The records then
    // open in storage order, and the former names are forgotten.
    try {
        SetIndexFieldNames(names);
    } catch (const DatasetError&) {
        SetIndexFieldNames("");
    }
    SetRow(RecordCount() ? 0 : -1);
    // Set after SetRow, which clears both flags as soon as there are records.
    bof_ = true;
    Notify([](DatasetObserver& o) { o.StateChanged(); });
    Notify([](DatasetObserver& o) { o.RecordSetChanged(); });
    Notify([](DatasetObserver& o) { o.CurrentChanged(); });
}

void Dataset::SaveToFile(const std::string& path, const AtomicFileOptions& options) {
    RequireActive();
    CheckBrowseMode();
    WriteDatapacketFile(path, store_, options);
}

void Dataset::SaveTo(const std::function<void(std::string_view)>& sink) {
    RequireActive();
    CheckBrowseMode();
    WriteDatapacket(store_, sink);
}

// Typed values not yet posted are dropped, not stored. Index names, filter functions and the
// filtered switch stay as they are and apply to the next open.
void Dataset::Close() {
    if (state_ == DatasetState::Inactive) return;
    state_ = DatasetState::Inactive;
    store_.Reset({});
    order_ = {};
    orderBuilt_ = false;
    view_ = {};
    bufferText_.clear();
    bufferNumber_.clear();
    bufferModified_ = false;
    row_ = -1;
    bof_ = eof_ = true;
    Notify([](DatasetObserver& o) { o.StateChanged(); });
    Notify([](DatasetObserver& o) { o.RecordSetChanged(); });
    Notify([](DatasetObserver& o) { o.CurrentChanged(); });
}

// ---- cursor ----

void Dataset::SetRow(int row) {
    row_ = row;
    // Both flags are true on an empty set and false otherwise, so a caller that wants one of them
    // set does so after this call.
    bof_ = eof_ = RecordCount() == 0;
}

void Dataset::First() {
    CheckBrowseMode();
    // Taken after CheckBrowseMode, whose Post or Cancel may have moved the row and told the
    // observers already.
    int before = row_;
    SetRow(RecordCount() ? 0 : -1);
    bof_ = true;
    if (row_ != before) Notify([](DatasetObserver& o) { o.CurrentChanged(); });
}

void Dataset::Last() {
    CheckBrowseMode();
    int before = row_;
    // On an empty set this gives -1, the value for no current row.
    SetRow(RecordCount() - 1);
    eof_ = true;
    if (row_ != before) Notify([](DatasetObserver& o) { o.CurrentChanged(); });
}

void Dataset::Next() {
    MoveBy(1);
}
void Dataset::Prior() {
    MoveBy(-1);
}

int Dataset::MoveBy(int distance) {
    CheckBrowseMode();
    int count = RecordCount();
    if (count == 0) {
        bof_ = eof_ = true;
        return 0;
    }
    // The target is held inside the set and the distance really covered is returned. From row 8 of
    // 10 rows, a distance of 5 gives target 9 and moved 1.
    int target = std::clamp(row_ + distance, 0, count - 1);
    int moved = target - row_;
    row_ = target;
    bof_ = distance < 0 && moved != distance;
    // The flag tells that the move was cut short, not that the last row was reached: stepping from
    // row 8 to 9 of 10 leaves eof_ false, and the next step, which moves 0, sets it.
    eof_ = distance > 0 && moved != distance;
    if (moved) Notify([](DatasetObserver& o) { o.CurrentChanged(); });
    return moved;
}

void Dataset::SetRecNo(int recNo) {
    CheckBrowseMode();
    int before = row_;
    // Numbers outside 1 to RecordCount() are drawn to the nearest end, so 0 selects the first
    // record.
    SetRow(RecordCount() ? std::clamp(recNo, 1, RecordCount()) - 1 : -1);
    if (row_ != before) Notify([](DatasetObserver& o) { o.CurrentChanged(); });
}

// ---- values ----

std::string_view Dataset::DisplayText(int row, int field) const {
    if (row < 0 || row >= RecordCount() || field < 0 || field >= FieldCount()) return {};
    // While inserting, the id of this row is the placeholder kPendingRow, which the store does not
    // know, so the buffer has to answer before the lookup below.
    if (row == row_ && (state_ == DatasetState::Edit || state_ == DatasetState::Insert))
        return bufferText_[static_cast<std::size_t>(field)];
    return store_.Record(Rows()[static_cast<std::size_t>(row)]).Text(field);
}

double Dataset::AsNumber(int field) const {
    // Null, no current row and an unknown field all read as 0; so does a text that is not a number
    // further down. Callers that must tell these apart ask IsNull first.
    if (row_ < 0 || field < 0 || field >= FieldCount() || IsNull(field)) return 0;
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) {
        if (Field(field).kind == FieldKind::Number) return bufferNumber_[static_cast<std::size_t>(field)];
        return ParseNumber(FieldText(field)).value_or(0);
    }
    StoredRecord r = Record(row_);
    if (Field(field).kind == FieldKind::Number) return r.Number(field);
    return ParseNumber(r.Text(field)).value_or(0);
}

// Reads what is stored, so the row being edited gives its values from before the typing, unlike
// DisplayText.
StoredRecord Dataset::Record(int row) const {
    if (row < 0 || row >= RecordCount()) throw DatasetError("Record number out of range");
    std::uint32_t id = Rows()[static_cast<std::size_t>(row)];
    if (id == kPendingRow) return StoredRecord(&store_.Layout(), emptyRecord_.data());
    return store_.Record(id);
}

// ---- editing ----

void Dataset::LoadBuffer(const StoredRecord& record) {
    for (int f = 0; f < FieldCount(); ++f) {
        bufferText_[static_cast<std::size_t>(f)].assign(record.Text(f));
        bufferNumber_[static_cast<std::size_t>(f)] = record.Number(f);
    }
    // SetFieldText is what sets this again, and CheckBrowseMode uses it to tell a typed record
    // from an untouched one.
    bufferModified_ = false;
}

void Dataset::Edit() {
    RequireActive();
    if (state_ != DatasetState::Browse) return;
    // An empty set has no record to edit, so the call starts a new one instead.
    if (RecordCount() == 0) return Insert();
    editId_ = Rows()[static_cast<std::size_t>(row_)];
    LoadBuffer(store_.Record(editId_));
    state_ = DatasetState::Edit;
    Notify([](DatasetObserver& o) { o.StateChanged(); });
}

void Dataset::StartInsert(int row) {
    LoadBuffer(StoredRecord(&store_.Layout(), emptyRecord_.data()));
    auto& rows = Rows();
    // The placeholder goes into the list that Rows() selects at this moment and counts as a row
    // until Post or Cancel takes it out. It has no stored record, so nothing may look it up or
    // sort on it meanwhile.
    rows.insert(rows.begin() + row, kPendingRow);
    SetRow(row);
    state_ = DatasetState::Insert;
    Notify([](DatasetObserver& o) { o.StateChanged(); });
    Notify([](DatasetObserver& o) { o.RecordSetChanged(); });
    Notify([](DatasetObserver& o) { o.CurrentChanged(); });
}

void Dataset::Insert() {
    RequireActive();
    CheckBrowseMode();
    // The new row goes before the current one; max turns the -1 of an empty set into position 0.
    StartInsert(std::max(row_, 0));
}

void Dataset::Append() {
    RequireActive();
    CheckBrowseMode();
    StartInsert(RecordCount());
}

void Dataset::SetFieldText(int field, std::string_view text) {
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
        throw DatasetError("Dataset not in edit or insert mode");
    if (field < 0 || field >= FieldCount()) throw DatasetError("No such field");
    const FieldDef& def = Field(field);
    auto& slot = bufferText_[static_cast<std::size_t>(field)];
    if (def.kind == FieldKind::Number) {
        bool isNull = false;
        auto v = ParseTypedNumber(text, &isNull);
        // Thrown before slot or number is changed, so the buffer keeps its former value.
        if (!v && !isNull)
            throw FieldValueError("'" + std::string(text) + "' is not a valid floating point value");
        // The text is kept in the form FormatNumber gives it rather than as typed. Null is an
        // empty text with the number 0, and IsNull goes by the text.
        slot = isNull ? std::string() : FormatNumber(*v);
        bufferNumber_[static_cast<std::size_t>(field)] = v.value_or(0);
    } else {
        // The editors keep their own limits; the declared width is no limit of the record.
        slot.assign(text.substr(0, std::min(text.size(), kMaxFieldBytes)));
    }
    bufferModified_ = true;
    int row = row_;
    Notify([row](DatasetObserver& o) { o.RecordDataChanged(row); });
}

// Binary search on (keys, id), the order the lists are sorted in. The record must already be
// stored, and rows must hold neither it nor a placeholder. With equal keys the id decides: 5 goes
// between 3 and 9.
std::size_t Dataset::Position(const std::vector<std::uint32_t>& rows, std::uint32_t id) const {
    StoredRecord record = store_.Record(id);
    auto it = std::lower_bound(rows.begin(), rows.end(), id, [&](std::uint32_t other, std::uint32_t) {
        int c = CompareOnKeys(store_, indexFields_, store_.Record(other), record);
        return c < 0 || (c == 0 && other < id);
    });
    return static_cast<std::size_t>(it - rows.begin());
}

void Dataset::Post() {
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert) return;
    // Built before any list is changed, so an exception here would leave the dataset in its edit
    // state with the rows intact.
    const char* data = store_.Build(bufferText_, bufferNumber_);
    auto& rows = Rows();
    // Takes out the placeholder of an insert or the old position of an edited record. It must go
    // before Position searches, as the changed keys could leave the list unsorted at that point.
    rows.erase(rows.begin() + row_);
    std::uint32_t id;
    if (state_ == DatasetState::Edit) {
        id = editId_;
        store_.Replace(id, data);
        // While filtered, the erase above worked on view_, so the id is still at its old place in
        // order_.
        if (filtered_) order_.erase(std::find(order_.begin(), order_.end(), id));
    } else {
        id = store_.Add(data);
    }
    order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(Position(order_, id)), id);
    int formerRow = row_;
    bool inSet = true;
    if (filtered_) {
        // Tested on the stored record, after Replace or Add, so the filter sees the new values. A
        // record that fails stays in order_ and is left out of view_.
        inSet = Passes(store_.Record(id));
        if (inSet) view_.insert(view_.begin() + static_cast<std::ptrdiff_t>(Position(view_, id)), id);
    }
    if (inSet) {
        const auto& set = Rows();
        SetRow(static_cast<int>(std::find(set.begin(), set.end(), id) - set.begin()));
    } else {
        // The row that followed moves up to the former position; min covers the case where the
        // last row left the set.
        SetRow(RecordCount() ? std::min(formerRow, RecordCount() - 1) : -1);
    }
    state_ = DatasetState::Browse;
    bufferModified_ = false;
    // Both conditions must hold. With 100 MiB dropped, a store of 150 MiB is compacted (200 > 150)
    // and one of 300 MiB is not. It runs before the observers are told, so what they read then is
    // not moved by it.
    if (store_.GarbageBytes() > kCompactGarbageBytes && 2 * store_.GarbageBytes() > store_.MemoryBytes())
        store_.Compact();
    Notify([](DatasetObserver& o) { o.StateChanged(); });
    Notify([](DatasetObserver& o) { o.RecordSetChanged(); });
    Notify([](DatasetObserver& o) { o.CurrentChanged(); });
}

void Dataset::Cancel() {
    if (state_ == DatasetState::Edit) {
        // The store was not touched by the typing, so leaving the Edit state is enough to make
        // DisplayText show the old values again.
        state_ = DatasetState::Browse;
        bufferModified_ = false;
        int row = row_;
        Notify([](DatasetObserver& o) { o.StateChanged(); });
        Notify([row](DatasetObserver& o) { o.RecordDataChanged(row); });
    } else if (state_ == DatasetState::Insert) {
        state_ = DatasetState::Browse;
        bufferModified_ = false;
        auto& rows = Rows();
        // Removes the placeholder; the row it had pushed down becomes current again.
        rows.erase(rows.begin() + row_);
        SetRow(RecordCount() ? std::min(row_, RecordCount() - 1) : -1);
        Notify([](DatasetObserver& o) { o.StateChanged(); });
        Notify([](DatasetObserver& o) { o.RecordSetChanged(); });
        Notify([](DatasetObserver& o) { o.CurrentChanged(); });
    }
}

void Dataset::Delete() {
    RequireActive();
    // The row being inserted is not stored yet, so dropping it is the whole deletion.
    if (state_ == DatasetState::Insert) return Cancel();
    if (state_ == DatasetState::Edit) Cancel();
    if (RecordCount() == 0) throw DatasetError("Cannot perform this operation on an empty dataset");
    std::uint32_t id = Rows()[static_cast<std::size_t>(row_)];
    Rows().erase(Rows().begin() + row_);
    // As in Post, the erase above reached view_ alone while filtered, and order_ must not keep the
    // id of a removed record.
    if (filtered_) order_.erase(std::find(order_.begin(), order_.end(), id));
    store_.Remove(id);
    SetRow(RecordCount() ? std::min(row_, RecordCount() - 1) : -1);
    Notify([](DatasetObserver& o) { o.RecordSetChanged(); });
    Notify([](DatasetObserver& o) { o.CurrentChanged(); });
}

// What the component does before any move: keep typed values, drop an untouched insert.
void Dataset::CheckBrowseMode() {
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert) return;
    if (bufferModified_)
        Post();
    else
        Cancel();
}

// ---- order and filter ----

void Dataset::SetIndexFieldNames(std::string_view names) {
    std::vector<int> fields;
    std::size_t start = 0;
    // Each round takes the part up to the next ';' without its outer blanks, and empty parts are
    // skipped, so "F05; ;F01" gives two keys. The step past the end of the text ends the loop.
    while (start <= names.size()) {
        std::size_t end = names.find(';', start);
        if (end == std::string_view::npos) end = names.size();
        std::string_view name = names.substr(start, end - start);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        if (!name.empty()) {
            int f = FieldIndex(name);
            // On a closed dataset an unknown name passes as -1, because the fields are not known
            // yet. That list is discarded below, and Opened resolves the names again.
            if (f < 0 && Active()) throw DatasetError("Field '" + std::string(name) + "' not found");
            fields.push_back(f);
        }
        start = end + 1;
    }
    indexFieldNames_ = std::string(names);
    if (!Active()) return;  // kept for the next open
    // Comes before CurrentId and the sort: a post can change the current record, and the
    // placeholder of an insert must be out of the lists.
    CheckBrowseMode();
    std::uint32_t keep = CurrentId();
    // Edits keep order_ sorted on (keys, id), as a sort does: the same keys again
    // (each open sets the order the previous one kept) need no second sort.
    if (!orderBuilt_ || fields != indexFields_) {
        indexFields_ = std::move(fields);
        BuildOrder();
    }
    BuildView(keep);
    Notify([](DatasetObserver& o) { o.RecordSetChanged(); });
    Notify([](DatasetObserver& o) { o.CurrentChanged(); });
}

void Dataset::BuildOrder() {
    order_ = SortedIds(store_, indexFields_);
    orderBuilt_ = true;
}

bool Dataset::Passes(const RecordAccess& record) const {
    // The event is asked only about records that the predicate has accepted, and a function that
    // is not set accepts all.
    return (!predicate_ || predicate_(record)) && (!onFilterRecord_ || onFilterRecord_(record));
}

// Rebuilds the record set from order_ and makes keepId current when it is in it.
// The records are tested in storage order, where they lie one after another in
// memory, and taken in index order afterwards: tested in index order, every
// record of a large database would be a wait on memory.
void Dataset::BuildView(std::uint32_t keepId) {
    view_.clear();
    if (filtered_ && !predicate_ && !onFilterRecord_) {
        // Filtering is on but no function is set, so every record passes and no test run is
        // needed.
        view_ = order_;
    } else if (filtered_) {
        const std::uint32_t slots = store_.Slots();
        // One bit for each slot, rounded up to whole words: 130 slots take 3 words, and id 70 is
        // bit 6 of word 1.
        std::vector<std::uint64_t> passing((slots + 63) / 64, 0);
        std::size_t count = 0;
        for (std::uint32_t id = 0; id < slots; ++id) {
            if (id + kPrefetchDistance < slots) PrefetchRecordStart(store_, id + kPrefetchDistance);
            if (store_.IsLive(id) && Passes(store_.Record(id))) {
                passing[id / 64] |= std::uint64_t{1} << (id % 64);
                ++count;
            }
        }
        view_.reserve(count);
        for (std::uint32_t id : order_)
            if (id < slots && (passing[id / 64] >> (id % 64) & 1)) view_.push_back(id);
    }
    view_.shrink_to_fit();
    const auto& rows = Rows();
    // kPendingRow here means that there was no record to keep, and the first row becomes current.
    auto it = keepId == kPendingRow ? rows.end() : std::find(rows.begin(), rows.end(), keepId);
    SetRow(it != rows.end() ? static_cast<int>(it - rows.begin()) : (rows.empty() ? -1 : 0));
}

void Dataset::SetFilterPredicate(RecordFilter predicate) {
    predicate_ = std::move(predicate);
    if (filtered_) Refilter();
}

void Dataset::SetOnFilterRecord(RecordFilter onFilterRecord) {
    onFilterRecord_ = std::move(onFilterRecord);
    if (filtered_) Refilter();
}

void Dataset::SetFiltered(bool filtered) {
    if (filtered == filtered_) return;
    if (!Active()) {
        filtered_ = filtered;
        return;
    }
    // Must run before filtered_ changes, because Rows() chooses the list by it and a pending
    // insert has its placeholder in the list in use now.
    CheckBrowseMode();
    std::uint32_t keep = CurrentId();
    filtered_ = filtered;
    BuildView(keep);
    Notify([](DatasetObserver& o) { o.RecordSetChanged(); });
    Notify([](DatasetObserver& o) { o.CurrentChanged(); });
}

void Dataset::Refilter() {
    if (!Active() || !filtered_) return;
    CheckBrowseMode();
    BuildView(CurrentId());
    Notify([](DatasetObserver& o) { o.RecordSetChanged(); });
    Notify([](DatasetObserver& o) { o.CurrentChanged(); });
}

std::uint32_t Dataset::CurrentId() const {
    // Without a current row the placeholder id is returned, which BuildView takes as nothing to
    // keep.
    return row_ >= 0 && row_ < RecordCount() ? Rows()[static_cast<std::size_t>(row_)] : kPendingRow;
}

// ---- locate ----

bool Dataset::Locate(std::string_view fieldName, std::string_view value, LocateOptions options) {
    RequireActive();
    int field = FieldIndex(fieldName);
    if (field < 0) throw DatasetError("Field '" + std::string(fieldName) + "' not found");
    // Done before rows are walked, since a post can reorder them and a placeholder has no stored
    // record to compare.
    CheckBrowseMode();
    const auto& rows = Rows();
    const bool number = Field(field).kind == FieldKind::Number;
    std::optional<double> wanted;
    bool wantNull = false;
    // A whole number value is compared by value, so "3,50" finds 3.5. With partialKey the field's
    // text is compared instead.
    if (number && !options.partialKey) {
        wanted = ParseTypedNumber(value, &wantNull);
        if (!wanted && !wantNull) return false;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        StoredRecord r = store_.Record(rows[i]);
        bool match;
        if (number && !options.partialKey) {
            // Null is tested apart from the number, so that a search for 0 does not stop at a
            // record without a value.
            match = wantNull ? r.IsNull(field) : !r.IsNull(field) && r.Number(field) == *wanted;
        } else {
            std::string_view text = r.Text(field);
            if (options.partialKey) {
                match = options.caseInsensitive ? StartsWithIgnoreCase(text, value) : text.starts_with(value);
            } else {
                match = options.caseInsensitive ? EqualsIgnoreCase(text, value) : text == value;
            }
        }
        if (match) {
            int before = row_;
            SetRow(static_cast<int>(i));
            if (row_ != before) Notify([](DatasetObserver& o) { o.CurrentChanged(); });
            return true;
        }
    }
    // The current row stays where it was when nothing matches.
    return false;
}

// ---- observers and figures ----

void Dataset::AddObserver(DatasetObserver* observer) {
    // An observer added twice is still called once. Notify walks a copy of this list, so a change
    // made during a notification counts from the next one on.
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void Dataset::RemoveObserver(DatasetObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

std::size_t Dataset::MemoryBytes() const {
    // Capacities are counted rather than sizes, as reserved space is held too.
    return store_.MemoryBytes() + (order_.capacity() + view_.capacity()) * sizeof(std::uint32_t);
}

std::size_t Dataset::ValueBytes() const {
    std::size_t total = 0;
    for (std::uint32_t id = 0; id < store_.Slots(); ++id)
        if (store_.IsLive(id)) total += store_.Record(id).Bytes().size();
    return total;
}

}  // namespace morvane::dataset
