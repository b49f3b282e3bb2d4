#pragma once
// Workbooks for the spreadsheet tests, written with the program's own writer:
// rows of texts from A1, an empty text leaving its cell empty.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../fuzz/workbook_harness.h"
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

inline constexpr const char* kSpreadsheetNs =
    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

// The bytes of an .xlsx of one sheet holding rowsXml (<row> elements), and
// the shared strings part when given: for shapes the writer cannot make.
inline std::string XlsxOfRows(const std::string& rowsXml, const std::string& sharedStrings = {}) {
    std::vector<std::pair<std::string, std::string>> parts = {
        {"xl/workbook.xml", std::string("<workbook ") + kSpreadsheetNs +
                                "><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>"},
        {"xl/worksheets/sheet1.xml",
         std::string("<worksheet ") + kSpreadsheetNs + "><sheetData>" + rowsXml + "</sheetData></worksheet>"},
    };
    if (!sharedStrings.empty()) parts.emplace_back("xl/sharedStrings.xml", sharedStrings);
    return fuzz::StoredZip(parts);
}

// The bytes of an .ods of one table holding rowsXml (<table:table-row> elements).
inline std::string OdsOfRows(const std::string& rowsXml) {
    return fuzz::StoredZip({
        {"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
        {"content.xml",
         "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
         "<table:table table:name=\"T\">" +
             rowsXml + "</table:table></office:spreadsheet></office:body></office:document-content>"},
    });
}

// A zip archive of deflated entries at path: a few kilobytes may stand for
// hundreds of megabytes.
inline void WriteDeflatedZip(const std::filesystem::path& path,
                             const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr) << error;
    for (const auto& [name, data] : entries) {
        zip_source_t* source = zip_source_buffer(zip, data.data(), data.size(), 0);
        ASSERT_NE(source, nullptr);
        const zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE);
        ASSERT_GE(index, 0) << zip_strerror(zip);
        ASSERT_EQ(zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1), 0);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

}  // namespace morvane::test
