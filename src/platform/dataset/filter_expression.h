#pragma once
// The filter language of the record engine: compiled once from text, then tested
// against every record with no allocation and no locale call.
//
// Language:
//   field names (as given in the field list, any case), 'text' literals ('' is one
//   quote), unquoted numbers (123, 1.5, .5, 2e3; a leading '-' is the unary minus,
//   so -9 and -(8+1) work), + - * / on numbers, = <> < > <= >=, LIKE and NOT LIKE
//   (% any run, _ one character), IS NULL, IS NOT NULL, = NULL / = BLANK (same as
//   IS NULL, <> likewise), UPPER() and LOWER() on text, NOT, AND, OR, parentheses.
//   Keywords in any case. NOT binds looser than a comparison and tighter than AND;
//   AND tighter than OR.
//
// Meaning:
//   - Text comparisons ignore case (kLowerTable) but not accents. '=' against a
//     literal ending in '*' is "begins with", starting with '*' "ends with", both
//     "contains"; a '*' inside the literal, or with any other operator, is an
//     ordinary character, and so are '%' and '_' outside LIKE. '<' and '>' on text
//     order by the accent-free lower case (kBaseTable) first and the lower case
//     second, so that e < é < f.
//   - A null value (an empty text counts as null) makes every comparison and LIKE
//     unknown; only IS NULL accepts it. NOT of unknown stays unknown, AND / OR
//     follow the usual three-valued rules, and a record passes only on "true".
//   - A number field against a quoted literal compares with the literal read as a
//     number ('.' or ',' as decimal point, blanks around ignored); a literal that
//     is not a number is a syntax error, except with the '*' forms of '=' and with
//     LIKE, which both test the field's text form.
//   - A text field against a number (or in arithmetic) is read as a number for
//     each record; a value that is not a number makes the comparison unknown.
//   - Division by zero makes the comparison unknown.
//   - Empty or blank text is no filter: every record passes.
// Nesting deeper than kMaxDepth (parentheses, NOT, unary minus) is a syntax error.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dataset/record_access.h"

namespace morvane::dataset {

class FilterSyntaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FilterExpression {
public:
    static constexpr int kMaxDepth = 200;

    // Accepts every record.
    FilterExpression() = default;

    // Throws FilterSyntaxError on text that cannot be parsed or names a field that
    // is not in `fields`; field indexes given to RecordAccess are positions in `fields`.
    static FilterExpression Parse(std::string_view text, const std::vector<FieldDef>& fields);

    bool Matches(const RecordAccess& record) const;
    bool operator()(const RecordAccess& record) const { return Matches(record); }

    // True for the expression of empty text, which lets every record through.
    bool IsEmpty() const { return program_ == nullptr; }

    class Program;

private:
    explicit FilterExpression(std::shared_ptr<const Program> program) : program_(std::move(program)) {}

    // Shared and immutable, so that copies (the engine keeps one in a std::function) are cheap.
    std::shared_ptr<const Program> program_;
};

}  // namespace morvane::dataset
