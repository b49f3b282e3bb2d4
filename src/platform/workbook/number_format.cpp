/*
 * Decides how a number is to be shown, from a format code or a built-in id, and converts between
 * day counts and calendar dates. ClassifyFormatCode walks the first section of a code and gathers
 * what it meets in a FormatSeen, with TakeBracket and TakeLetter handling the longer tokens;
 * StyleOf then turns those flags into a NumberStyle. The date functions work on days since
 * 1899-12-30, and the two serial functions bring file values to that count first.
 */
#include "platform/workbook/number_format.h"

namespace morvane::workbook {

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

}  // namespace

namespace {

// What the first section of a format code shows, as far as it has been read.
struct FormatSeen {
    bool date = false, time = false, seconds = false, percent = false, scientific = false;
    bool digitSeen = false, afterPoint = false;
    int decimals = 0;
    bool monthOrMinute = false;
};

// The inside of [...]: [h], [mm], [ss] are elapsed time; anything else is a
// colour, a condition or a locale.
void TakeBracket(std::string_view inside, FormatSeen& f) {
    if (inside.empty()) return;
    char k = Lower(inside[0]);
    bool same = true;
    // The whole inside must repeat one letter: [mm] is elapsed minutes, while [Magenta] also
    // starts with m but says nothing about time.
    for (char x : inside) same = same && Lower(x) == k;
    if (same && (k == 'h' || k == 'm' || k == 's')) {
        f.time = true;
        f.seconds = f.seconds || k == 's';
    }
}

// A letter before any digit, at i: a part of a date or a time. Returns where
// the letter's token ends.
std::size_t TakeLetter(std::string_view code, std::size_t i, FormatSeen& f) {
    const char l = Lower(code[i]);
    if (l == 'y' || l == 'd' || l == 'b') {
        f.date = true;
    } else if (l == 'h') {
        f.time = true;
    } else if (l == 's') {
        f.time = true;
        f.seconds = true;
    } else if (l == 'm') {
        f.monthOrMinute = true;
    } else if (l == 'a' && code.substr(i, 5).size() == 5 &&
               (code.compare(i, 5, "AM/PM") == 0 || code.compare(i, 5, "am/pm") == 0)) {
        f.time = true;
        // Left on the token's last character, because the caller's loop adds one more.
        i += 4;
    } else if (l == 'g' && code.size() - i >= 7 && Lower(code[i + 1]) == 'e') {
        i += 6;  // "General"
    }
    return i;
}

NumberStyle StyleOf(FormatSeen f) {
    NumberStyle style;
    if (!f.digitSeen && (f.date || f.time || f.monthOrMinute)) {
        // "m" alone is a month; next to hours or seconds it is minutes.
        if (f.monthOrMinute && !f.time) f.date = true;
        style.shape = f.date && f.time ? NumberShape::DateTime
                      : f.date         ? NumberShape::Date
                                       : NumberShape::Time;
        style.seconds = f.seconds || style.shape == NumberShape::Date;
        return style;
    }
    // Codes without digits, such as "@", and scientific ones keep the default style.
    if (!f.digitSeen || f.scientific) return style;
    if (f.decimals > 30) f.decimals = 30;
    style.shape = f.percent ? NumberShape::Percent : NumberShape::Fixed;
    style.decimals = static_cast<std::uint8_t>(f.decimals);
    return style;
}

}  // namespace

NumberStyle ClassifyFormatCode(std::string_view code) {
    FormatSeen f;
    for (std::size_t i = 0; i < code.size(); ++i) {
        char c = code[i];
        if (c == ';') break;  // the first section decides
        if (c == '"') {
            auto end = code.find('"', i + 1);
            if (end == std::string_view::npos) break;
            i = end;
            continue;
        }
        if (c == '\\' || c == '_' || c == '*') {
            ++i;  // the next character is shown as it is, or is padding
            continue;
        }
        if (c == '[') {
            auto end = code.find(']', i + 1);
            if (end == std::string_view::npos) break;
            TakeBracket(code.substr(i + 1, end - i - 1), f);
            i = end;
            continue;
        }
        // Worked out afresh for each character, since the order matters: a digit sign after a date
        // or time letter is part of the time, and one before it makes the code a number.
        const bool dateSeen = f.date || f.time || f.monthOrMinute;
        if (c == '0' || c == '#' || c == '?') {
            if (dateSeen) continue;  // "mm:ss.0": tenths of a second
            f.digitSeen = true;
            if (f.afterPoint) ++f.decimals;
            continue;
        }
        // A character that gets this far ends the count of decimals. In "0.00E+00" the zeros of
        // the exponent therefore do not add to the two decimals.
        f.afterPoint = false;
        if (c == '.') {
            f.afterPoint = !dateSeen && f.decimals == 0;
            continue;
        }
        if (c == '%') {
            f.percent = true;
            continue;
        }
        if ((c == 'E' || c == 'e') && i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-')) {
            f.scientific = true;
            ++i;
            continue;
        }
        if (f.digitSeen) continue;  // letters after digits are literal text
        i = TakeLetter(code, i, f);
    }
    return StyleOf(f);
}

NumberStyle BuiltInFormat(std::uint32_t id) {
    auto fixed = [](std::uint8_t d) { return NumberStyle{NumberShape::Fixed, d, true}; };
    auto percent = [](std::uint8_t d) { return NumberStyle{NumberShape::Percent, d, true}; };
    auto date = NumberStyle{NumberShape::Date, 0, true};
    auto time = [](bool s) { return NumberStyle{NumberShape::Time, 0, s}; };
    switch (id) {
        case 1:
        case 3:
        case 5:
        case 6:
        case 37:
        case 38:
        case 41:
        case 42:
        case 59:
        case 61:
            return fixed(0);
        case 2:
        case 4:
        case 7:
        case 8:
        case 39:
        case 40:
        case 43:
        case 44:
        case 60:
        case 62:
            return fixed(2);
        case 9:
        case 67:
        case 68:
            return percent(0);
        case 10:
        case 69:
        case 70:
            return percent(2);
        case 14:
        case 15:
        case 16:
        case 17:
            return date;
        case 18:
        case 20:
            return time(false);
        case 19:
        case 21:
        case 45:
        case 46:
        case 47:
            return time(true);
        case 22:
            return NumberStyle{NumberShape::DateTime, 0, false};
        default:
            break;
    }
    // Ids with no case and outside these ranges, such as 0 or 49, get the default style.
    if ((id >= 27 && id <= 36) || (id >= 50 && id <= 58) || (id >= 71 && id <= 81)) return date;
    return {};
}

// Serial 1 becomes 2, which is 1900-01-01, and 59 becomes 60, 28 February. Serial 60, the day that
// never was, and serial 61 both give 61, 1 March.
double FromSerial1900(double serial) {
    // The 1900 system counts a 29 February 1900 that never was; before it,
    // its day numbers are one short of the true count.
    return serial < 61 ? serial + 1 : serial;
}

double FromSerial1904(double serial) {
    // Serial 0 is 1904-01-01: two days to 1900-01-01, then four years of 365 days, make 1462.
    return serial + 1462;
}

std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day comes last. For 1900-03-01, era is 4, yoe 300, doy 0 and doe 109572, which gives day 61.
    y -= m <= 2;
    // C++ division cuts toward zero; the shift makes negative years round down, which keeps yoe
    // within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<std::int64_t>(y - era * 400);
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 1970-01-01 is day 25569 after 1899-12-30.
    return era * 146097 + doe - 719468 + 25569;
}

void CivilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
    std::int64_t z = days - 25569 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<std::int64_t>(z - era * 146097);
    // Takes the leap days out before dividing by 365. Day 61 has doe 109572, and (109572 - 75 + 3
    // - 0) / 365 is 300, so the year is 1900.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    // January and February go back to the calendar year that DaysFromCivil moved them out of.
    year = yoe + era * 400 + (month <= 2);
}

}  // namespace morvane::workbook
