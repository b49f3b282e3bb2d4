// morvane-cli sheets, import-sheet, append-sheet and export-sheet.
#include <gtest/gtest.h>

#include <filesystem>

#include "exchange_fixture.h"
#include "support/cli_run.h"

using namespace morvane;
using namespace morvane::exchange::test_support;
using morvane::test::Cli;
namespace fs = std::filesystem;

namespace {

struct SheetCommands : ::testing::Test {
    test::TempDir dir;
    std::string Path(const std::string& name) const { return dir.File(name); }
};

}  // namespace

TEST_F(SheetCommands, ExportImportAndAppendThroughTheCommandLine) {
    const Rows source = {Row({{0, "Dupont"}, {1, "Par\xEDs"}}), Row({{0, "Durand"}}), Row({{0, "Martin"}})};
    MakeDatabase(Path("Base"), Labels{"Nom", "Ville"}, source);
    const auto exported = Cli({"export-sheet", Path("Base.xml"), "--format", "json"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out,
              "{\"status\":\"exported\",\"records\":3,\"workbook\":\"" + Path("Base.xlsx") + "\"}\n");
    const auto again = Cli({"export-sheet", Path("Base.xml"), "--lang", "en"});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(again.err.starts_with("The file " + Path("Base.xlsx"))) << again.err;

    const auto listed = Cli({"sheets", Path("Base.xlsx")});
    EXPECT_EQ(listed.out, "1\tSheet1\tvisible\n");

    fs::create_directory(Path("into"));
    const auto imported = Cli({"import-sheet", Path("Base.xlsx"), "--into", Path("into"), "--install-folder",
                               test::DataDir(), "--sheet", "1", "--format", "json"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "{\"status\":\"imported\",\"records\":3,\"parameter_file\":\"" +
                                Path("into/Base.par") + "\",\"data_file\":\"" + Path("into/Base.xml") +
                                "\",\"values_cut\":0,\"values_with_lost_characters\":0}\n");
    EXPECT_EQ(ReadRows(Path("into/Base.xml")), source);

    // Rows 2 and 3 only, by the sheet's name.
    const auto appended = Cli({"append-sheet", Path("into/Base.xml"), Path("Base.xlsx"), "--sheet", "Sheet1",
                               "--last-row", "3", "--lang", "en"});
    ASSERT_EQ(appended.status, 0) << appended.err;
    EXPECT_NE(appended.out.find("It had 2 records."), std::string::npos) << appended.out;
    const Rows rows = ReadRows(Path("into/Base.xml"));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[4], source[1]);
}

TEST_F(SheetCommands, WrongSheetsAndWorkbooksAreRefused) {
    MakeDatabase(Path("Base"), Labels{"Nom"}, {Row({{0, "x"}})});
    ASSERT_EQ(Cli({"export-sheet", Path("Base.xml")}).status, 0);
    fs::create_directory(Path("into"));
    for (const char* sheet : {"2", "0", "Feuil1", "1x"}) {
        const auto r = Cli({"import-sheet", Path("Base.xlsx"), "--into", Path("into"), "--sheet", sheet});
        EXPECT_EQ(r.status, 2) << sheet;
        EXPECT_NE(r.err.find("--sheet"), std::string::npos) << r.err;
    }
    test::WriteBytes(Path("notes.xlsx"), "plain text");
    const auto notWorkbook = Cli({"import-sheet", Path("notes.xlsx"), "--into", Path("into")});
    EXPECT_EQ(notWorkbook.status, 1);
    EXPECT_NE(notWorkbook.err.find(Path("notes.xlsx")), std::string::npos);
    const auto missing = Cli({"append-sheet", Path("None.xml"), Path("Base.xlsx"), "--lang", "en"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Cannot open the XML file\n");
    EXPECT_TRUE(FolderNames(Path("into")).empty());
}
