// Replays the fuzz corpus of the filter language through the same harness as the
// fuzzer, so that every input that once found a fault stays covered without libFuzzer.
#include <gtest/gtest.h>

#include <string>

#include "../../../fuzz/filter_expression_harness.h"
#include "support/test_files.h"

namespace {

TEST(FilterCorpusTest, EveryInputRunsAndNegationStaysConsistent) {
    int inputs = 0, parsed = 0;
    for (const auto& input : morvane::test::CorpusInputs("filter_expression")) {
        const auto result = morvane::fuzz::RunFilterInput(input.Data(), input.bytes.size());
        EXPECT_TRUE(result.consistent) << input.path;
        ++inputs;
        parsed += result.parsed;
    }
    // A corpus of nothing but rejected text would no longer reach the evaluator.
    EXPECT_GT(inputs, 50);
    EXPECT_GT(parsed, inputs / 10);
    EXPECT_LT(parsed, inputs);
}

}  // namespace
