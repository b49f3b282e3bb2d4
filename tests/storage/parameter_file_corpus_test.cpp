// Replays the fuzz corpus of the parameter file reader through the same
// harness as the fuzzer: what it reads is what the bytes say, and the writers
// give it back.
#include <gtest/gtest.h>

#include <string>

#include "../../fuzz/parameter_file_harness.h"
#include "support/test_files.h"

namespace {

TEST(ParameterFileCorpusTest, EveryInputReadsAsItsBytesSayAndWritesBack) {
    int inputs = 0, full = 0;
    for (const auto& input : morvane::test::CorpusInputs("parameter_file")) {
        const auto result = morvane::fuzz::RunParameterInput(input.Data(), input.bytes.size());
        EXPECT_TRUE(result.consistent) << input.path;
        ++inputs;
        full += result.full;
    }
    // Short files and whole ones, so that the writers are reached too.
    EXPECT_GT(inputs, 20);
    EXPECT_GT(full, 3);
    EXPECT_GT(inputs - full, 3);
}

}  // namespace
