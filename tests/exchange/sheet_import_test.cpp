#include "exchange/sheet_import.h"

#include <gtest/gtest.h>

#include "exchange/sheet_fixture.h"
#include "support/test_files.h"

namespace morvane::exchange {
namespace {

using test::SheetTexts;
using workbook::ReadError;

SheetRows Read(const std::filesystem::path& path, SheetEnd end = SheetEnd::Standard, std::uint32_t last = 0) {
    SheetWorkbook opened = OpenSheetWorkbook(path.string(), 'E');
    EXPECT_NE(opened.book, nullptr) << opened.failure;
    SheetRows rows;
    if (opened.book) {
        EXPECT_EQ(ReadSheetRows(*opened.book, 0, end, last, 'E', rows, nullptr), ReadError::None);
    }
    return rows;
}

TEST(SheetImport, TheImportTypeDecidesWhereTheRecordsEnd) {
    test::TempDir dir;
    const auto path = dir.Path() / "rows.xlsx";
    SheetTexts rows = test::NumberedRows(10, 3);  // A1..A11 filled, A12 empty
    rows.push_back({"", "B12 without A12"});
    rows.push_back({"a13"});
    test::WriteSheet(path, rows);
    struct Case {
        SheetEnd end;
        std::string lastRow;
        std::uint32_t records;
    };
    const std::vector<Case> cases = {
        {SheetEnd::Standard, "", 10},        {SheetEnd::Special, "20", 19}, {SheetEnd::Special, "abc", 1},
        {SheetEnd::Special, "1", 0},         {SheetEnd::Special, "0", 0},   {SheetEnd::Special, "-4", 0},
        {SheetEnd::Special, "70000", 65536},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastRow);
        const SheetRows read = Read(path, c.end, SpecialLastRow(c.lastRow));
        EXPECT_EQ(read.RecordCount(), c.records);
        EXPECT_EQ(read.RowsLeftOut(), 0u);
    }
    EXPECT_EQ(SpecialLastRow("70000"), kLastSheetRow);
    EXPECT_EQ(SpecialLastRow("99999999999999999999999"), kLastSheetRow);
    EXPECT_EQ(SpecialLastRow(" 12"), 2u);
}

TEST(SheetImport, AnEmptyA1MeansNoRecordsAndAnEmptyFirstLabel) {
    test::TempDir dir;
    const auto path = dir.Path() / "noa1.xlsx";
    test::WriteSheet(path, {{"", "Pr\xC3\xA9nom"}, {"x", "y"}});
    const SheetRows read = Read(path);
    EXPECT_EQ(read.RecordCount(), 0u);
    EXPECT_EQ(read.Labels()[0], "");
    EXPECT_EQ(read.Labels()[1], "Pr\xE9nom");
}

TEST(SheetImport, LabelsAndValuesAreCutAsTheImportCutsThem) {
    test::TempDir dir;
    const auto path = dir.Path() / "long.xlsx";
    std::vector<std::string> labels(23);
    labels[0] = "Un libell\xC3\xA9 bien trop long";
    labels[22] = "W1 is not a label";
    std::vector<std::string> values(23, std::string(5000, 'v'));
    values[1] = "ligne 1\r\nligne 2";
    values[2] = "\xE2\x82\xAC et \xE4\xB8\xAD";  // euro sign, and a character Windows-1252 lacks
    test::WriteSheet(path, {labels, values});
    const SheetRows read = Read(path);
    ASSERT_EQ(read.RecordCount(), 1u);
    EXPECT_EQ(read.Labels()[0], "Un libell\xE9 bien");
    storage::RowValues row;
    read.Values(2, row, kSheetLongValueLimit);
    EXPECT_EQ(row[0].size(), 4000u);
    EXPECT_EQ(row[21].size(), 5000u);  // F22 of an import keeps up to 9000
    EXPECT_EQ(row[22].size(), 4000u);
    EXPECT_EQ(row[1], "ligne 1\r\nligne 2");
    EXPECT_EQ(row[2], "\x80 et ?");
    read.Values(2, row, kSheetValueLimit);  // the append cuts F22 too
    EXPECT_EQ(row[21].size(), 4000u);
}

TEST(SheetImport, TheStandardTypeCountsTheRowsItLeavesOut) {
    test::TempDir dir;
    const auto path = dir.Path() / "big.xlsx";
    test::WriteSheet(path, test::NumberedRows(kLastSheetRow + 2));  // A filled down to row 65540
    const SheetRows read = Read(path);
    EXPECT_EQ(read.EndRow(), kLastSheetRow);
    EXPECT_EQ(read.RecordCount(), kLastSheetRow - 2);
    EXPECT_EQ(read.RowsLeftOut(), 4u);
    storage::RowValues row;
    read.Values(kLastSheetRow - 1, row, kSheetLongValueLimit);
    EXPECT_EQ(row[0], "a65536");
}

TEST(SheetImport, ChooserTextsAndFailuresNameTheWorkbook) {
    EXPECT_EQ(SheetCountText(1, 'E'),
              "The selected Excel workbook has 1 worksheet.\nSelect it, and click \"Import\"");
    EXPECT_EQ(
        SheetCountText(3, 'F'),
        "Le classeur Excel selectionn\xE9 contient 3 feuilles.\nChoisissez celle \xE0 importer et cliquez "
        "sur \"Importer\"");
    test::TempDir dir;
    const std::string text = dir.File("notes.xlsx");
    test::WriteBytes(text, "plain text, not a workbook");
    SheetWorkbook opened = OpenSheetWorkbook(text, 'E');
    EXPECT_EQ(opened.book, nullptr);
    EXPECT_NE(opened.failure.find(text), std::string::npos);
    EXPECT_NE(opened.failure.find("is not an Excel"), std::string::npos);
    opened = OpenSheetWorkbook(dir.File("missing.xls"), 'F');
    EXPECT_EQ(opened.failure, "Impossible de lire le classeur \n\"" + dir.File("missing.xls") + "\"");
    if (!test::ExternalDir().empty()) {
        opened = OpenSheetWorkbook(test::ExternalDir() + "/workbook/calamine/pass_protected.xlsx", 'F');
        EXPECT_NE(opened.failure.find("mot de passe"), std::string::npos);
    }
}

}  // namespace
}  // namespace morvane::exchange
