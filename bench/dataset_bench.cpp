// Record engine benchmarks, with the reference tools measured in the same run
// on the same data: a bare pugixml DOM parse of the data file, and sqlite3
// sorting the same records in memory. The data file comes from
// morvane-bench-gen; its path is in MORVANE_BENCH_DATA.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "bench_common.h"
#include "platform/dataset/dataset.h"

using morvane::bench::Check;
using morvane::bench::DataPath;
using morvane::bench::Loaded;
using morvane::bench::Sqlite;
using morvane::dataset::Dataset;

namespace {

// Large blocks that malloc maps separately are counted in hblkhd and not in uordblks, so the sum
// of both is needed for a big dataset.
std::size_t HeapInUse() {
    struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

// Resident pages of the process, which also shows memory the heap counters miss.
std::size_t ResidentBytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        // The second number of statm is the resident size in pages. If it cannot be read the
        // result is 0.
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<std::size_t>(resident) * 4096;
}

void SetFileCounters(benchmark::State& state) {
    auto size = static_cast<std::int64_t>(std::filesystem::file_size(DataPath()));
    // The library divides this total by the measured time, so loading and parsing both report a
    // rate in bytes of the same file.
    state.SetBytesProcessed(size * static_cast<std::int64_t>(state.iterations()));
}

void BM_Load(benchmark::State& state) {
    int records = 0;
    for (auto _ : state) {
        auto ds = std::make_unique<Dataset>();
        ds->LoadFromFile(DataPath());
        records = ds->RecordCount();
        // Destroying the dataset is kept out of the time; only loading it counts.
        state.PauseTiming();
        ds.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = records;
    SetFileCounters(state);
}

void BM_PugixmlParse(benchmark::State& state) {
    for (auto _ : state) {
        auto doc = std::make_unique<pugi::xml_document>();
        pugi::xml_parse_result result = doc->load_file(DataPath().c_str());
        if (!result) state.SkipWithError(result.description());
        // Freeing the tree is left out as in BM_Load, so that both cases time only the building.
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    SetFileCounters(state);
}

// Heap held by a loaded database, against the bytes of its decoded values.
void BM_MemoryPerRecord(benchmark::State& state) {
    for (auto _ : state) {
        // Both readings are taken before the dataset exists, so the differences below hold what
        // loading added and not what the process already used.
        std::size_t before = HeapInUse();
        std::size_t residentBefore = ResidentBytes();
        auto ds = std::make_unique<Dataset>();
        ds->LoadFromFile(DataPath());
        std::size_t held = HeapInUse() - before;
        std::size_t resident = ResidentBytes() - residentBefore;
        double n = ds->RecordCount();
        state.counters["records"] = n;
        state.counters["heap_bytes_per_record"] = static_cast<double>(held) / n;
        state.counters["value_bytes_per_record"] = static_cast<double>(ds->ValueBytes()) / n;
        // What the heap holds beyond the decoded values themselves: 300 bytes held for 200 bytes
        // of values in a record would count as 100.
        state.counters["overhead_bytes_per_record"] =
            (static_cast<double>(held) - static_cast<double>(ds->ValueBytes())) / static_cast<double>(n);
        state.counters["engine_bytes_per_record"] = static_cast<double>(ds->MemoryBytes()) / n;
        state.counters["resident_bytes_per_record"] = static_cast<double>(resident) / n;
    }
}

void BM_Save(benchmark::State& state) {
    // Fetched before the loop, so a first load is not counted as saving time. Each pass writes the
    // same file, which is removed at the end.
    Dataset& ds = Loaded();
    const std::string out = DataPath() + ".saved.xml";
    for (auto _ : state) ds.SaveToFile(out);
    std::remove(out.c_str());
    state.counters["records"] = ds.RecordCount();
}

void Order(benchmark::State& state, const char* names) {
    Dataset& ds = Loaded();
    for (auto _ : state) {
        // The order the dataset already has is not sorted again: start each
        // sort from storage order.
        state.PauseTiming();
        ds.SetIndexFieldNames("");
        state.ResumeTiming();
        ds.SetIndexFieldNames(names);
    }
    state.counters["records"] = ds.RecordCount();
}
void BM_OrderText(benchmark::State& state) {
    Order(state, "F01;F02");
}
void BM_OrderNumber(benchmark::State& state) {
    Order(state, "F10;F01");
}

// The statement is prepared once and reset after each pass. Table t has no index, so every pass
// sorts again, and stepping through all the rows makes sure that the sort is finished.
void SqliteOrder(benchmark::State& state, const char* sql) {
    sqlite3* db = Sqlite();
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db);
    std::int64_t rows = 0;
    for (auto _ : state) {
        // Starts again from 0, so the counter shows the rows of one pass rather than a total.
        rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_int64(st, 0)), ++rows;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    state.counters["records"] = static_cast<double>(rows);
}
void BM_SqliteOrderText(benchmark::State& state) {
    // The same keys as in BM_OrderText, so that the two times can be compared.
    SqliteOrder(state, "SELECT rowid FROM t ORDER BY F01, F02");
}
void BM_SqliteOrderNumber(benchmark::State& state) {
    SqliteOrder(state, "SELECT rowid FROM t ORDER BY F10, F01");
}

void BM_LocatePrefixMissing(benchmark::State& state) {
    Dataset& ds = Loaded();
    ds.SetIndexFieldNames("F01;F02");
    bool found = true;
    // None of the generator's last names begins with "zzz", so a match means that the search or
    // the data is not as expected. The check comes after the loop and is not timed.
    for (auto _ : state) found = ds.Locate("F01", "zzz", {true, true});
    if (found) state.SkipWithError("unexpected match");
}

void BM_LocateExactLate(benchmark::State& state) {
    Dataset& ds = Loaded();
    ds.SetIndexFieldNames("F01;F02");
    // Takes a name nine tenths of the way down the sorted records: with 1000000 of them, the one
    // at position 900000.
    std::string wanted(ds.DisplayText(ds.RecordCount() * 9 / 10, 0));
    for (auto _ : state) {
        // Goes back to the first record, so that no pass starts from the match of the one before.
        ds.First();
        if (!ds.Locate("F01", wanted, {true, false})) state.SkipWithError("not found");
    }
}

}  // namespace

// Cases run in the order registered here. Loading and memory come before BM_Save, the first to
// build the shared dataset, so its records do not weigh on those figures.
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// A single pass, because memory freed after a first one can stay with the process and would make
// the resident growth of a second look too small.
BENCHMARK(BM_MemoryPerRecord)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderText)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OrderNumber)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SqliteOrderText)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SqliteOrderNumber)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LocatePrefixMissing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocateExactLate)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
