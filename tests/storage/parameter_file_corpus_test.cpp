// Replays the fuzz corpus of the parameter file reader through the same
// harness as the fuzzer: what it reads is what the bytes say, and the writers
// give it back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../../fuzz/parameter_file_harness.h"

namespace {

TEST(ParameterFileCorpusTest, EveryInputReadsAsItsBytesSayAndWritesBack) {
    const std::filesystem::path dir =
        std::filesystem::path(MORVANE_SOURCE_DIR) / "fuzz/corpus/parameter_file";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int inputs = 0, full = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto result = morvane::fuzz::RunParameterInput(
            reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        EXPECT_TRUE(result.consistent) << entry.path();
        ++inputs;
        full += result.full;
    }
    // Short files and whole ones, so that the writers are reached too.
    EXPECT_GT(inputs, 20);
    EXPECT_GT(full, 3);
    EXPECT_GT(inputs - full, 3);
}

}  // namespace
