#pragma once
// Workbooks for the spreadsheet tests, written with the program's own writer:
// rows of texts from A1, an empty text leaving its cell empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/workbook/workbook_writer.h"

namespace morvane::test {

using SheetTexts = std::vector<std::vector<std::string>>;  // UTF-8

inline void WriteSheet(const std::filesystem::path& path, const SheetTexts& rows) {
    workbook::WorkbookWriter writer;
    ASSERT_TRUE(writer.Begin(path, false, nullptr));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            ASSERT_TRUE(writer.WriteText(static_cast<std::uint32_t>(r + 1), static_cast<std::uint32_t>(c + 1),
                                         rows[r][c], nullptr));
    ASSERT_TRUE(writer.Save(nullptr));
}

// A label row and count records whose A cell is "a<row>".
inline SheetTexts NumberedRows(std::size_t count, std::size_t columns = 1) {
    SheetTexts rows{{"Nom"}};
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<std::string> row(columns);
        row[0] = "a" + std::to_string(i + 2);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace morvane::test
