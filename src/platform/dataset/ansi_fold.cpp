/*
 * Two 256-entry tables are built here, and texts are folded or compared by looking up each byte.
 * The base table starts as the lower-case one and overwrites accented letters, so unlisted bytes
 * keep their lower case. The text functions use the lower table, so accents still count: 'É'
 * equals 'é' but not 'e'.
 */
#include "platform/dataset/ansi_fold.h"

namespace morvane::dataset {
namespace {

constexpr std::array<std::uint8_t, 256> MakeLower() {
    std::array<std::uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<std::uint8_t>(i);
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<std::uint8_t>(c + 32);
    // These four do not sit 32 below their lower case (0x8A to 0x9A is 16), so the loops cannot
    // cover them.
    t[0x8A] = 0x9A;  // Š
    t[0x8C] = 0x9C;  // Œ
    t[0x8E] = 0x9E;  // Ž
    t[0x9F] = 0xFF;  // Ÿ
    // Without the exception, 0xD7 '×' would fold to 0xF7 '÷'.
    for (int c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7) t[c] = static_cast<std::uint8_t>(c + 32);  // À..Þ except ×
    return t;
}

constexpr std::array<std::uint8_t, 256> MakeBase() {
    std::array<std::uint8_t, 256> t = MakeLower();
    // Both cases must be listed: the copied table sends 0xC9 to 0xE9, not to 'e'.
    auto set = [&t](std::initializer_list<int> bytes, char base) {
        for (int b : bytes) t[b] = static_cast<std::uint8_t>(base);
    };
    set({0x8A, 0x9A}, 's');
    set({0x8E, 0x9E}, 'z');
    set({0x9F, 0xFF, 0xDD, 0xFD}, 'y');
    set({0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5}, 'a');
    set({0xC7, 0xE7}, 'c');
    set({0xC8, 0xC9, 0xCA, 0xCB, 0xE8, 0xE9, 0xEA, 0xEB}, 'e');
    set({0xCC, 0xCD, 0xCE, 0xCF, 0xEC, 0xED, 0xEE, 0xEF}, 'i');
    set({0xD1, 0xF1}, 'n');
    set({0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD8, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF8}, 'o');
    set({0xD9, 0xDA, 0xDB, 0xDC, 0xF9, 0xFA, 0xFB, 0xFC}, 'u');
    return t;
}

}  // namespace

const std::array<std::uint8_t, 256> kLowerTable = MakeLower();
const std::array<std::uint8_t, 256> kBaseTable = MakeBase();

std::string LowerAnsi(std::string_view text) {
    std::string out(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(FoldCase(text[i]));
    return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

bool StartsWithIgnoreCase(std::string_view a, std::string_view prefix) {
    // An empty prefix matches any text.
    return a.size() >= prefix.size() && EqualsIgnoreCase(a.substr(0, prefix.size()), prefix);
}

}  // namespace morvane::dataset
