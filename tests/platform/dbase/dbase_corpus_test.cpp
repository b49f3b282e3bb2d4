// Replays the fuzz corpus of the dBase reader through the same harness as the
// fuzzer, so that every input that once found a fault stays covered without
// libFuzzer.
#include <gtest/gtest.h>

#include <string>

#include "../../../fuzz/dbase_table_harness.h"
#include "support/test_files.h"

namespace {

TEST(DbaseCorpusTest, EveryInputReadsToItsEndWithinItsLimits) {
    int inputs = 0, opened = 0;
    for (const auto& input : morvane::test::CorpusInputs("dbase_table")) {
        const auto result = morvane::fuzz::RunDbaseInput(input.Data(), input.bytes.size());
        EXPECT_TRUE(result.consistent) << input.path;
        ++inputs;
        opened += result.opened;
    }
    // A corpus of nothing but refused headers would no longer reach the records.
    EXPECT_GT(inputs, 50);
    EXPECT_GT(opened, inputs / 4);
}

}  // namespace
