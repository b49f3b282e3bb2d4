// Searching and filtering a record set large enough that its records are read
// in storage order, while the rows follow an index order that runs the other
// way, with holes left by deletions and a row being inserted.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "finding/filtering.h"
#include "finding/record_search.h"
#include "support/small_database.h"

using namespace morvane;
using namespace morvane::finding;
using dataset::Dataset;

namespace {

constexpr int kRecords = 6000;

std::vector<int> StorageColumns() {
    std::vector<int> c(23);
    for (int i = 0; i < 23; ++i) c[i] = i;
    return c;
}

// Record i (storage order) has F01 = kRecords - i, so that row r holds record
// kRecords - 1 - r once ordered by F01; F03 holds "needle" for the ids given.
void Fill(Dataset& data, const std::vector<int>& needles) {
    data.CreateDataset(test::TemplateFields());
    std::vector<bool> needle(kRecords, false);
    for (int id : needles) needle[static_cast<std::size_t>(id)] = true;
    for (int i = 0; i < kRecords; ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "%05d", kRecords - i);
        data.Append();
        data.SetFieldText(0, key);
        data.SetFieldText(1, "r" + std::to_string(i));
        data.SetFieldText(2, needle[static_cast<std::size_t>(i)] ? "Le NEEDLE" : "hay");
        data.Post();
    }
    data.SetIndexFieldNames("F01");
}

// What FindRow must answer: the first row of [from, to) whose record matches.
int FirstMatch(const RecordSearch& search, const Dataset& data, int from, int to) {
    to = std::min(to, data.RecordCount());
    for (int row = std::max(from, 0); row < to; ++row)
        if (search.Matches(data.Record(row))) return row;
    return -1;
}

void ExpectSameAsWalk(const Dataset& data, const char* stage) {
    const int n = data.RecordCount();
    const std::pair<int, int> ranges[] = {{0, n},    {0, 4096}, {1000, n},   {4097, n}, {4200, n},
                                          {5899, n}, {5900, n}, {-5, n + 9}, {n, n},    {3000, 2000}};
    for (const char* word : {"needle", "zqxw", "", "e ne", "00 r"}) {
        RecordSearch search(word, StorageColumns());
        for (auto [from, to] : ranges)
            EXPECT_EQ(search.FindRow(data, from, to), FirstMatch(search, data, from, to))
                << stage << ": '" << word << "' in [" << from << ", " << to << ")";
    }
}

TEST(RecordSetScan, SearchFindsTheFirstRowInIndexOrder) {
    Dataset data;
    // Rows 499, 999, 5899 and 5949: the last two lie past the walked rows, and
    // the later row comes first in storage.
    Fill(data, {5500, 5000, 100, 50});
    RecordSearch needle("needle", StorageColumns());
    EXPECT_EQ(needle.FindRow(data, 0, kRecords), 499);
    EXPECT_EQ(needle.FindRow(data, 1000, kRecords), 5899);
    EXPECT_EQ(needle.FindRow(data, 5900, kRecords), 5949);
    EXPECT_EQ(needle.FindRow(data, 5950, kRecords), -1);
    ExpectSameAsWalk(data, "loaded");

    data.SetRecNo(5900);  // record 100
    data.Delete();
    data.SetRecNo(10);
    data.Delete();
    EXPECT_EQ(needle.FindRow(data, 1000, data.RecordCount()), 5947);
    ExpectSameAsWalk(data, "after deletions");

    data.SetRecNo(5000);
    data.Insert();
    ASSERT_EQ(data.State(), dataset::DatasetState::Insert);
    ASSERT_EQ(data.RecNo(), 5000);
    ExpectSameAsWalk(data, "while inserting");
    data.Cancel();
}

TEST(RecordSetScan, FilterKeepsIndexOrderAndSkipsDeletedRecords) {
    Dataset data;
    Fill(data, {5500, 5000, 100, 50});
    data.SetRecNo(1000);  // record 5000
    data.Delete();
    data.SetRecNo(3000);  // an edited record is stored anew, at the end of memory
    data.Edit();
    data.SetFieldText(2, "needle");
    data.Post();
    const std::string edited(data.FieldText(0));

    ApplyFilterExpression(data, "F03 like '%needle%'");
    std::vector<std::string> keys;
    for (int r = 0; r < data.RecordCount(); ++r) keys.emplace_back(data.DisplayText(r, 0));
    EXPECT_EQ(keys, (std::vector<std::string>{"00500", edited, "05900", "05950"}));

    RemoveFilterExpression(data);
    EXPECT_EQ(data.RecordCount(), kRecords - 1);
}

}  // namespace
