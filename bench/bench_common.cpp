/*
 * Builds the fixtures that benchmark cases share: a path, a dataset loaded from it and an SQLite
 * table filled from that dataset. Each sits in a function-local static, so the first caller pays
 * for the building and later callers get the same object. Asking for the table loads the dataset,
 * which in turn reads the path. The dataset can be changed through the reference, so an order set
 * by one case is still there for the next.
 */
#include "bench_common.h"

#include <cstdlib>
#include <stdexcept>

namespace morvane::bench {

using dataset::Dataset;
using dataset::FieldKind;

const std::string& DataPath() {
    static const std::string path = [] {
        const char* env = std::getenv("MORVANE_BENCH_DATA");
        return std::string(env ? env : "bench/data/contacts_1000000.xml");
    }();
    return path;
}

Dataset& Loaded() {
    static Dataset* ds = [] {
        auto* d = new Dataset;
        d->LoadFromFile(DataPath());
        return d;
    }();
    return *ds;
}

void Check(int rc, sqlite3* db) {
    // SQLITE_ROW and SQLITE_DONE are normal results of sqlite3_step, so they pass like SQLITE_OK.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

sqlite3* Sqlite() {
    static sqlite3* db = [] {
        Dataset& ds = Loaded();
        // Rows go in storage order whatever order a case left, so that the
        // reference sorts and scans always start from the same table.
        const std::string order = ds.IndexFieldNames();
        ds.SetIndexFieldNames("");
        if (ds.Filtered()) throw std::logic_error("the reference table needs every record, unfiltered");
        sqlite3* h = nullptr;
        Check(sqlite3_open(":memory:", &h), h);
        std::string create = "CREATE TABLE t (", insert = "INSERT INTO t VALUES (";
        for (int f = 0; f < ds.FieldCount(); ++f) {
            create += (f ? ", " : "") + ds.Field(f).name +
                      (ds.Field(f).kind == FieldKind::Number ? " REAL" : " TEXT");
            insert += f ? ", ?" : "?";
        }
        Check(sqlite3_exec(h, (create + ")").c_str(), nullptr, nullptr, nullptr), h);
        Check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
        sqlite3_stmt* st = nullptr;
        Check(sqlite3_prepare_v2(h, (insert + ")").c_str(), -1, &st, nullptr), h);
        for (int r = 0; r < ds.RecordCount(); ++r) {
            auto rec = ds.Record(r);
            for (int f = 0; f < ds.FieldCount(); ++f) {
                // SQLite numbers parameters from 1 and the dataset its fields from 0, hence f + 1.
                if (rec.IsNull(f))
                    sqlite3_bind_null(st, f + 1);
                else if (ds.Field(f).kind == FieldKind::Number)
                    sqlite3_bind_double(st, f + 1, rec.Number(f));
                else
                    sqlite3_bind_text(st, f + 1, rec.Text(f).data(), static_cast<int>(rec.Text(f).size()),
                                      SQLITE_STATIC);
            }
            // Text bound with SQLITE_STATIC is not copied, so its bytes must stay in place until
            // this step has stored the row.
            Check(sqlite3_step(st), h);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        Check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
        // Gives the calling case back the order it had set before the table was built.
        ds.SetIndexFieldNames(order);
        return h;
    }();
    return db;
}

}  // namespace morvane::bench
