// libFuzzer entry for the reader of ciphered files: any crash, sanitizer report, hang or trap
// below is a fault.
#include <cstddef>
#include <cstdint>

#include "ciphered_file_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!morvane::fuzz::RunCipherInput(data, size).consistent) __builtin_trap();
    return 0;
}
