#include "finding/record_search.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace morvane::finding {
namespace {

inline void Prefetch(const char* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// The first rows of a range are walked in order, where a near match is found
// at once; the rest is scanned in storage order, which costs well under half of
// walking it. Walking a quarter of the range first keeps a search for every
// match in turn (each from the row after the last) within about one walk of the
// whole range, and a missing word costs little more than half of one.
constexpr int kWalkedRows = 4096;

int RowsToWalk(int from, int to) {
    return std::max(kWalkedRows, (to - from) / 4);
}

// Rows follow the index order, so each record lies somewhere else in memory.
// The records are taken a batch at a time, whose loads overlap: the headers two
// batches ahead, the whole records of the next batch once their headers are in.
int WalkRows(const RecordSearch& search, const dataset::Dataset& data, int from, int to) {
    constexpr int kBatch = 16;
    constexpr int kRing = 3 * kBatch;
    std::array<dataset::StoredRecord, kRing> ring;
    auto slot = [&](int row) -> dataset::StoredRecord& {
        return ring[static_cast<std::size_t>((row - from) % kRing)];
    };
    auto fetchHeaders = [&](int start) {
        for (int row = start; row < std::min(start + kBatch, to); ++row) {
            slot(row) = data.Record(row);
            Prefetch(slot(row).Data());
        }
    };
    auto fetchBodies = [&](int start) {
        for (int row = start; row < std::min(start + kBatch, to); ++row) {
            const std::string_view body = slot(row).Bytes();
            for (std::size_t at = 0; at < body.size(); at += 64) Prefetch(body.data() + at);
        }
    };
    fetchHeaders(from);
    fetchHeaders(from + kBatch);
    for (int start = from; start < to; start += kBatch) {
        fetchHeaders(start + 2 * kBatch);
        fetchBodies(start + kBatch);
        for (int row = start; row < std::min(start + kBatch, to); ++row)
            if (search.Matches(slot(row))) return row;
    }
    return -1;
}

// The same answer, the least matching row, from a pass over the records in the
// order they lie in memory, a few times faster than the index order for a
// word that is rare or missing. Rows after the best match so far are skipped.
int ScanInStorageOrder(const RecordSearch& search, const dataset::Dataset& data, int from, int to) {
    constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    constexpr std::uint32_t kAhead = 16;
    // A row being inserted has no stored record yet; it is tested on its own.
    const int inserting = data.State() == dataset::DatasetState::Insert ? data.RecNo() - 1 : -1;
    std::uint32_t best = static_cast<std::uint32_t>(to);
    if (inserting >= from && inserting < to && search.Matches(data.Record(inserting)))
        best = static_cast<std::uint32_t>(inserting);
    std::uint32_t maxId = 0;
    for (int row = from; row < to; ++row)
        if (row != inserting) maxId = std::max(maxId, data.RecordId(row));
    std::vector<std::uint32_t> rowOf(std::size_t{maxId} + 1, kNone);
    for (int row = from; row < to; ++row)
        if (row != inserting) rowOf[data.RecordId(row)] = static_cast<std::uint32_t>(row);
    for (std::uint32_t id = 0; id <= maxId; ++id) {
        if (id + kAhead <= maxId && rowOf[id + kAhead] < best)
            Prefetch(data.Record(static_cast<int>(rowOf[id + kAhead])).Data());
        const std::uint32_t row = rowOf[id];
        if (row < best && search.Matches(data.Record(static_cast<int>(row)))) best = row;
    }
    return best < static_cast<std::uint32_t>(to) ? static_cast<int>(best) : -1;
}

}  // namespace

RecordSearch::RecordSearch(std::string_view word, std::vector<int> columnFields)
    : word_(word), columns_(std::move(columnFields)) {
    spansFields_ = word.find(' ') != std::string_view::npos;
    storageOrder_ = true;
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i] != static_cast<int>(i)) storageOrder_ = false;
}

bool RecordSearch::Matches(const dataset::StoredRecord& record) const {
    if (word_.Empty()) return true;
    if (spansFields_) return MatchesJoined(record);
    // Without a blank a match lies inside one value, so the record's bytes can be
    // scanned as one run; a hit that straddles two values is no hit.
    const std::string_view bytes = record.Bytes();
    const int fields = static_cast<int>(columns_.size());
    std::size_t pos = 0;
    while ((pos = word_.Find(bytes, pos)) != std::string_view::npos) {
        std::size_t start = 0;
        for (int f = 0; f < fields; ++f) {
            const std::size_t end = start + record.Length(f);
            if (pos < end) {
                if (pos + word_.Size() <= end &&
                    std::find(columns_.begin(), columns_.end(), f) != columns_.end())
                    return true;
                break;
            }
            start = end;
        }
        ++pos;
    }
    return false;
}

bool RecordSearch::MatchesJoined(const dataset::StoredRecord& record) const {
    joined_.clear();
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        if (c) joined_ += ' ';
        joined_ += record.Text(columns_[c]);
    }
    return word_.Find(joined_) != std::string_view::npos;
}

int RecordSearch::FindRow(const dataset::Dataset& data, int from, int to) const {
    to = std::min(to, data.RecordCount());
    from = std::max(from, 0);
    if (from >= to) return -1;
    const int walk = RowsToWalk(from, to);
    const int walked = to - from > walk ? from + walk : to;
    const int found = WalkRows(*this, data, from, walked);
    if (found >= 0 || walked == to) return found;
    return ScanInStorageOrder(*this, data, walked, to);
}

}  // namespace morvane::finding
