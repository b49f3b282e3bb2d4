#pragma once
// Index order over the stored records: several key fields, numbers by value,
// text by the collation, null first, storage order for ties.
#include <cstdint>
#include <vector>

#include "platform/dataset/record_store.h"

namespace morvane::dataset {

// Ids of the live records in index order.
std::vector<std::uint32_t> SortedIds(const RecordStore& store, const std::vector<int>& keys);

// Order of two records on the key fields alone (negative, zero, positive).
int CompareOnKeys(const RecordStore& store, const std::vector<int>& keys, const StoredRecord& a,
                  const StoredRecord& b);

}  // namespace morvane::dataset
