// Replays the fuzz corpus of the pictures' attribute renaming through the same
// harness as the fuzzer, so that every input that once found a fault stays
// covered without libFuzzer.
#include <gtest/gtest.h>

#include <string>

#include "../../fuzz/row_picture_renamer_harness.h"
#include "support/test_files.h"

namespace {

TEST(RenamerCorpusTest, EveryInputKeepsItsBytesButTheRenamedNames) {
    int inputs = 0, renaming = 0;
    for (const auto& input : morvane::test::CorpusInputs("row_picture_renamer")) {
        const auto result = morvane::fuzz::RunRenamerInput(input.Data(), input.bytes.size());
        EXPECT_TRUE(result.consistent) << input.path;
        ++inputs;
        renaming += result.renamed > 0;
    }
    // A corpus that never renames would no longer reach the rows.
    EXPECT_GT(inputs, 20);
    EXPECT_GT(renaming, 3);
}

}  // namespace
