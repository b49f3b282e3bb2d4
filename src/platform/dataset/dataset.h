#pragma once
// The in-memory record engine that holds the open database: loads and saves the
// XML datapacket, keeps an index order and a filter over the records, a cursor,
// and an edit buffer for the current record.
//
// Rows are 0-based positions in the current record set (order, then filter);
// RecNo() is 1-based. Text handed out as string_view stays valid until the next
// change of the records (post, delete, load, close).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/atomic_file.h"
#include "platform/dataset/datapacket_reader.h"
#include "platform/dataset/dataset_error.h"
#include "platform/dataset/record_access.h"
#include "platform/dataset/record_store.h"

namespace morvane::dataset {

enum class DatasetState { Inactive, Browse, Edit, Insert };

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;
};

// Followers of the dataset (grid model, bound editors). Called synchronously.
class DatasetObserver {
public:
    virtual ~DatasetObserver() = default;
    // Rows were added, removed or reordered, or the dataset was opened or closed.
    virtual void RecordSetChanged() {}
    virtual void CurrentChanged() {}
    // A value shown in this row changed (typing into the edit buffer, a post that
    // left the row in place, a cancelled edit).
    virtual void RecordDataChanged(int /*row*/) {}
    virtual void StateChanged() {}
};

using RecordFilter = std::function<bool(const RecordAccess&)>;

class Dataset {
public:
    Dataset();
    ~Dataset();
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    // Opening and closing. A failed load throws DatasetError and keeps what was open.
    void LoadFromFile(const std::string& path);
    void LoadFromBytes(std::string_view bytes);
    // What the last successful load took as sound although the file did not
    // hold it as declared (values of number fields that are not numbers).
    const LoadReport& LastLoadReport() const { return loadReport_; }
    // Opens an empty dataset with these fields.
    void CreateDataset(std::vector<FieldDef> fields);
    // Posts a pending edit, then writes every record (filter or not) in storage
    // order, through the atomic writer with these options.
    void SaveToFile(const std::string& path, const AtomicFileOptions& options = {});
    // The same bytes, handed to sink in pieces.
    void SaveTo(const std::function<void(std::string_view)>& sink);
    void Close();
    bool Active() const { return state_ != DatasetState::Inactive; }

    // Fields.
    int FieldCount() const { return static_cast<int>(store_.Fields().size()); }
    const FieldDef& Field(int field) const { return store_.Fields()[static_cast<std::size_t>(field)]; }
    const std::vector<FieldDef>& Fields() const { return store_.Fields(); }
    // Case-insensitive, as field names are in filters; -1 when there is none.
    int FieldIndex(std::string_view name) const;

    // Cursor over the current record set.
    int RecordCount() const { return static_cast<int>(Rows().size()); }
    int RecNo() const { return row_ + 1; }
    void SetRecNo(int recNo);
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }

    // Values by row (virtual grid) and of the current record; the current row
    // shows the edit buffer while editing.
    std::string_view DisplayText(int row, int field) const;
    std::string_view FieldText(int field) const { return DisplayText(row_, field); }
    bool IsNull(int field) const { return FieldText(field).empty(); }
    double AsNumber(int field) const;
    // Stored values of a row, for walkers that read many fields (search, reports).
    // The row being inserted reads as an empty record; a row outside the set throws.
    StoredRecord Record(int row) const;
    std::uint32_t RecordId(int row) const { return Rows()[static_cast<std::size_t>(row)]; }

    // Editing.
    DatasetState State() const { return state_; }
    void Edit();
    void Insert();
    void Append();
    // Number fields take "3.5" or "3,5", blanks around ignored, empty = null;
    // anything else throws FieldValueError and the buffer keeps its value. Text
    // longer than the field's width is cut to it.
    void SetFieldText(int field, std::string_view text);
    bool Modified() const { return bufferModified_; }
    // Stores the edit buffer. The record then takes its place in the current
    // index order and stays current; when it no longer passes the filter it
    // leaves the record set and the row at its former position becomes current.
    void Post();
    void Cancel();
    void Delete();

    // Order: field names separated by ';' ("F05;F01"); empty = storage order.
    void SetIndexFieldNames(std::string_view names);
    const std::string& IndexFieldNames() const { return indexFieldNames_; }

    bool Locate(std::string_view fieldName, std::string_view value, LocateOptions options = {});

    // Filtering: while Filtered(), a record is in the set when the predicate (the
    // parsed filter text) and the per-record event, those that are set, accept it.
    void SetFilterPredicate(RecordFilter predicate);
    void SetOnFilterRecord(RecordFilter onFilterRecord);
    void SetFiltered(bool filtered);
    bool Filtered() const { return filtered_; }
    const std::string& FilterText() const { return filterText_; }
    void SetFilterText(std::string text) { filterText_ = std::move(text); }
    // Applies the filter again (after what the event looks at has changed).
    void Refilter();

    void AddObserver(DatasetObserver* observer);
    void RemoveObserver(DatasetObserver* observer);

    // Bytes held for the records, the index vectors included.
    std::size_t MemoryBytes() const;
    // Sum of the lengths of all stored values.
    std::size_t ValueBytes() const;

private:
    static constexpr std::uint32_t kPendingRow = 0xFFFFFFFFu;

    const std::vector<std::uint32_t>& Rows() const { return filtered_ ? view_ : order_; }
    std::vector<std::uint32_t>& Rows() { return filtered_ ? view_ : order_; }
    bool Passes(const RecordAccess& record) const;
    void Opened();
    void RequireActive() const;
    void CheckBrowseMode();
    void BuildOrder();
    void BuildView(std::uint32_t keepId);
    std::size_t Position(const std::vector<std::uint32_t>& rows, std::uint32_t id) const;
    void SetRow(int row);
    std::uint32_t CurrentId() const;
    void StartInsert(int row);
    void LoadBuffer(const StoredRecord& record);

    template <typename Fn>
    void Notify(Fn fn) {
        auto copy = observers_;
        for (auto* o : copy) fn(*o);
    }

    RecordStore store_;
    LoadReport loadReport_;
    DatasetState state_ = DatasetState::Inactive;
    std::vector<std::uint32_t> order_;  // live ids in index order
    bool orderBuilt_ = false;           // order_ is sorted on indexFields_
    std::vector<std::uint32_t> view_;   // ids of order_ that pass the filter
    std::vector<int> indexFields_;
    std::string indexFieldNames_;
    bool filtered_ = false;
    RecordFilter predicate_;
    RecordFilter onFilterRecord_;
    std::string filterText_;
    int row_ = -1;
    bool bof_ = true;
    bool eof_ = true;

    std::vector<std::string> bufferText_;
    std::vector<double> bufferNumber_;
    bool bufferModified_ = false;
    std::uint32_t editId_ = 0;
    std::vector<char> emptyRecord_;

    std::vector<DatasetObserver*> observers_;
};

}  // namespace morvane::dataset
