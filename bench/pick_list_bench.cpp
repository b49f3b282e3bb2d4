// A field's pick list on the full-size database: the first opening reads the
// data file on disk; a later one, with the file unchanged, takes the values
// kept from the first. The reference is sqlite3 giving the same distinct
// values of the same records, held in memory.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "bench_common.h"
#include "view/pick_list.h"

using morvane::bench::Check;
using morvane::bench::DataPath;
using morvane::bench::Sqlite;
using morvane::view::PickListCache;

namespace {

// F01 holds family names (tens of thousands of distinct values), F05 towns (a few dozen).
void PickListFirst(benchmark::State& state, const char* field) {
    std::size_t values = 0;
    for (auto _ : state) {
        PickListCache cache;
        values = cache.Values(DataPath(), field).size();
    }
    if (values == 0) state.SkipWithError("no values: the data file was not read");
    state.counters["values"] = static_cast<double>(values);
}
void BM_PickListFirstF01(benchmark::State& state) {
    PickListFirst(state, "F01");
}
void BM_PickListFirstF05(benchmark::State& state) {
    PickListFirst(state, "F05");
}

void BM_PickListAgainF01(benchmark::State& state) {
    PickListCache cache;
    std::size_t values = cache.Values(DataPath(), "F01").size();
    for (auto _ : state) values = cache.Values(DataPath(), "F01").size();
    if (cache.FileReads() != 1) state.SkipWithError("the file was read again");
    state.counters["values"] = static_cast<double>(values);
}

void SqliteDistinct(benchmark::State& state, const char* field) {
    sqlite3* db = Sqlite();
    const std::string sql = std::string("SELECT DISTINCT ") + field + " FROM t WHERE " + field +
                            " IS NOT NULL AND " + field + " <> '' ORDER BY " + field;
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db);
    std::size_t values = 0;
    for (auto _ : state) {
        values = 0;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
            ++values;
        }
        Check(rc, db);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    state.counters["values"] = static_cast<double>(values);
}
void BM_SqlitePickListF01(benchmark::State& state) {
    SqliteDistinct(state, "F01");
}
void BM_SqlitePickListF05(benchmark::State& state) {
    SqliteDistinct(state, "F05");
}

}  // namespace

BENCHMARK(BM_PickListFirstF01)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SqlitePickListF01)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PickListFirstF05)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SqlitePickListF05)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PickListAgainF01)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
