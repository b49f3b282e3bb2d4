#pragma once
// Records for the report tests, given as rows of field texts (Windows-1252);
// a field past the end of its row reads empty.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/report/report_model.h"

namespace morvane::test {

class Records : public report::RecordSource {
public:
    explicit Records(std::vector<std::vector<std::string>> rows) : rows_(std::move(rows)) {}
    // count records whose F01..F22 read "r<record>f<field number>".
    static Records Numbered(int count) {
        std::vector<std::vector<std::string>> rows;
        for (int i = 0; i < count; ++i) {
            std::vector<std::string> row(23);
            for (int f = 0; f < 22; ++f)
                row[static_cast<std::size_t>(f)] = "r" + std::to_string(i) + "f" + std::to_string(f + 1);
            rows.push_back(row);
        }
        return Records(rows);
    }
    int RecordCount() const override { return static_cast<int>(rows_.size()); }
    std::string_view Text(int record, int field) const override {
        const auto& row = rows_.at(static_cast<std::size_t>(record));
        return static_cast<std::size_t>(field) < row.size()
                   ? std::string_view(row[static_cast<std::size_t>(field)])
                   : std::string_view();
    }

private:
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace morvane::test
