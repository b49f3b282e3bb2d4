// libFuzzer entry for the breaking of words too wide for a line: a crash, a
// sanitizer report, a hang, a lost character or a word left too wide is a fault.
#include <cstddef>
#include <cstdint>

#include "long_words_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!morvane::fuzz::RunLongWordsInput(data, size)) __builtin_trap();
    return 0;
}
