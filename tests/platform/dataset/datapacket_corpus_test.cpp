// Replays the fuzz corpus of the data file reader through the same harness as
// the fuzzer: every input it accepts survives a save and a reload unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../../../fuzz/datapacket_harness.h"

namespace {

TEST(DatapacketCorpusTest, EveryAcceptedInputSurvivesASaveAndReload) {
    const std::filesystem::path dir = std::filesystem::path(MORVANE_SOURCE_DIR) / "fuzz/corpus/datapacket";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int inputs = 0, accepted = 0, withRecords = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto result = morvane::fuzz::RunDatapacketInput(
            reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        EXPECT_TRUE(result.consistent) << entry.path();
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
