/*
 * Turns a cell into the text a spreadsheet would show for it, and a column number into its
 * letters. CellText settles empty, text, error and boolean cells at once; a number goes on by the
 * shape of its style to NumberText, to FixedNumber, or to the day and time helpers. The language
 * flag 'F' gives a decimal comma and French boolean words, and is handed on to the formatters of
 * days and general numbers. The functions share no state, so calls may come in any order.
 */
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/value_text.h"
#include "platform/workbook/number_format.h"
#include "platform/workbook/workbook.h"

namespace morvane::workbook {

namespace {

// Rounded half away from zero on the value's 15 significant digits, as
// spreadsheets round what they show (0.5 with no decimals shows 1, 1.005 with
// two shows 1.01).
std::string FixedNumber(double value, int decimals, char point) {
    if (!std::isfinite(value)) return "0";
    std::string digits;
    int exponent = 0;  // power of ten of digits[0]
    bool negative = value < 0;
    if (value != 0) {
        char buf[64];
        // One digit before the point and 14 after it make the 15 significant digits. 1.005 is
        // stored slightly below its written value; this step brings it back to 1.00500000000000,
        // so that the later cut to two decimals sees a 5 and rounds up.
        auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
        std::string sci(buf, res.ptr);
        auto e = sci.find('e');
        for (std::size_t i = 0; i < e; ++i)
            if (sci[i] != '.') digits += sci[i];
        exponent = std::stoi(sci.substr(e + 1));
    }
    // Keep the digits down to 10^-decimals, rounding on the next one.
    const int keep = exponent + 1 + decimals;
    // keep is the number of leading digits that survive. 0.04 without decimals has exponent -2 and
    // keep -1, too small to round up, so it becomes zero. With keep 0 the first digit still
    // decides, as for 0.5.
    if (keep < 0 || digits.empty()) {
        digits.clear();
    } else if (keep < static_cast<int>(digits.size())) {
        bool up = digits[static_cast<std::size_t>(keep)] >= '5';
        digits.resize(static_cast<std::size_t>(keep));
        if (up) {
            int i = keep - 1;
            for (; i >= 0; --i) {
                if (digits[static_cast<std::size_t>(i)] == '9') {
                    digits[static_cast<std::size_t>(i)] = '0';
                } else {
                    ++digits[static_cast<std::size_t>(i)];
                    break;
                }
            }
            // The carry ran off the front: 9.99 with one decimal keeps 99, which turns to 00, then
            // gains a 1 and a higher exponent to give 10.0.
            if (i < 0) {
                digits.insert(digits.begin(), '1');
                ++exponent;
            }
        }
    }
    // Lay the digits out: integer part, then exactly decimals digits.
    auto digitAt = [&](int power) {
        int index = exponent - power;
        return index >= 0 && index < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(index)]
                                                                     : '0';
    };
    std::string out;
    for (int power = exponent > 0 ? exponent : 0; power >= 0; --power) out += digitAt(power);
    if (decimals > 0) {
        out += point;
        for (int power = -1; power >= -decimals; --power) out += digitAt(power);
    }
    // A value that rounds to zero loses its sign: -0.004 with two decimals shows 0.00.
    if (negative && out.find_first_not_of(std::string("0") + point) != std::string::npos)
        out.insert(out.begin(), '-');
    return out;
}

std::string TwoDigits(unsigned v) {
    return {static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
}

std::string DayText(std::int64_t days, char languageFlag) {
    std::int64_t y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    return DateText(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d), languageFlag);
}

std::string TimeText(std::int64_t secondsOfDay, bool seconds) {
    auto h = static_cast<unsigned>(secondsOfDay / 3600);
    auto mi = static_cast<unsigned>(secondsOfDay / 60 % 60);
    auto s = static_cast<unsigned>(secondsOfDay % 60);
    std::string out = TwoDigits(h) + ":" + TwoDigits(mi);
    if (seconds) out += ":" + TwoDigits(s);
    return out;
}

}  // namespace

std::string CellText(const Cell& cell, char languageFlag) {
    const bool french = languageFlag == 'F';
    const char point = french ? ',' : '.';
    switch (cell.kind) {
        case CellKind::Empty:
            return {};
        case CellKind::Text:
        case CellKind::Error:
            return cell.text;
        case CellKind::Boolean:
            return cell.boolean ? (french ? "VRAI" : "TRUE") : (french ? "FAUX" : "FALSE");
        case CellKind::Number:
            break;
    }
    const double v = cell.number;
    switch (cell.style.shape) {
        case NumberShape::General:
            return NumberText(v, languageFlag);
        case NumberShape::Fixed:
            return FixedNumber(v, cell.style.decimals, point);
        case NumberShape::Percent:
            return FixedNumber(v * 100, cell.style.decimals, point) + "%";
        case NumberShape::Date:
        case NumberShape::Time:
        case NumberShape::DateTime:
            break;
    }
    // Day counts outside years 1 to 9999 are no date a spreadsheet shows.
    if (!std::isfinite(v) || v < -693593 || v >= 2958466) return NumberText(v, languageFlag);
    // Rounded to the second, as spreadsheets show them.
    auto totalSeconds = static_cast<std::int64_t>(std::floor(v * 86400 + 0.5));
    // Division that rounds down, so that the seconds of the day stay between 0 and 86399 before
    // 1899-12-30 too: -1 second is day -1 at 23:59:59. Because rounding came before this split,
    // 0.999999 carries into day 1 at 00:00:00.
    std::int64_t days = totalSeconds >= 0 ? totalSeconds / 86400 : -((-totalSeconds + 86399) / 86400);
    std::int64_t secondsOfDay = totalSeconds - days * 86400;
    switch (cell.style.shape) {
        case NumberShape::Date:
            return DayText(days, languageFlag);
        case NumberShape::Time:
            return TimeText(secondsOfDay, cell.style.seconds);
        default:
            return DayText(days, languageFlag) + " " + TimeText(secondsOfDay, cell.style.seconds);
    }
}

std::string ColumnName(std::uint32_t column) {
    std::string name;
    // Letters count from 1 with no zero digit, hence the decrement before each division: 28
    // becomes 27, gives B and leaves 1, which becomes 0 and gives A, so AB. Column 0 gives an
    // empty name.
    while (column > 0) {
        --column;
        name.insert(name.begin(), static_cast<char>('A' + column % 26));
        column /= 26;
    }
    return name;
}

}  // namespace morvane::workbook
