// Replays the fuzz corpus of the pictures' attribute renaming through the same
// harness as the fuzzer, so that every input that once found a fault stays
// covered without libFuzzer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../../fuzz/row_picture_renamer_harness.h"

namespace {

TEST(RenamerCorpusTest, EveryInputKeepsItsBytesButTheRenamedNames) {
    const std::filesystem::path dir =
        std::filesystem::path(MORVANE_SOURCE_DIR) / "fuzz/corpus/row_picture_renamer";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int inputs = 0, renaming = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto result =
            morvane::fuzz::RunRenamerInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        EXPECT_TRUE(result.consistent) << entry.path();
        ++inputs;
        renaming += result.renamed > 0;
    }
    // A corpus that never renames would no longer reach the rows.
    EXPECT_GT(inputs, 20);
    EXPECT_GT(renaming, 3);
}

}  // namespace
