// libFuzzer entry for the converter's renaming of the pictures' attribute: any
// crash, sanitizer report, hang or trap below is a fault.
#include <cstddef>
#include <cstdint>

#include "row_picture_renamer_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!morvane::fuzz::RunRenamerInput(data, size).consistent) __builtin_trap();
    return 0;
}
