// Replays the fuzz corpus of the ciphered file reader through the same harness
// as the fuzzer: the header check follows the layout, and deciphering to
// memory, to a stream and to a file agree, leaving nothing on failure.
#include <gtest/gtest.h>

#include <string>

#include "../../fuzz/ciphered_file_harness.h"
#include "support/test_files.h"

namespace {

TEST(CipheredFileCorpusTest, EveryInputIsJudgedAlikeByEveryWayOfDeciphering) {
    int inputs = 0, headers = 0, deciphered = 0;
    for (const auto& input : morvane::test::CorpusInputs("ciphered_file")) {
        const auto result = morvane::fuzz::RunCipherInput(input.Data(), input.bytes.size());
        EXPECT_TRUE(result.consistent) << input.path;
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
