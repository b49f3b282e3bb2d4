// libFuzzer entry for the RTF reader and writer: a crash, a sanitizer report, a hang
// or a document that does not survive the round trip is a fault.
#include <cstddef>
#include <cstdint>

#include "rtf_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!morvane::fuzz::RunRtfInput(data, size)) __builtin_trap();
    return 0;
}
