// libFuzzer entry for the filter language: any crash, sanitizer report, hang or
// trap below is a fault.
#include <cstddef>
#include <cstdint>

#include "filter_expression_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!morvane::fuzz::RunFilterInput(data, size).consistent) __builtin_trap();
    return 0;
}
