#pragma once
// What the benchmark binaries share: the data file named by MORVANE_BENCH_DATA,
// the dataset loaded from it once, and the same records in an in-memory sqlite3
// table for the reference cases.
#include <sqlite3.h>

#include <string>

#include "platform/dataset/dataset.h"

namespace morvane::bench {

const std::string& DataPath();

// Loaded on first use and kept for the whole run. A case that changes its order
// or filter sets what it needs first.
dataset::Dataset& Loaded();

// Throws on an sqlite3 error code.
void Check(int rc, sqlite3* db);

// Table t with the dataset's fields, number fields as REAL, nulls as NULL, rows
// inserted in storage order.
sqlite3* Sqlite();

}  // namespace morvane::bench
