// Filtering and the whole-database search on the loaded database, against
// sqlite3 scanning the same records in memory. The dataset is in the order
// every open gives it ("F01;F02"), so the filter and the search walk the
// records as the user's record set has them.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "bench_common.h"
#include "finding/filtering.h"
#include "finding/record_search.h"

using morvane::bench::Check;
using morvane::bench::Loaded;
using morvane::bench::Sqlite;
using morvane::dataset::Dataset;

namespace {

// A word that occurs in no record, so that the search walks them all.
constexpr const char* kMissingWord = "zqxw";

Dataset& Unfiltered() {
    Dataset& ds = Loaded();
    morvane::finding::RemoveFilterExpression(ds);
    if (ds.IndexFieldNames() != "F01;F02") ds.SetIndexFieldNames("F01;F02");
    return ds;
}

void Filter(benchmark::State& state, const char* expression) {
    Dataset& ds = Unfiltered();
    int records = 0;
    for (auto _ : state) {
        morvane::finding::ApplyFilterExpression(ds, expression);
        records = ds.RecordCount();
        state.PauseTiming();
        morvane::finding::RemoveFilterExpression(ds);
        state.ResumeTiming();
    }
    if (records == 0) state.SkipWithError("the filter passes no record: the data does not fit it");
    state.counters["records"] = records;
    state.counters["scanned"] = ds.RecordCount();
}
void BM_FilterPrefix(benchmark::State& state) {
    Filter(state, "F02='paul*'");
}
void BM_FilterContains(benchmark::State& state) {
    Filter(state, "F03 like '%aul%'");
}

// Steps through the rows of the query: records are the rows, or with
// countColumn the count(*) that the one row holds.
void SqliteRows(benchmark::State& state, const std::string& sql, bool countColumn) {
    sqlite3* db = Sqlite();
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db);
    std::int64_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const std::int64_t value = sqlite3_column_int64(st, 0);
            rows += countColumn ? value : 1;
        }
        Check(rc, db);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    state.counters["records"] = static_cast<double>(rows);
}
void BM_SqliteFilterPrefix(benchmark::State& state) {
    SqliteRows(state, "SELECT rowid FROM t WHERE F02 LIKE 'paul%'", false);
}
void BM_SqliteFilterContains(benchmark::State& state) {
    SqliteRows(state, "SELECT rowid FROM t WHERE F03 LIKE '%aul%'", false);
}

std::vector<int> StorageColumns(const Dataset& ds) {
    std::vector<int> columns(static_cast<std::size_t>(ds.FieldCount()));
    std::iota(columns.begin(), columns.end(), 0);
    return columns;
}

void BM_SearchMissing(benchmark::State& state) {
    Dataset& ds = Unfiltered();
    const std::vector<int> columns = StorageColumns(ds);
    for (auto _ : state) {
        morvane::finding::RecordSearch search(kMissingWord, columns);
        if (search.FindRow(ds, 0, ds.RecordCount()) != -1) state.SkipWithError("the word occurs in the data");
    }
    state.counters["scanned"] = ds.RecordCount();
}

// The record text as the search builds it: every field, nulls empty, joined by
// single blanks, then looked for without regard to case.
void BM_SqliteSearchMissing(benchmark::State& state) {
    const Dataset& ds = Loaded();
    std::string text;
    for (int f = 0; f < ds.FieldCount(); ++f)
        text += (f ? "||' '||ifnull(" : "ifnull(") + ds.Field(f).name + ",'')";
    SqliteRows(state, "SELECT count(*) FROM t WHERE instr(lower(" + text + "), '" + kMissingWord + "') > 0",
               true);
    if (state.counters["records"] != 0) state.SkipWithError("the word occurs in the data");
}

}  // namespace

BENCHMARK(BM_FilterPrefix)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SqliteFilterPrefix)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FilterContains)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SqliteFilterContains)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SearchMissing)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SqliteSearchMissing)->Unit(benchmark::kMillisecond)->MinTime(1.0);
