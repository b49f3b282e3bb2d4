#include "finding/record_search.h"

#include <algorithm>

namespace morvane::finding {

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
    const char* data = record.Data();
    const int fields = static_cast<int>(columns_.size());
    std::size_t pos = 0;
    while ((pos = word_.Find(bytes, pos)) != std::string_view::npos) {
        std::size_t start = 0;
        for (int f = 0; f < fields; ++f) {
            const std::size_t end = start + dataset::StoredLength(data, f);
            if (pos < end) {
                if (pos + word_.Size() <= end && std::find(columns_.begin(), columns_.end(), f) != columns_.end())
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
    for (int row = std::max(from, 0); row < to; ++row)
        if (Matches(data.Record(row))) return row;
    return -1;
}

} // namespace morvane::finding
