#pragma once
// How imported numbers and dates become record text: one rule for the dBase and
// spreadsheet imports, in the program, the command line and the tests alike.
// French writes a decimal comma, any other language flag a decimal point; both
// write dates day first (dd/mm/yyyy). No thousands separator, no padding, and
// no zeros beyond what the value itself needs.
#include <cstddef>
#include <string>

namespace morvane {

// Longest text FormatShortestNumber can produce.
inline constexpr std::size_t kMaxNumberText = 32;

// Shortest text that reads back as the same value, cut to 15 significant
// digits, with the given decimal separator; the "1E20" form only outside
// 1E-5 <= |v| < 1E15. Zero, -0 and non-finite values give "0". Writes into out
// (at least kMaxNumberText bytes) and returns the length.
std::size_t FormatShortestNumber(double value, char decimalSeparator, char* out);

// The same layout with every digit needed to read back the very same double
// (up to 17), for values that are stored rather than shown.
std::size_t FormatExactNumber(double value, char decimalSeparator, char* out);

std::string NumberText(double value, char languageFlag);

// A calendar date as dd/mm/yyyy; a date the calendar does not have (month 13,
// 30 February, year 0) gives an empty text rather than a made-up one.
std::string DateText(int year, int month, int day, char languageFlag);

// The date, then " hh:mm:ss" unless the time is midnight, as a date column
// shows a value that carries no time.
std::string DateTimeText(int year, int month, int day, int hour, int minute, int second, char languageFlag);

}  // namespace morvane
