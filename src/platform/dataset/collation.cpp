/*
 * Compares two texts in passes, each reached only when the earlier ones found no difference: base
 * letters over the shared length, length, lower-cased bytes, then case.
 */
#include "platform/dataset/collation.h"

#include <algorithm>

#include "platform/dataset/ansi_fold.h"

namespace morvane::dataset {
namespace {

inline int Level(std::string_view a, std::string_view b, const std::uint8_t* table) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t x = table[static_cast<std::uint8_t>(a[i])];
        std::uint8_t y = table[static_cast<std::uint8_t>(b[i])];
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

inline bool IsUpper(char c) {
    return FoldCase(c) != static_cast<std::uint8_t>(c);
}

}  // namespace

int CompareCollated(std::string_view a, std::string_view b) {
    if (int c = Level(a, b, kBaseTable.data())) return c;
    // Length outranks accents, so "côte" comes before "cotes". Past this line the sizes are equal,
    // which lets the case loop index b by a's size.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    if (int c = Level(a, b, kLowerTable.data())) return c;
    for (std::size_t i = 0; i < a.size(); ++i) {
        bool x = IsUpper(a[i]), y = IsUpper(b[i]);
        if (x != y) return x ? 1 : -1;
    }
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

}  // namespace morvane::dataset
