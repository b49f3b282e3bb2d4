// libFuzzer target of the .xls reader.
#include <cstddef>
#include <cstdint>

#include "workbook_harness.h"

// libFuzzer calls this before it parses its flags, so the memory limit put into argv still counts
// for the run.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    morvane::fuzz::LimitWorkbookFuzzRss(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)morvane::fuzz::RunWorkbookInput(morvane::fuzz::WorkbookKind::Xls, data, size);
    return 0;
}
