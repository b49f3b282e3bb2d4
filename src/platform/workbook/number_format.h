#pragma once
// What a spreadsheet number format means for the text of a value: a date, a
// time, a percentage, a fixed count of decimals, or the value as it is.
#include <cstdint>
#include <string_view>

#include "platform/workbook/workbook.h"

namespace morvane::workbook {

// A format code such as "0.00", "dd/mm/yyyy", "[$-40C]d mmmm yyyy;@", "0%".
NumberStyle ClassifyFormatCode(std::string_view code);

// The formats that every .xlsx and .xls knows by number without writing them
// out (0 to 49, and the East Asian date formats).
NumberStyle BuiltInFormat(std::uint32_t id);

// Day counts of the two date systems of .xls and .xlsx files, brought to days
// since 1899-12-30 without the 1900 leap-year fault.
double FromSerial1900(double serial);
double FromSerial1904(double serial);

// Days since 1899-12-30 of a calendar date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day);
void CivilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day);

}  // namespace morvane::workbook
