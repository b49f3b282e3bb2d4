#pragma once
// One fuzz input: parse it as a filter and, when it parses, run it over a few fixed
// records. Shared by the libFuzzer target and the corpus replay test.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dataset/filter_expression.h"

namespace morvane::fuzz {

struct FilterRunResult {
    bool parsed = false;
    // False when a record passed both the expression and its negation.
    bool consistent = true;
};

inline const std::vector<dataset::FieldDef>& FilterFuzzFields() {
    static const std::vector<dataset::FieldDef> fields = [] {
        std::vector<dataset::FieldDef> f;
        for (int i = 1; i <= 23; ++i) {
            const bool number = i == 5 || i == 6 || i == 7;
            std::string name = "F";
            name += static_cast<char>('0' + i / 10);
            name += static_cast<char>('0' + i % 10);
            f.push_back(
                {name, number ? dataset::FieldKind::Number : dataset::FieldKind::Text, number ? 0 : 4000});
        }
        return f;
    }();
    return fields;
}

class FilterFuzzRecord : public dataset::RecordAccess {
public:
    FilterFuzzRecord(std::vector<std::string> texts, double f05, double f06, double f07)
        : texts_(std::move(texts)), numbers_{f05, f06, f07} {
        texts_.resize(23);
    }
    std::string_view Text(int field) const override { return texts_[field]; }
    bool IsNull(int field) const override { return texts_[field].empty(); }
    double Number(int field) const override { return field >= 4 && field <= 6 ? numbers_[field - 4] : 0.0; }

private:
    std::vector<std::string> texts_;
    double numbers_[3];
};

// Text, number-looking text, accented, wildcard and quote characters, nulls, a long value.
inline const std::vector<FilterFuzzRecord>& FilterFuzzRecords() {
    static const std::vector<FilterFuzzRecord> records = {
        FilterFuzzRecord(
            {"Dupont", "Paul", "Paris", "12,5", "136", "-3", "0", "x", "", "", "", "", "", "photo.jpg"}, 136,
            -3, 0),
        FilterFuzzRecord(
            {"\xC9lise", "Jean-Paul", "", " 7 ", "", "1e300", "", "O'Brien", "50%", "a*b", "_",    "\"q\"",
             "",         "",          "", "",    "", "",      "", "",        "",    "",    "a|b|c"},
            0, 1e300, -0.0),
        FilterFuzzRecord({}, 0, 0, 0),
        FilterFuzzRecord({std::string(300, 'a') + "b", "PAULINE", "\xE9\xE8\xC0", "abc", "2.5", "",
                          std::string(1, '\xFF'), "\x01\x02"},
                         2.5, 1e-300, -1e308),
    };
    return records;
}

inline FilterRunResult RunFilterInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto& fields = FilterFuzzFields();
    FilterRunResult result;
    dataset::FilterExpression filter;
    try {
        filter = dataset::FilterExpression::Parse(text, fields);
    } catch (const dataset::FilterSyntaxError&) {
        return result;
    }
    result.parsed = true;
    if (filter.IsEmpty()) return result;
    // A whole expression in parentheses is the same expression, so its negation is
    // well formed unless the nesting limit stops it.
    dataset::FilterExpression negated;
    bool haveNegated = true;
    try {
        negated = dataset::FilterExpression::Parse("NOT (" + std::string(text) + "\n)", fields);
    } catch (const dataset::FilterSyntaxError&) {
        haveNegated = false;
    }
    for (const auto& record : FilterFuzzRecords()) {
        const bool passes = filter.Matches(record);
        if (haveNegated && passes && negated.Matches(record)) result.consistent = false;
    }
    return result;
}

}  // namespace morvane::fuzz
