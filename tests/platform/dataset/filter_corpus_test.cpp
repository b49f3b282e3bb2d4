// Replays the fuzz corpus of the filter language through the same harness as the
// fuzzer, so that every input that once found a fault stays covered without libFuzzer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../../../fuzz/filter_expression_harness.h"

namespace {

TEST(FilterCorpusTest, EveryInputRunsAndNegationStaysConsistent) {
    const std::filesystem::path dir =
        std::filesystem::path(MORVANE_SOURCE_DIR) / "fuzz/corpus/filter_expression";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int inputs = 0, parsed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto result =
            morvane::fuzz::RunFilterInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        EXPECT_TRUE(result.consistent) << entry.path();
        ++inputs;
        parsed += result.parsed;
    }
    // A corpus of nothing but rejected text would no longer reach the evaluator.
    EXPECT_GT(inputs, 50);
    EXPECT_GT(parsed, inputs / 10);
    EXPECT_LT(parsed, inputs);
}

}  // namespace
