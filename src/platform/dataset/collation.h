#pragma once
// Order of text values: letters by their base form first, so that "Émile",
// "emile" and "EMILE" stay together, then accents, then case (lower case
// first). The empty text comes before everything.
#include <bit>
#include <cstdint>
#include <string_view>

namespace morvane::dataset {

int CompareCollated(std::string_view a, std::string_view b);

// Maps a finite double to an unsigned key with the same order.
inline std::uint64_t OrderedNumberKey(double v) {
    auto bits = std::bit_cast<std::uint64_t>(v);
    return (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
}

}  // namespace morvane::dataset
