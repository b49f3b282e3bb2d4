/*
 * Converts number fields between double and text. ParseNumber is the strict reader on which the
 * others rest: ParseTypedNumber trims blanks and turns a decimal comma into '.' before calling it,
 * and ReadNumberValue tries strict first, then typed. IsCanonicalNumberText judges a text by its
 * shape and formats the value only when the digit count leaves doubt.
 */
#include "platform/dataset/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "base/value_text.h"

namespace morvane::dataset {

std::size_t FormatNumber(double value, char* out) {
    return FormatExactNumber(value, '.', out);
}

std::string FormatNumber(double value) {
    char buf[kMaxNumberText];
    return std::string(buf, FormatNumber(value, buf));
}

std::optional<double> ParseNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const char* b = text.data();
    const char* e = b + text.size();
    if (*b == '+') {
        ++b;
        // from_chars takes a '-' itself, so without this "+-5" would read as -5.
        if (b < e && *b == '-') return std::nullopt;
    }
    // from_chars also reads "inf", "nan" and hex floats; only plain decimals are numbers here.
    for (const char* p = b; p < e; ++p) {
        char c = *p;
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
    }
    double v = 0;
    auto [ptr, ec] = std::from_chars(b, e, v, std::chars_format::general);
    // The character check lets "1-2" through; from_chars stops after the 1, and ptr != e refuses
    // it.
    if (ec != std::errc() || ptr != e || !std::isfinite(v)) return std::nullopt;
    if (v == 0) v = 0;  // fold -0 so that equal values order and compare alike
    return v;
}

std::optional<double> ParseTypedNumber(std::string_view text, bool* isNull) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    *isNull = text.empty();
    if (text.empty()) return std::nullopt;
    std::string t(text);
    std::size_t comma = t.find(',');
    if (comma != std::string::npos) {
        // A comma is only ever a decimal point: "1,5" becomes "1.5", while "1,234.5" and "1,2,3"
        // are refused.
        if (t.find(',', comma + 1) != std::string::npos || t.find('.') != std::string::npos)
            return std::nullopt;
        t[comma] = '.';
    }
    return ParseNumber(t);
}

std::optional<double> ReadNumberValue(std::string_view text, bool* isNull) {
    *isNull = false;
    // The typed form runs only after a strict failure, and it then sets *isNull for blank text.
    if (auto v = ParseNumber(text)) return v;
    return ParseTypedNumber(text, isNull);
}

bool IsCanonicalNumberText(std::string_view t) {
    std::size_t i = 0, n = t.size();
    bool negative = i < n && t[i] == '-';
    if (negative) ++i;
    if (i >= n) return false;
    int significant = 0;
    bool intZero = t[i] == '0';
    if (intZero) {
        ++i;
    } else {
        if (t[i] < '1' || t[i] > '9') return false;
        while (i < n && t[i] >= '0' && t[i] <= '9') ++i, ++significant;
    }
    // Up to 15 digits a text reads back to itself; 16 or 17 may be more than the
    // value needs, which only formatting tells.
    auto shortest = [&] {
        if (significant <= 15) return true;
        if (significant > 17) return false;
        auto v = ParseNumber(t);
        return v && FormatNumber(*v) == t;
    };
    // "-0" is refused because ParseNumber folds it to 0, which has no sign.
    if (i == n) return !(intZero && negative) && shortest();
    // Refuses "1." and "1.50", whose last character the shortest form would drop.
    if (t[i] != '.' || i + 1 == n || t[n - 1] == '0') return false;
    ++i;
    int leadingZeros = 0;
    if (intZero)
        while (i < n && t[i] == '0') ++i, ++leadingZeros;
    // "0.00001" has four zeros after the point and passes; "0.000001" has five and does not.
    if (intZero && leadingZeros > 4) return false;  // below 1E-5 the exponent form is used
    for (; i < n; ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        ++significant;
    }
    return shortest();
}

}  // namespace morvane::dataset
