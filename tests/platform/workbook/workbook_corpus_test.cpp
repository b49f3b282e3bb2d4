// Replays the fuzz corpora of the workbook readers through the same harness as
// the fuzzers, so that every input that once found a fault stays covered
// without libFuzzer.
#include <gtest/gtest.h>

#include <string>

#include "../../../fuzz/workbook_harness.h"
#include "support/test_files.h"

namespace {

using morvane::fuzz::WorkbookKind;

struct Replay {
    int inputs = 0;
    int opened = 0;
    std::size_t cells = 0;
};

Replay ReplayCorpus(const char* name, WorkbookKind kind) {
    Replay replay;
    for (const auto& input : morvane::test::CorpusInputs(name)) {
        const auto result = morvane::fuzz::RunWorkbookInput(kind, input.Data(), input.bytes.size());
        ++replay.inputs;
        replay.opened += result.opened;
        replay.cells += result.cells;
    }
    return replay;
}

// A corpus of nothing but refused files would no longer reach the cells.
TEST(WorkbookCorpusTest, EveryXlsxInputRuns) {
    const Replay r = ReplayCorpus("workbook_xlsx", WorkbookKind::Xlsx);
    EXPECT_GT(r.inputs, 50);
    EXPECT_GT(r.opened, r.inputs / 4);
    EXPECT_GT(r.cells, 0u);
}

TEST(WorkbookCorpusTest, EveryXlsInputRuns) {
    const Replay r = ReplayCorpus("workbook_xls", WorkbookKind::Xls);
    EXPECT_GT(r.inputs, 50);
    EXPECT_GT(r.opened, r.inputs / 4);
    EXPECT_GT(r.cells, 0u);
}

TEST(WorkbookCorpusTest, EveryOdsInputRuns) {
    const Replay r = ReplayCorpus("workbook_ods", WorkbookKind::Ods);
    EXPECT_GT(r.inputs, 50);
    EXPECT_GT(r.opened, r.inputs / 4);
    EXPECT_GT(r.cells, 0u);
}

}  // namespace
