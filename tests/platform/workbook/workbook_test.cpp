/*
 * Tests the workbook readers and the .xlsx writer. Input comes from three sources: a folder of
 * external sample files, workbooks written here by WorkbookWriter, and small files built byte by
 * byte to hold one chosen defect. The usual path is to open, check that the workbook is not null,
 * read a sheet by index into a Sheet, then look at its cells or their text. Errors may come at
 * opening or only when a sheet is read, and the tests fix which. Sheet indexes start at 0, rows
 * and columns at 1.
 */
#include "platform/workbook/workbook.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../../../fuzz/workbook_harness.h"
#include "platform/workbook/number_format.h"
#include "platform/workbook/workbook_writer.h"
#include "support/sheet_files.h"
#include "support/test_files.h"

namespace morvane::workbook {
namespace {

namespace fs = std::filesystem;

// Builds the path without checking the folder, so callers test for its presence first.
std::string External(const std::string& relative) {
    return test::ExternalDir() + "/workbook/" + relative;
}

// GTEST_SKIP returns from the function it stands in, so this belongs directly in the test body,
// ahead of the first use of External.
#define SKIP_WITHOUT_EXTERNAL() \
    if (test::ExternalDir().empty()) GTEST_SKIP() << "../shared/testdata/external is absent"

std::vector<std::string> SheetNames(const Workbook& wb) {
    std::vector<std::string> names;
    for (const auto& s : wb.Sheets()) names.push_back(s.name);
    return names;
}

// A cell without a value gives an empty string, so a test that must tell an empty cell from an
// empty text uses HasValue.
std::string Text(const Sheet& sheet, std::uint32_t row, std::uint32_t column, char language = 'E') {
    return CellText(sheet.At(row, column), language);
}

// Walks the whole folder. Files named in neither map still have to open, list at least one sheet
// and read without error; the maps add exact names or the exact refusal.
TEST(Workbook, EveryExternalWorkbookListsItsSheetsOrSaysWhyNot) {
    SKIP_WITHOUT_EXTERNAL();
    // Keys are paths relative to the sample folder and names are UTF-8 bytes. The final digit of
    // the issue343 name is written \x31 because a plain 1 after \x82 would be read as part of that
    // hex escape.
    const std::map<std::string, std::vector<std::string>> expected = {
        {"calamine/any_sheets.xls", {"Visible", "Hidden", "VeryHidden"}},
        {"calamine/any_sheets.xlsx", {"Visible", "Hidden", "VeryHidden"}},
        {"calamine/issues.xls", {"datatypes", "Sheet1", "issue2", "issue5", "issue6"}},
        {"calamine/issues.xlsx", {"datatypes", "Sheet1", "issue2", "issue5", "issue6", "spc_chrs"}},
        {"calamine/issue343.xls", {"\xD0\x9B\xD0\xB8\xD1\x81\xD1\x82\x31"}},
        {"calamine/no-header.xlsx", {"Feuille 1"}},
        {"calamine/richtext-namespaced.xlsx", {"Sheet1", "Sheet2", "Sheet3"}},
        {"poi/SampleSS.xls", {"First Sheet", "Sheet Number 2", "Sheet3"}},
        {"poi/SampleSS.xlsx", {"First Sheet", "Sheet Number 2", "Sheet3"}},
        {"poi/testEXCEL_95.xls", {"Feuil1", "Feuil2", "Feuil3"}},
        {"poi/StringContinueRecords.xls", {"file load sequence", "Param", "SQL init"}},
        {"xlrd/Formate.xls", {"Bl\xC3\xA4tt1", "\xC3\x96\xC3\x84\xC3\x9C", "Bl\xC3\xA4tt3", "Formate"}},
        {"xlrd/biff4_no_format_no_window2.xls", {"Sheet1"}},
    };
    const std::map<std::string, ReadError> refused = {
        {"calamine/pass_protected.xlsx", ReadError::Encrypted},
        {"calamine/too_small.xls", ReadError::UnknownFormat},
    };
    // Counts the workbooks met, refused ones included, so that a nearly empty folder cannot pass
    // for a good run.
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(External(""))) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".xls" && ext != ".xlsx" && ext != ".ods") continue;
        const std::string rel = fs::relative(entry.path(), External("")).string();
        SCOPED_TRACE(rel);
        ++files;
        auto result = OpenWorkbook(entry.path());
        if (auto it = refused.find(rel); it != refused.end()) {
            EXPECT_EQ(result.workbook, nullptr);
            EXPECT_EQ(result.error, it->second);
            continue;
        }
        // An assertion, since the lines below dereference the workbook; one file that fails to
        // open ends the walk.
        ASSERT_NE(result.workbook, nullptr) << result.detail;
        EXPECT_FALSE(result.workbook->Sheets().empty());
        if (auto it = expected.find(rel); it != expected.end()) {
            EXPECT_EQ(SheetNames(*result.workbook), it->second);
        }
        // Hidden sheets are in the list too, so they are read like the others.
        for (std::size_t i = 0; i < result.workbook->Sheets().size(); ++i) {
            Sheet sheet;
            std::string detail;
            EXPECT_EQ(result.workbook->ReadSheet(i, ReadLimits{}, sheet, &detail), ReadError::None) << detail;
        }
    }
    EXPECT_GE(files, 40);
}

// The two formats must give the same three states in the same order. The count is asserted before
// the sheets are indexed.
TEST(Workbook, HiddenSheetsAreListedWithTheirStateAndChartSheetsAreNot) {
    SKIP_WITHOUT_EXTERNAL();
    for (const char* file : {"calamine/any_sheets.xls", "calamine/any_sheets.xlsx"}) {
        SCOPED_TRACE(file);
        auto result = OpenWorkbook(External(file));
        ASSERT_NE(result.workbook, nullptr);
        const auto& sheets = result.workbook->Sheets();
        ASSERT_EQ(sheets.size(), 3u);
        EXPECT_EQ(sheets[0].state, SheetState::Visible);
        EXPECT_EQ(sheets[1].state, SheetState::Hidden);
        EXPECT_EQ(sheets[2].state, SheetState::VeryHidden);
    }
}

TEST(Workbook, ExternalCellsReadAsTheSpreadsheetShowsThem) {
    SKIP_WITHOUT_EXTERNAL();
    struct Case {
        const char* file;
        std::size_t sheet;
        std::uint32_t row, column;
        std::string text;
    };
    // Each line names a file, a sheet, a row, a column and the English text expected there:
    // "issues.xls", 0, 2, 1 is cell A2 of the first sheet. Where a file exists as .xls and .xlsx,
    // several cells are checked in both, which holds the two readers to one result.
    const std::vector<Case> cases = {
        // one cell of each type, in both formats
        {"calamine/issues.xls", 0, 2, 1, "1.5"},
        {"calamine/issues.xls", 0, 3, 1, "ab"},  // a formula's text result
        {"calamine/issues.xls", 0, 4, 1, "FALSE"},
        {"calamine/issues.xls", 0, 6, 1, "20/10/2016"},
        {"calamine/issues.xlsx", 0, 6, 1, "20/10/2016"},
        {"calamine/issues.xlsx", 0, 4, 1, "FALSE"},
        {"calamine/issues.xlsx", 5, 1, 1, "&"},
        {"calamine/issues.xlsx", 5, 5, 1, "\""},
        // format "0" rounds half away from zero
        {"calamine/issues.xls", 3, 1, 1, "1"},
        {"calamine/issues.xlsx", 3, 1, 1, "1"},
        // dates and times by their format, in both date systems
        {"calamine/date.xls", 0, 1, 1, "01/01/2021"},
        {"calamine/date.xls", 0, 3, 1, "15:10:10"},
        {"calamine/date.xlsx", 0, 2, 1, "02/01/2021"},
        {"calamine/date_1904.xls", 0, 1, 1, "01/01/2021"},
        {"calamine/date_1904.xlsx", 0, 2, 1, "02/01/2021"},
        {"poi/1904DateWindowing.xls", 0, 1, 1, "01/01/2000"},
        {"poi/noSharedStringTable.xlsx", 0, 1, 2, "123.00"},
        // strings: escapes, inline, CDATA, rich text, line breaks, empty shared string
        {"calamine/has_x000D_.xlsx", 0, 1, 1, "ABC\r\nDEF"},
        {"calamine/has_x000D_inline.xlsx", 0, 1, 1, "ABC\r\nDEF"},
        {"calamine/inlineStr_cdata.xlsx", 0, 1, 1, "Hello CDATA"},
        {"calamine/richtext-namespaced.xlsx", 0, 1, 1, "inline string\nLine 2\nLine 3"},
        {"calamine/empty_shared_string.xlsx", 0, 2, 1, ""},
        {"calamine/whitespace_trim.xlsx", 1, 1, 1, "  trimmed value"},
        {"calamine/biff5-rich-text-string.xls", 0, 4, 2, "McNally"},
        {"calamine/nonstandard-xml-ns-prefix.xlsx", 0, 2, 2, "3"},
        {"calamine/no-header.xlsx", 0, 3, 1, "a"},
        // merged cells keep their value in the top-left cell only
        {"calamine/merge_cells.xls", 0, 1, 1, "Row Merge"},
        {"calamine/merge_cells.xls", 0, 1, 2, ""},
        // long shared strings over CONTINUE records, BIFF5 and BIFF4 files
        {"calamine/sst_continue.xls", 0, 134, 1,
         "This is a long string with a serial number at the end 0134"},
        {"calamine/sst_continue.xls", 0, 136, 1, "New CONTINUE block"},
        {"xlrd/Formate.xls", 0, 2, 1,
         "\xC3\x84"
         "cker"},
        {"xlrd/Formate.xls", 0, 4, 2, "06:34"},
        {"poi/testEXCEL_95.xls", 0, 6, 5, "100.00%"},
        {"poi/testEXCEL_95.xls", 0, 20, 5, "1253.82"},
        {"xlrd/biff4_no_format_no_window2.xls", 0, 2, 2, "DOG & CAT PRODUCTS"},
        {"calamine/malformed_format.xls", 0, 1, 1, "GENNAIO"},
        // a formula's value, as in the oracle of SampleSS
        {"poi/SampleSS.xls", 1, 7, 4, "13"},
        {"poi/SampleSS.xlsx", 1, 6, 3, "cb=2"},
    };
    // The workbook is opened anew for each case, so no case depends on what an earlier one has
    // read.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " sheet " + std::to_string(c.sheet) + " " + ColumnName(c.column) +
                     std::to_string(c.row));
        auto result = OpenWorkbook(External(c.file));
        ASSERT_NE(result.workbook, nullptr) << result.detail;
        Sheet sheet;
        ASSERT_EQ(result.workbook->ReadSheet(c.sheet, ReadLimits{}, sheet), ReadError::None);
        EXPECT_EQ(Text(sheet, c.row, c.column), c.text);
    }
}

// In .xls files a long text is split over CONTINUE records, and a split may fall anywhere in it.
// The exact length and the number of texts with line breaks show that nothing is lost or doubled
// where the pieces join.
TEST(Workbook, TextsLongerThanOneBiffRecordComeWhole) {
    SKIP_WITHOUT_EXTERNAL();
    auto result = OpenWorkbook(External("poi/StringContinueRecords.xls"));
    ASSERT_NE(result.workbook, nullptr);
    std::size_t longest = 0, withBreaks = 0;
    for (std::size_t i = 0; i < result.workbook->Sheets().size(); ++i) {
        Sheet sheet;
        ASSERT_EQ(result.workbook->ReadSheet(i, ReadLimits{}, sheet), ReadError::None);
        // An .xls sheet has at most 256 columns, so this covers every cell down to the last row.
        for (std::uint32_t r = 1; r <= sheet.LastRow(); ++r)
            for (std::uint32_t c = 1; c <= 256; ++c) {
                const Cell cell = sheet.At(r, c);
                if (cell.kind != CellKind::Text) continue;
                // UTF-8 characters, not bytes
                std::size_t chars = 0;
                // UTF-8 continuation bytes have the form 10xxxxxx and are left out. For "é", bytes
                // C3 A9, the first gives C0 and counts, the second gives 80 and does not.
                for (unsigned char ch : cell.text) chars += (ch & 0xC0) != 0x80;
                longest = std::max(longest, chars);
                // Adds one per cell that has a line break, however many it holds.
                withBreaks += cell.text.find('\n') != std::string::npos;
            }
    }
    // A BIFF8 record holds at most 8224 bytes of data, so a text of 24732 characters has to be
    // joined from several.
    EXPECT_EQ(longest, 24732u);
    EXPECT_EQ(withBreaks, 22u);
}

// Limits of 10 rows and 3 columns keep texts inside that rectangle. Below it, column A still
// remembers which rows are filled, without their texts, so that the end of a list can be found
// beyond the rows that were read.
TEST(Workbook, ReadLimitsKeepTheRectangleAndColumnABelowIt) {
    test::TempDir dir;
    const auto path = dir.Path() / "limits.xlsx";
    WorkbookWriter writer;
    ASSERT_TRUE(writer.Begin(path, false, nullptr));
    for (std::uint32_t r = 1; r <= 30; ++r) {
        // Row 25 gets no value in column A but does get one in column E, so the row exists in the
        // file and only its first cell is missing.
        if (r != 25) {
            ASSERT_TRUE(writer.WriteText(r, 1, "a" + std::to_string(r), nullptr));
        }
        ASSERT_TRUE(writer.WriteText(r, 5, "e", nullptr));
    }
    ASSERT_TRUE(writer.Save(nullptr));
    auto result = OpenWorkbook(path);
    ASSERT_NE(result.workbook, nullptr);
    Sheet sheet;
    ASSERT_EQ(result.workbook->ReadSheet(0, ReadLimits{10, 3}, sheet), ReadError::None);
    EXPECT_EQ(sheet.LastRow(), 10u);
    EXPECT_EQ(Text(sheet, 10, 1), "a10");
    // A11 has a value in the file, but its text lies past the row limit and is not kept.
    EXPECT_EQ(Text(sheet, 11, 1), "");
    // Row 1 is within the limit but column 5 is not, and no presence is kept for columns other
    // than A.
    EXPECT_FALSE(sheet.HasValue(1, 5));
    EXPECT_TRUE(sheet.HasValue(24, 1));
    // Searching from row 1 stops at the gap in row 25. From 26, rows 26 to 30 are filled, so the
    // answer is 31, one past the data.
    EXPECT_EQ(sheet.FirstEmptyInColumnA(1), 25u);
    EXPECT_EQ(sheet.FirstEmptyInColumnA(26), 31u);
}

TEST(Workbook, BrokenOrForeignFilesEndWithTheirReason) {
    test::TempDir dir;
    struct Case {
        std::string name;
        std::string bytes;
        ReadError error;
    };
    // The first bytes decide the error: without a known signature the format is unknown, while a
    // zip or compound file signature followed by zeros counts as damaged. The explicit lengths 4
    // and 8 copy just the signature bytes, without the terminating zero.
    std::vector<Case> cases = {
        {"empty", "", ReadError::UnknownFormat},
        {"text", "F01|F02|\r\nnot a workbook", ReadError::UnknownFormat},
        {"zip header only", std::string("PK\x03\x04", 4) + std::string(40, '\0'), ReadError::Damaged},
        {"compound file header only",
         std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'), ReadError::Damaged},
    };
    // A real workbook cut short: the zip directory at its end is lost.
    if (!test::ExternalDir().empty()) {
        // This case is added only when the samples are present; the others need no external file,
        // so the test is not skipped as a whole.
        std::string whole = test::ReadBytes(External("poi/SampleSS.xlsx"));
        cases.push_back({"cut xlsx", whole.substr(0, whole.size() / 2), ReadError::Damaged});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = OpenWorkbookBytes(c.bytes);
        EXPECT_EQ(result.workbook, nullptr);
        EXPECT_EQ(result.error, c.error);
        EXPECT_FALSE(result.detail.empty());
    }
    // A file that is not there has its own error, apart from those about content.
    auto missing = OpenWorkbook(dir.Path() / "missing.xlsx");
    EXPECT_EQ(missing.error, ReadError::CannotOpen);
}

TEST(Workbook, FormatCodesTellDatesTimesAndDecimals) {
    struct Case {
        const char* code;
        NumberStyle style;
    };
    using S = NumberShape;
    // The expected style is the shape, the number of decimals and whether seconds are shown. Some
    // codes hold misleading letters: the d in [Red], the whole of the quoted "day", and the
    // bracketed locale or currency must not make a date. The letter m means months in "mmm-yy" but
    // minutes in "hh:mm". Scientific notation and "@" fall back to General.
    const std::vector<Case> cases = {
        {"General", {S::General, 0, true}},
        {"0", {S::Fixed, 0, true}},
        {"0.00", {S::Fixed, 2, true}},
        {"#,##0.000", {S::Fixed, 3, true}},
        {"0.0;[Red]-0.0", {S::Fixed, 1, true}},
        {"[$\xE2\x82\xAC-40C] #,##0.00", {S::Fixed, 2, true}},
        {"0.00 \"kg\"", {S::Fixed, 2, true}},
        {"0%", {S::Percent, 0, true}},
        {"0.00%", {S::Percent, 2, true}},
        {"0.00E+00", {S::General, 0, true}},
        {"@", {S::General, 0, true}},
        {"dd/mm/yyyy", {S::Date, 0, true}},
        {"[$-40C]d mmmm yyyy;@", {S::Date, 0, true}},
        {"mmm-yy", {S::Date, 0, true}},
        {"yyyy\\-mm\\-dd", {S::Date, 0, true}},
        {"hh:mm", {S::Time, 0, false}},
        {"h:mm:ss AM/PM", {S::Time, 0, true}},
        {"[h]:mm:ss", {S::Time, 0, true}},
        {"mm:ss.0", {S::Time, 0, true}},
        {"dd/mm/yyyy hh:mm", {S::DateTime, 0, false}},
        {"\"day\" 0", {S::Fixed, 0, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ClassifyFormatCode(c.code), c.style);
    }
    // Built-in formats are known by number alone, with no code in the file to classify, so this
    // table is checked separately.
    EXPECT_EQ(BuiltInFormat(14).shape, S::Date);
    EXPECT_EQ(BuiltInFormat(22).shape, S::DateTime);
    EXPECT_EQ(BuiltInFormat(4), (NumberStyle{S::Fixed, 2, true}));
    EXPECT_EQ(BuiltInFormat(0).shape, S::General);
}

TEST(Workbook, CellTextFollowsTheLanguageAndTheFormat) {
    // Without a style argument the cell has the default one, whose numbers are shown with just the
    // digits they need.
    auto number = [](double v, NumberStyle s = {}) {
        Cell c;
        c.kind = CellKind::Number;
        c.number = v;
        c.style = s;
        return c;
    };
    using S = NumberShape;
    struct Case {
        Cell cell;
        std::string english, french;
    };
    Cell yes;
    yes.kind = CellKind::Boolean;
    yes.boolean = true;
    // Several values sit on rounding edges. The double nearest 1.005 lies slightly below it, yet
    // two decimals must give 1.01; -0.4 rounds to 0 without a minus sign; 0.63206 of a day is
    // 54609.98 seconds, shown as 15:10:10. The 1900 system counts a 29 February 1900 that did not
    // exist, as serial 60, so serials before it need one more day than later ones: 1 must be 1
    // January and 61 must be 1 March. The language changes the decimal sign and the boolean words,
    // not the dates.
    const std::vector<Case> cases = {
        {number(3.5), "3.5", "3,5"},
        {number(-0.25), "-0.25", "-0,25"},
        {number(1234567.0), "1234567", "1234567"},
        {number(0.1 + 0.2), "0.3", "0,3"},
        {number(1e20), "1E20", "1E20"},
        {number(0.5, {S::Fixed, 0, true}), "1", "1"},
        {number(-0.4, {S::Fixed, 0, true}), "0", "0"},
        {number(1.005, {S::Fixed, 2, true}), "1.01", "1,01"},
        {number(99.996, {S::Fixed, 2, true}), "100.00", "100,00"},
        {number(0.125, {S::Percent, 1, true}), "12.5%", "12,5%"},
        {number(FromSerial1900(42663), {S::Date, 0, true}), "20/10/2016", "20/10/2016"},
        {number(FromSerial1900(1), {S::Date, 0, true}), "01/01/1900", "01/01/1900"},
        {number(FromSerial1900(61), {S::Date, 0, true}), "01/03/1900", "01/03/1900"},
        {number(FromSerial1904(0), {S::Date, 0, true}), "01/01/1904", "01/01/1904"},
        {number(0.63206, {S::Time, 0, true}), "15:10:10", "15:10:10"},
        {number(0.63206, {S::Time, 0, false}), "15:10", "15:10"},
        {number(FromSerial1900(44197.75), {S::DateTime, 0, false}), "01/01/2021 18:00", "01/01/2021 18:00"},
        {yes, "TRUE", "VRAI"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(CellText(c.cell, 'E'), c.english);
        EXPECT_EQ(CellText(c.cell, 'F'), c.french);
    }
    // Column names have no zero digit: after Z, which is 26, comes AA for 27.
    EXPECT_EQ(ColumnName(1), "A");
    EXPECT_EQ(ColumnName(23), "W");
    EXPECT_EQ(ColumnName(27), "AA");
}

TEST(Workbook, WrittenTextsReadBackUnchanged) {
    test::TempDir dir;
    // Texts that an XML file can easily alter. A parser turns a bare CR LF into LF, XML 1.0 does
    // not allow characters such as \x01, and outer spaces may be dropped. As .xlsx writes such
    // characters in the form _x000D_, a text that really contains those seven characters must be
    // protected from being decoded. "007" must not turn into the number 7.
    const std::vector<std::string> values = {
        "Zo\xC3\xA9 \xC3\xA0 l'\xC3\xA9"
        "cole",
        "line 1\nline 2",
        "with\r\nCR LF",
        "tab\there",
        "_x000D_ is not an escape here",
        "a<b>&\"c'",
        "control \x01 and \x1F",
        "  leading and trailing  ",
        "007",
        std::string(4000, 'x'),
        "\xE2\x82\xAC uro",
    };
    const auto path = dir.Path() / "round.xlsx";
    WorkbookWriter writer;
    ASSERT_TRUE(writer.Begin(path, false, nullptr));
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Column B is written before column A of the same row, so the writer has to accept cells
        // out of column order.
        ASSERT_TRUE(writer.WriteText(static_cast<std::uint32_t>(i + 1), 2, values[i], nullptr));
        // An empty text is accepted but reads back as no value at all, which HasValue checks
        // below.
        ASSERT_TRUE(writer.WriteText(static_cast<std::uint32_t>(i + 1), 1, "", nullptr));
    }
    ASSERT_TRUE(writer.Save(nullptr));
    auto result = OpenWorkbook(path);
    ASSERT_NE(result.workbook, nullptr);
    ASSERT_EQ(result.workbook->Sheets().size(), 1u);
    Sheet sheet;
    ASSERT_EQ(result.workbook->ReadSheet(0, ReadLimits{}, sheet), ReadError::None);
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        // Compares the stored text rather than the displayed one, so no display rule can hide a
        // difference.
        EXPECT_EQ(sheet.At(static_cast<std::uint32_t>(i + 1), 2).text, values[i]);
        EXPECT_FALSE(sheet.HasValue(static_cast<std::uint32_t>(i + 1), 1));
    }
}

// Covers three endings without a saved workbook: an explicit Discard, a writer destroyed before
// Save, and a Save that fails.
TEST(Workbook, DiscardedWorkbookLeavesNoFile) {
    test::TempDir dir;
    const auto path = dir.Path() / "gone.xlsx";
    {
        WorkbookWriter writer;
        ASSERT_TRUE(writer.Begin(path, false, nullptr));
        ASSERT_TRUE(writer.WriteText(1, 1, "x", nullptr));
        writer.Discard();
    }
    EXPECT_FALSE(fs::exists(path));
    {
        WorkbookWriter writer;  // given up by leaving its scope
        ASSERT_TRUE(writer.Begin(path, false, nullptr));
        ASSERT_TRUE(writer.WriteText(1, 1, "x", nullptr));
    }
    EXPECT_FALSE(fs::exists(path));
    WorkbookWriter writer;
    // Begin succeeds even though the folder does not exist; the failure shows only in Save, which
    // returns false and fills in the message. Callers must therefore check Save and not rely on
    // Begin.
    ASSERT_TRUE(writer.Begin(dir.Path() / "no such folder" / "x.xlsx", false, nullptr));
    ASSERT_TRUE(writer.WriteText(1, 1, "x", nullptr));
    std::string error;
    EXPECT_FALSE(writer.Save(&error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace morvane::workbook

namespace morvane::workbook {
namespace {

// An .xlsx of one dated cell (serial 40000) whose workbook part is given.
std::string DatedWorkbook(const std::string& workbookXml) {
    // The cell's s="0" points at the sole xf, whose format 14 is a built-in date. The archive has
    // no relationships or content types, so the reader has to find the sheet by its usual path.
    const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    return fuzz::StoredZip({
        {"xl/workbook.xml", workbookXml},
        {"xl/styles.xml", "<styleSheet " + ns + "><cellXfs><xf numFmtId=\"14\"/></cellXfs></styleSheet>"},
        {"xl/worksheets/sheet1.xml", "<worksheet " + ns +
                                         "><sheetData><row r=\"1\"><c r=\"A1\" s=\"0\"><v>40000</v></c></row>"
                                         "</sheetData></worksheet>"},
    });
}

// The extension list may hold a workbookPr of its own in another namespace. A reader that matched
// the local name alone would let it set the date system, or reset it to 1900, and shift dates by
// 1462 days, the distance from 1899-12-30 to 1904-01-01.
TEST(Workbook, OnlyTheMainWorkbookPropertiesSayWhichDateSystemHolds) {
    const std::string open =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\">";
    const std::string sheets = "<sheets><sheet name=\"S\" sheetId=\"1\"/></sheets>";
    // This element has no date1904, so reading it as the main one would put the date system back
    // to its default.
    const std::string extension =
        "<extLst><ext uri=\"{x}\"><x14:workbookPr defaultImageDpi=\"220\"/></ext></extLst>";
    struct Case {
        std::string xml;
        double days;  // since 1899-12-30
    };
    // With the main flag set, 40000 becomes 41462, with or without the extension. Without it the
    // number stays 40000, even when the extension carries the flag.
    const std::vector<Case> cases = {
        {open + "<workbookPr date1904=\"1\"/>" + sheets + "</workbook>", 40000 + 1462},
        {open + "<workbookPr date1904=\"1\"/>" + sheets + extension + "</workbook>", 40000 + 1462},
        {open + "<workbookPr/>" + sheets + extension + "</workbook>", 40000},
        {open + sheets +
             "<extLst><ext uri=\"{x}\"><x14:workbookPr date1904=\"1\"/></ext></extLst></workbook>",
         40000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        auto opened = OpenWorkbookBytes(DatedWorkbook(c.xml));
        ASSERT_NE(opened.workbook, nullptr) << opened.detail;
        Sheet sheet;
        ASSERT_EQ(opened.workbook->ReadSheet(0, ReadLimits{}, sheet), ReadError::None);
        EXPECT_EQ(sheet.At(1, 1).number, c.days);
    }
}

}  // namespace
}  // namespace morvane::workbook

namespace morvane::workbook {
namespace {

// Each case has one part of a little over 200000 bytes, between the two caps of 300000 and 150000,
// so the cap alone decides whether it is read.
TEST(Workbook, APartPastTheSizeCapIsRefusedWithItsReason) {
    // The cells carry no reference, so their column comes from their order and the first text has
    // to land in A1.
    std::string rows;
    for (int r = 1; rows.size() < 200000; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"><c t=\"inlineStr\"><is><t>" + std::string(100, 'x') +
                "</t></is></c></row>";
    // The sheet that uses this string is tiny, which leaves the shared strings as the one part
    // past the cap.
    const std::string strings = std::string("<sst ") + test::kSpreadsheetNs + "><si><t>" +
                                std::string(200000, 's') + "</t></si></sst>";
    std::string odsRows;
    for (int r = 0; odsRows.size() < 200000; ++r)
        odsRows += "<table:table-row><table:table-cell><text:p>" + std::string(100, 'o') +
                   "</text:p></table:table-cell></table:table-row>";
    struct Case {
        std::string name, bytes, part;
    };
    const std::vector<Case> cases = {
        {"sheet", test::XlsxOfRows(rows), "xl/worksheets/sheet1.xml"},
        {"shared strings", test::XlsxOfRows("<row r=\"1\"><c t=\"s\"><v>0</v></c></row>", strings),
         "xl/sharedStrings.xml"},
        {"ods content", test::OdsOfRows(odsRows), "content.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Under the cap the part reads whole; a smaller cap refuses it.
        auto whole = OpenWorkbookBytes(c.bytes, 300000);
        ASSERT_NE(whole.workbook, nullptr) << whole.detail;
        Sheet sheet;
        EXPECT_EQ(whole.workbook->ReadSheet(0, ReadLimits{}, sheet), ReadError::None);
        EXPECT_GE(sheet.At(1, 1).text.size(), 100u);

        // The refusal may come at opening or at reading the sheet, depending on when the part is
        // needed. Both must report TooLarge and name the part.
        auto capped = OpenWorkbookBytes(c.bytes, 150000);
        if (!capped.workbook) {  // the .ods tells its sheets from the same part
            EXPECT_EQ(capped.error, ReadError::TooLarge);
            EXPECT_NE(capped.detail.find(c.part), std::string::npos) << capped.detail;
            continue;
        }
        std::string detail;
        EXPECT_EQ(capped.workbook->ReadSheet(0, ReadLimits{}, sheet, &detail), ReadError::TooLarge);
        EXPECT_NE(detail.find(c.part), std::string::npos) << detail;
    }
}

// A BIFF8 record: its id, its length, then its data.
std::string Record(std::uint16_t id, const std::string& data, std::size_t claimedLength = std::string::npos) {
    // A claimed length changes the header alone; the data is appended in full, so the two can
    // disagree.
    const std::size_t length = claimedLength == std::string::npos ? data.size() : claimedLength;
    std::string out;
    // Both fields are 16 bits, low byte first: the id 0x0809 is written as 09 08.
    for (std::uint32_t v : {std::uint32_t{id}, static_cast<std::uint32_t>(length)}) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    }
    return out + data;
}

std::string Bof(std::uint16_t type) {
    // The data is 16 bytes: the version 0x0600, low byte first, one byte for the type, and 13
    // zeros that begin with the type's high byte. The length 2 is given because the version starts
    // with a zero byte, which would end a plain C string.
    return Record(0x0809, std::string("\x00\x06", 2) + static_cast<char>(type) + std::string(13, '\0'));
}

// A bare BIFF8 stream: the globals with one sheet at sheetOffset (the real
// start when npos), then the sheet holding 42 in A1 and, when given, a
// record whose length claims more than there is.
std::string XlsStream(std::size_t sheetOffset, std::size_t lyingLength = std::string::npos) {
    // A name of one character, preceded by its length and a zero flag byte for 8-bit characters.
    const std::string name = std::string("\x01\x00", 2) + "S";
    auto globals = [&](std::uint32_t offset) {
        std::string where;
        for (int k = 0; k < 4; ++k) where += static_cast<char>((offset >> (8 * k)) & 0xFF);
        return Bof(0x05) + Record(0x0085, where + std::string(2, '\0') + name) + Record(0x000A, "");
    };
    // The offset takes four bytes whatever its value, so globals built with 0 have their final
    // size: 20 + 13 + 4 = 37 bytes, which is where the sheet starts.
    const auto start = static_cast<std::uint32_t>(globals(0).size());
    // Six zero bytes stand for row 0, column 0 and format 0, which is A1; with the 8 bytes of the
    // double the data is 14 bytes long.
    std::string number(6, '\0');
    const double value = 42;
    number.append(reinterpret_cast<const char*>(&value), sizeof value);
    // Without a lying length the second record simply writes 42 to A1 again, and the stream is
    // well formed.
    const std::string sheet =
        Bof(0x10) + Record(0x0203, number) + Record(0x0203, number, lyingLength) + Record(0x000A, "");
    return globals(sheetOffset == std::string::npos ? start : static_cast<std::uint32_t>(sheetOffset)) +
           sheet;
}

TEST(Workbook, XlsSheetsNotStartingAtAWorksheetOrCutShortAreDamaged) {
    // The type byte differs between the two BOF records, so the search passes over the globals and
    // finds the sheet's, at 37.
    const std::size_t start = XlsStream(0).find(Bof(0x10));
    struct Case {
        const char* name;
        std::string bytes;
        ReadError error;
    };
    // Offset 0 leads to a BOF, but that of the globals and not of a worksheet. The length 18 takes
    // in the 14 real bytes and the 4 of the closing record, so the data just fits and the sheet
    // has no end. The length 4000 runs past the stream.
    const std::vector<Case> cases = {
        {"sound", XlsStream(std::string::npos), ReadError::None},
        {"offset into the globals", XlsStream(0), ReadError::Damaged},
        {"offset inside a record", XlsStream(start + 2), ReadError::Damaged},
        {"offset past the end", XlsStream(1 << 20), ReadError::Damaged},
        {"record longer than the stream", XlsStream(std::string::npos, 4000), ReadError::Damaged},
        {"record swallowing the end", XlsStream(std::string::npos, 18), ReadError::Damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto opened = OpenWorkbookBytes(c.bytes);
        // The globals are intact in every case, so opening succeeds and the damage shows only when
        // the sheet is read.
        ASSERT_NE(opened.workbook, nullptr) << opened.detail;
        Sheet sheet;
        std::string detail;
        EXPECT_EQ(opened.workbook->ReadSheet(0, ReadLimits{}, sheet, &detail), c.error) << detail;
        // The sound case proves that the hand-made stream is readable, so the errors of the others
        // come from the one value changed.
        if (c.error == ReadError::None) {
            EXPECT_EQ(sheet.At(1, 1).number, 42);
        }
    }
}

}  // namespace
}  // namespace morvane::workbook
