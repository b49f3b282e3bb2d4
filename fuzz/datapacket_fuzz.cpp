// libFuzzer entry for the data file reader: any crash, sanitizer report, hang or trap
// below is a fault.
#include <cstddef>
#include <cstdint>

#include "datapacket_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!morvane::fuzz::RunDatapacketInput(data, size).consistent) __builtin_trap();
    return 0;
}
