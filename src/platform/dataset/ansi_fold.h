#pragma once
// Byte tables over Windows-1252 text, shared by ordering, locate, filtering and
// searching, so that every one of them agrees on what "the same letter" is.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace morvane::dataset {

// Lower case of each byte ('E' -> 'e', 0xC9 'É' -> 0xE9 'é'); other bytes map to themselves.
extern const std::array<std::uint8_t, 256> kLowerTable;
// Lower case without accent ('É', 'é', 'e', 'E' -> 'e'; 0xC7 'Ç' -> 'c'); ligatures and
// letters without a plain base keep their lower case.
extern const std::array<std::uint8_t, 256> kBaseTable;

inline std::uint8_t FoldCase(char c) {
    return kLowerTable[static_cast<std::uint8_t>(c)];
}
inline std::uint8_t FoldBase(char c) {
    return kBaseTable[static_cast<std::uint8_t>(c)];
}

std::string LowerAnsi(std::string_view text);

// Case-insensitive equality of two Windows-1252 texts.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// Case-insensitive "a begins with prefix".
bool StartsWithIgnoreCase(std::string_view a, std::string_view prefix);

}  // namespace morvane::dataset
