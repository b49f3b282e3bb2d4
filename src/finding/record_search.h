#pragma once
// The whole-database search: does a record's text, its values joined by single
// blanks in grid column order, contain a word, case ignored?
#include <string>
#include <string_view>
#include <vector>

#include "platform/dataset/dataset.h"
#include "platform/dataset/folded_search.h"

namespace morvane::finding {

class RecordSearch {
public:
    // columnFields: the field shown in each grid column, in display order.
    RecordSearch(std::string_view word, std::vector<int> columnFields);

    bool Matches(const dataset::StoredRecord& record) const;
    // First row in [from, to) of the current record set whose record matches,
    // or -1. Scans without moving the cursor.
    int FindRow(const dataset::Dataset& data, int from, int to) const;

private:
    bool MatchesJoined(const dataset::StoredRecord& record) const;

    dataset::FoldedPattern word_;
    std::vector<int> columns_;
    bool spansFields_ = false;    // the word holds a blank, so a match may cross a field boundary
    bool storageOrder_ = false;   // columns are the fields in storage order
    mutable std::string joined_;  // reused record text for words with blanks
};

}  // namespace morvane::finding
