// Replays the fuzz corpus of the ciphered file reader through the same harness
// as the fuzzer: the header check follows the layout, and deciphering to
// memory, to a stream and to a file agree, leaving nothing on failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../../fuzz/ciphered_file_harness.h"

namespace {

TEST(CipheredFileCorpusTest, EveryInputIsJudgedAlikeByEveryWayOfDeciphering) {
    const std::filesystem::path dir = std::filesystem::path(MORVANE_SOURCE_DIR) / "fuzz/corpus/ciphered_file";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int inputs = 0, headers = 0, deciphered = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto result =
            morvane::fuzz::RunCipherInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        EXPECT_TRUE(result.consistent) << entry.path();
        ++inputs;
        headers += result.headerAccepted;
        deciphered += result.deciphered;
    }
    // The seeds made under the fuzz key must still decipher, or the corpus
    // would only ever test refusals.
    EXPECT_GT(inputs, 10);
    EXPECT_GT(headers, 3);
    EXPECT_GE(deciphered, 3);
}

}  // namespace
