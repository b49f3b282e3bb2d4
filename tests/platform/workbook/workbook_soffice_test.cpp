// Our workbooks against LibreOffice's: what it reads from ours, and what we
// read from its own. Skipped when LibreOffice is not installed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/workbook/workbook.h"
#include "platform/workbook/workbook_writer.h"
#include "support/sheet_files.h"
#include "support/soffice.h"
#include "support/test_files.h"

namespace morvane::workbook {
namespace {

namespace fs = std::filesystem;

#define SKIP_WITHOUT_SOFFICE() \
    if (test::SofficePath().empty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed"

// LibreOffice's CSV export ends the lines inside a cell with LF alone.
std::string Lf(std::string s) {
    for (auto p = s.find("\r\n"); p != std::string::npos; p = s.find("\r\n", p)) s.erase(p, 1);
    return s;
}

std::vector<std::vector<std::string>> ReadCsv(const std::string& path) {
    return test::ParseCsv(test::ReadBytes(path));
}

// Our text of a cell in LibreOffice's notation, where the two differ on
// purpose: it shows a date with its locale's two-digit year where the
// program's rule writes four digits, and it reads the boolean cells of its own
// .xls files as the numbers 1 and 0 (the file holds BOOLERR records, which
// Excel shows as TRUE and FALSE, as we do).
std::string InLibreOfficeNotation(const Cell& cell, Format format) {
    std::string text = Lf(CellText(cell, 'E'));
    const bool dated = cell.style.shape == NumberShape::Date || cell.style.shape == NumberShape::DateTime;
    if (cell.kind == CellKind::Number && dated && text.size() >= 10)
        return text.substr(0, 6) + text.substr(8);
    if (cell.kind == CellKind::Boolean && format == Format::Xls) return cell.boolean ? "1" : "0";
    return text;
}

// Our text of every cell that LibreOffice's CSV lists, compared cell by cell.
void ExpectSameAsCsv(const Sheet& sheet, Format format, const std::vector<std::vector<std::string>>& csv) {
    ASSERT_FALSE(csv.empty());
    for (std::size_t r = 0; r < csv.size(); ++r)
        for (std::size_t c = 0; c < csv[r].size(); ++c) {
            SCOPED_TRACE(ColumnName(static_cast<std::uint32_t>(c + 1)) + std::to_string(r + 1));
            const Cell cell = sheet.At(static_cast<std::uint32_t>(r + 1), static_cast<std::uint32_t>(c + 1));
            EXPECT_EQ(InLibreOfficeNotation(cell, format), csv[r][c]);
        }
}

TEST(WorkbookWithLibreOffice, ReadsOurWorkbookWithTheSameTexts) {
    SKIP_WITHOUT_SOFFICE();
    test::TempDir dir;
    const std::vector<std::vector<std::string>> rows = {
        {"Nom", "Pr\xC3\xA9nom", "Note"},
        {"\xC3\x89lodie",
         "Zo\xC3\xA9 \xC3\xA0 l'\xC3\xA9"
         "cole",
         "line 1\nline 2"},
        {"a<b>&\"c'", "", "with\r\nCR LF"},
        {"3,14", "007", "1E5"},
        {"_x000D_ stays", "\xE2\x82\xAC 12", std::string(4000, 'w')},
        {"", "tab\there", "x"},
    };
    const auto path = dir.Path() / "ours.xlsx";
    ASSERT_NO_FATAL_FAILURE(test::WriteSheet(path, rows));
    const std::string csv = test::SofficeCsv(path);
    ASSERT_FALSE(csv.empty()) << "soffice could not convert our workbook";
    const auto read = ReadCsv(csv);
    ASSERT_EQ(read.size(), rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            SCOPED_TRACE(ColumnName(static_cast<std::uint32_t>(c + 1)) + std::to_string(r + 1));
            ASSERT_LT(c, read[r].size());
            EXPECT_EQ(read[r][c], Lf(rows[r][c]));
        }
}

// Accents, numbers with and without decimals, dates, a time, a percentage, a
// boolean, line breaks in cells, empty cells.
const char* const kCsv =
    "Nom,Ville,Montant,Date,Heure,Part,Actif,Note\n"
    "\xC3\x89lodie,Orl\xC3\xA9"
    "ans,1234.5,25/12/2023,14:30:00,12.5%,TRUE,\"deux\nlignes\"\n"
    "Zo\xC3\xAB,S\xC3\xA8te,-7,01/02/1999,08:05:00,100%,FALSE,\n"
    "Fran\xC3\xA7ois,,0.125,29/02/2024,23:59:59,0.5%,TRUE,\"trois\nlignes\nici\"\n"
    ",Bastia,42,31/12/1900,00:00:00,,,vide en A\n";

TEST(WorkbookWithLibreOffice, ReadsItsWorkbooksAsItShowsThem) {
    SKIP_WITHOUT_SOFFICE();
    test::TempDir dir;
    const auto source = dir.Path() / "source.csv";
    test::WriteBytes(source.string(), kCsv);
    for (const char* format : {"xlsx", "xls", "ods"}) {
        SCOPED_TRACE(format);
        const std::string name = std::string("source.") + format;
        // Read as British English: day-first dates, decimal point.
        const std::string book =
            test::SofficeConvert(source, format, dir.Path(), name, "CSV:44,34,76,1,,2057");
        ASSERT_FALSE(book.empty()) << "soffice could not write " << name;
        const std::string csv = test::SofficeCsv(book);
        ASSERT_FALSE(csv.empty());
        auto result = OpenWorkbook(book);
        ASSERT_NE(result.workbook, nullptr) << result.detail;
        Sheet sheet;
        ASSERT_EQ(result.workbook->ReadSheet(0, ReadLimits{}, sheet), ReadError::None);
        ExpectSameAsCsv(sheet, result.workbook->GetFormat(), ReadCsv(csv));
    }
}

// Three sheets, one hidden, named with accents and spaces.
const char* const kFlatOds = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <style:style style:name="hid" style:family="table"><style:table-properties table:display="false"/></style:style>
 </office:automatic-styles>
 <office:body><office:spreadsheet>
  <table:table table:name="Clients">
   <table:table-row><table:table-cell office:value-type="string"><text:p>Nom</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="1"><text:p>1</text:p></table:table-cell></table:table-row>
  </table:table>
  <table:table table:name="Fournisseurs été">
   <table:table-row><table:table-cell office:value-type="string"><text:p>Société</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>a<text:s text:c="3"/>b</text:p><text:p>ligne 2</text:p></table:table-cell></table:table-row>
   <table:table-row table:number-rows-repeated="3"><table:table-cell office:value-type="float" office:value="2.25"><text:p>2.25</text:p></table:table-cell>
    <table:table-cell table:number-columns-repeated="2" office:value-type="string"><text:p>rép</text:p></table:table-cell></table:table-row>
  </table:table>
  <table:table table:name="Caché" table:style-name="hid">
   <table:table-row><table:table-cell office:value-type="string"><text:p>secret</text:p></table:table-cell></table:table-row>
  </table:table>
 </office:spreadsheet></office:body>
</office:document>
)";

TEST(WorkbookWithLibreOffice, ListsAndReadsTheSheetsOfItsWorkbooks) {
    SKIP_WITHOUT_SOFFICE();
    test::TempDir dir;
    const auto source = dir.Path() / "three.fods";
    test::WriteBytes(source.string(), kFlatOds);
    for (const char* format : {"xlsx", "xls", "ods"}) {
        SCOPED_TRACE(format);
        const std::string name = std::string("three.") + format;
        const std::string book = test::SofficeConvert(source, format, dir.Path(), name);
        ASSERT_FALSE(book.empty()) << "soffice could not write " << name;
        auto result = OpenWorkbook(book);
        ASSERT_NE(result.workbook, nullptr) << result.detail;
        const auto& sheets = result.workbook->Sheets();
        ASSERT_EQ(sheets.size(), 3u);
        EXPECT_EQ(sheets[0].name, "Clients");
        EXPECT_EQ(sheets[1].name, "Fournisseurs \xC3\xA9t\xC3\xA9");
        EXPECT_EQ(sheets[2].name, "Cach\xC3\xA9");
        EXPECT_NE(sheets[2].state, SheetState::Visible);
        const std::string csv = test::SofficeCsv(book, 2);
        ASSERT_FALSE(csv.empty());
        Sheet sheet;
        ASSERT_EQ(result.workbook->ReadSheet(1, ReadLimits{}, sheet), ReadError::None);
        const auto rows = ReadCsv(csv);
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[0][1], "a   b\nligne 2");
        ExpectSameAsCsv(sheet, result.workbook->GetFormat(), rows);
    }
}

}  // namespace
}  // namespace morvane::workbook
