// Replays the fuzz corpus of the data file reader through the same harness as
// the fuzzer: every input it accepts survives a save and a reload unchanged.
#include <gtest/gtest.h>

#include <string>

#include "../../../fuzz/datapacket_harness.h"
#include "support/test_files.h"

namespace {

TEST(DatapacketCorpusTest, EveryAcceptedInputSurvivesASaveAndReload) {
    int inputs = 0, accepted = 0, withRecords = 0;
    for (const auto& input : morvane::test::CorpusInputs("datapacket")) {
        const auto result = morvane::fuzz::RunDatapacketInput(input.Data(), input.bytes.size());
        EXPECT_TRUE(result.consistent) << input.path;
        ++inputs;
        accepted += result.accepted;
        withRecords += result.records > 0;
    }
    // A corpus the reader refuses whole would no longer reach the round trip.
    EXPECT_GT(inputs, 50);
    EXPECT_GT(accepted, 10);
    EXPECT_GT(withRecords, 5);
}

}  // namespace
