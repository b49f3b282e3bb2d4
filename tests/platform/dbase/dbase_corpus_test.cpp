// Replays the fuzz corpus of the dBase reader through the same harness as the
// fuzzer, so that every input that once found a fault stays covered without
// libFuzzer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../../../fuzz/dbase_table_harness.h"

namespace {

TEST(DbaseCorpusTest, EveryInputReadsToItsEndWithinItsLimits) {
    const std::filesystem::path dir = std::filesystem::path(MORVANE_SOURCE_DIR) / "fuzz/corpus/dbase_table";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int inputs = 0, opened = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto result =
            morvane::fuzz::RunDbaseInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        EXPECT_TRUE(result.consistent) << entry.path();
        ++inputs;
        opened += result.opened;
    }
    // A corpus of nothing but refused headers would no longer reach the records.
    EXPECT_GT(inputs, 50);
    EXPECT_GT(opened, inputs / 4);
}

}  // namespace
