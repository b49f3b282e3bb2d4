#pragma once
// Text form of number field values: what the grid shows, what the data file
// holds, and what a user may type.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/value_text.h"

namespace morvane::dataset {

// Longest text FormatNumber can produce.
constexpr std::size_t kMaxNumberText = morvane::kMaxNumberText;

// Shortest text that reads back as the very same value (up to 17 significant
// digits), '.' as decimal point, "1E20" form only outside 1E-5 <= |v| < 1E15.
// Writes into out (at least kMaxNumberText bytes) and returns the length.
std::size_t FormatNumber(double value, char* out);
std::string FormatNumber(double value);

// Strict form of the data file: optional sign, digits, '.', exponent. No blanks,
// no ',' and nothing else; infinite or NaN values are refused.
std::optional<double> ParseNumber(std::string_view text);

// What a user may type: blanks around are ignored and a single ',' stands for
// '.'. An empty text gives a null (nullopt with *isNull set); anything
// unreadable gives nullopt with *isNull cleared.
std::optional<double> ParseTypedNumber(std::string_view text, bool* isNull);

// The one reader of a number field's stored text, for the loader and the
// retype count alike: the data file's form, else what a user may type. Blank
// text is null (*isNull set); nullopt with *isNull cleared is not a number.
std::optional<double> ReadNumberValue(std::string_view text, bool* isNull);

// True when text is exactly what FormatNumber writes for its value, so a loader
// can keep the bytes it read instead of formatting them again.
bool IsCanonicalNumberText(std::string_view text);

}  // namespace morvane::dataset
