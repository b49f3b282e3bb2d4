/*
 * Turns doubles, dates and times into text. std::to_chars first writes a number in scientific
 * form, then LayOutNumber takes that text apart and rebuilds it in plain or exponent notation in
 * the caller's buffer. Both public number formatters share this path and differ only in their
 * digit limit. DateTimeText builds on DateText, so an impossible date empties its result too.
 */
#include "base/value_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace morvane {

namespace {

// Lays out "[-]d.ddde[+-]xx" (std::to_chars' scientific form) the program's way.
std::size_t LayOutNumber(const char* sci, const char* end, char decimalSeparator, char* out) {
    // Split into sign, significant digits and exponent.
    bool negative = sci[0] == '-';
    char digits[24];
    int nd = 0;
    const char* p = sci + negative;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') digits[nd++] = *p;
    // std::from_chars accepts a minus sign but no plus, so the '+' of "e+03" is stepped over
    // first.
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
    while (nd > 1 && digits[nd - 1] == '0') --nd;

    char* o = out;
    if (negative) *o++ = '-';
    if (exponent >= -5 && exponent < 15) {
        if (exponent >= 0) {
            // Zeros fill the places up to the units when the digits run out: "1.2e+03" has digits
            // 12 and exponent 3, giving 1200. "1.2345e+03" gives 1234, then the separator and 5.
            for (int i = 0; i <= exponent; ++i) *o++ = i < nd ? digits[i] : '0';
            if (nd > exponent + 1) {
                *o++ = decimalSeparator;
                for (int i = exponent + 1; i < nd; ++i) *o++ = digits[i];
            }
        } else {
            *o++ = '0';
            *o++ = decimalSeparator;
            // "1.23e-03" puts two zeros after the separator, giving 0.00123.
            for (int i = 0; i < -exponent - 1; ++i) *o++ = '0';
            for (int i = 0; i < nd; ++i) *o++ = digits[i];
        }
    } else {
        *o++ = digits[0];
        if (nd > 1) {
            *o++ = decimalSeparator;
            for (int i = 1; i < nd; ++i) *o++ = digits[i];
        }
        *o++ = 'E';
        o = std::to_chars(o, out + kMaxNumberText, exponent).ptr;
    }
    return static_cast<std::size_t>(o - out);
}

// At most 15 significant digits, or every digit the value needs.
std::size_t FormatNumberText(double value, char decimalSeparator, char* out, bool exact) {
    // -0 compares equal to 0, so it leaves here without a sign. Infinities and NaN must not go
    // further, as their text has no digits or exponent to split.
    if (value == 0 || !std::isfinite(value)) {
        out[0] = '0';
        return 1;
    }
    char sci[48];
    char* end = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific).ptr;
    auto countDigits = [&](const char* b, const char* e) {
        int n = 0;
        for (; b < e && *b != 'e'; ++b) n += (*b >= '0' && *b <= '9');
        return n;
    };
    const char* mant = sci + (sci[0] == '-');
    // Precision 14 counts the digits after the point, which makes 15 in all. 0.1 + 0.2 needs 17
    // digits (0.30000000000000004); cut to 15 it ends in zeros, which LayOutNumber strips to leave
    // 0.3.
    if (!exact && countDigits(mant, end) > 15)
        end = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, 14).ptr;
    return LayOutNumber(sci, end, decimalSeparator, out);
}

}  // namespace

std::size_t FormatShortestNumber(double value, char decimalSeparator, char* out) {
    return FormatNumberText(value, decimalSeparator, out, false);
}

std::size_t FormatExactNumber(double value, char decimalSeparator, char* out) {
    return FormatNumberText(value, decimalSeparator, out, true);
}

std::string NumberText(double value, char languageFlag) {
    char buf[kMaxNumberText];
    return std::string(buf, FormatShortestNumber(value, languageFlag == 'F' ? ',' : '.', buf));
}

namespace {

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool IsCalendarDate(int year, int month, int day) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes kDays.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    const int last = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    return day <= last;
}

}  // namespace

std::string DateText(int year, int month, int day, char /*languageFlag*/) {
    if (!IsCalendarDate(year, month, day)) return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", day, month, year);
    return buf;
}

std::string DateTimeText(int year, int month, int day, int hour, int minute, int second, char languageFlag) {
    std::string text = DateText(year, month, day, languageFlag);
    // A bad time empties the whole text, not just the time part; second 60 is refused as well.
    if (text.empty() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return {};
    if (hour == 0 && minute == 0 && second == 0) return text;
    char buf[32];
    std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", hour, minute, second);
    return text + buf;
}

}  // namespace morvane
