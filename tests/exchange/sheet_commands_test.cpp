// morvane-cli sheets, import-sheet, append-sheet and export-sheet.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "exchange_fixture.h"
#include "support/cli_run.h"
#include "support/sheet_files.h"

using namespace morvane;
using namespace morvane::exchange::test_support;
using morvane::test::Cli;
namespace fs = std::filesystem;

namespace {

// GoogleTest builds a new fixture for each test, so each one starts with an empty folder of its
// own.
struct SheetCommands : ::testing::Test {
    test::TempDir dir;
    std::string Path(const std::string& name) const { return dir.File(name); }
};

}  // namespace

// One database makes the whole round: Base.xml is exported to Base.xlsx, the workbook is imported
// into another folder, and part of it is then appended to that copy. Each step works on the files
// of the one before, hence the ASSERTs on the exit status.
TEST_F(SheetCommands, ExportImportAndAppendThroughTheCommandLine) {
    // The byte \xED is there to show that an accented letter survives the way into the workbook
    // and back; the second and third rows leave field 1 empty.
    const Rows source = {Row({{0, "Dupont"}, {1, "Par\xEDs"}}), Row({{0, "Durand"}}), Row({{0, "Martin"}})};
    MakeDatabase(Path("Base"), Labels{"Nom", "Ville"}, source);
    const auto exported = Cli({"export-sheet", Path("Base.xml"), "--format", "json"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out,
              "{\"status\":\"exported\",\"records\":3,\"workbook\":\"" + Path("Base.xlsx") + "\"}\n");
    // Base.xlsx exists by now, so the same command ends with status 1 and keeps the workbook.
    const auto again = Cli({"export-sheet", Path("Base.xml"), "--lang", "en"});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(again.err.starts_with("The file " + Path("Base.xlsx"))) << again.err;

    const auto listed = Cli({"sheets", Path("Base.xlsx")});
    EXPECT_EQ(listed.out, "1\tSheet1\tvisible\n");

    // The import names its files after the workbook, and Base.par and Base.xml already stand
    // beside it, so it gets a folder of its own.
    fs::create_directory(Path("into"));
    const auto imported = Cli({"import-sheet", Path("Base.xlsx"), "--into", Path("into"), "--install-folder",
                               test::DataDir(), "--sheet", "1", "--format", "json"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "{\"status\":\"imported\",\"records\":3,\"parameter_file\":\"" +
                                Path("into/Base.par") + "\",\"data_file\":\"" + Path("into/Base.xml") +
                                "\",\"values_cut\":0,\"values_with_lost_characters\":0}\n");
    // Compares all 23 values of each record, including the empty ones, with what was exported.
    EXPECT_EQ(ReadRows(Path("into/Base.xml")), source);

    // Rows 2 and 3 only, by the sheet's name.
    const auto appended = Cli({"append-sheet", Path("into/Base.xml"), Path("Base.xlsx"), "--sheet", "Sheet1",
                               "--last-row", "3", "--lang", "en"});
    ASSERT_EQ(appended.status, 0) << appended.err;
    // Row 1 of the sheet holds the labels, so stopping at row 3 leaves rows 2 and 3: Dupont and
    // Durand.
    EXPECT_NE(appended.out.find("It had 2 records."), std::string::npos) << appended.out;
    const Rows rows = ReadRows(Path("into/Base.xml"));
    // Three records imported plus two appended. The last one, at index 4, is Durand, which is
    // source[1].
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[4], source[1]);
}

TEST_F(SheetCommands, WrongSheetsAndWorkbooksAreRefused) {
    MakeDatabase(Path("Base"), Labels{"Nom"}, {Row({{0, "x"}})});
    ASSERT_EQ(Cli({"export-sheet", Path("Base.xml")}).status, 0);
    fs::create_directory(Path("into"));
    // The workbook has one sheet, numbered from 1 and called Sheet1. So 2 is past the end, 0 is
    // before the start, Feuil1 is no sheet's name, and 1x must not be read as 1.
    for (const char* sheet : {"2", "0", "Feuil1", "1x"}) {
        const auto r = Cli({"import-sheet", Path("Base.xlsx"), "--into", Path("into"), "--sheet", sheet});
        // Status 2 is for a wrong argument, and the message names the option. Files that cannot be
        // read give 1, as below.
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
    // None of the refused imports may leave a file in the target folder, not even a parameter file
    // without its data.
    EXPECT_TRUE(FolderNames(Path("into")).empty());
}

// The two workbooks declare the same two sheets and differ only in which sheet parts they contain.
// Readable sheets go to standard output and damaged ones to standard error, so a script can use
// the list without sorting out the complaints.
TEST_F(SheetCommands, SheetsListsWhatCanBeReadAndNamesTheRest) {
    // Both sheets are listed by the workbook and its relationships.
    const std::string workbookXml =
        std::string("<workbook ") + test::kSpreadsheetNs +
        " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"Un\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Deux\" sheetId=\"2\" r:id=\"rId2\"/>"
        "</sheets></workbook>";
    std::string rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const char* n : {"1", "2"})
        rels += std::string("<Relationship Id=\"rId") + n +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                "Target=\"worksheets/sheet" +
                n + ".xml\"/>";
    rels += "</Relationships>";
    // A sheet without rows is still readable, so it is listed.
    const std::string sheetXml =
        std::string("<worksheet ") + test::kSpreadsheetNs + "><sheetData/></worksheet>";
    // The part for sheet 2 is left out here; the second workbook has neither.
    test::WriteBytes(Path("half.xlsx"), fuzz::StoredZip({{"xl/workbook.xml", workbookXml},
                                                         {"xl/_rels/workbook.xml.rels", rels},
                                                         {"xl/worksheets/sheet1.xml", sheetXml}}));
    test::WriteBytes(Path("none.xlsx"), fuzz::StoredZip({{"xl/workbook.xml", workbookXml},
                                                         {"xl/_rels/workbook.xml.rels", rels}}));
    auto damaged = [&](const std::string& file, int sheet, const std::string& name) {
        return "The workbook \n\"" + Path(file) + "\"\nis damaged:\nsheet " + std::to_string(sheet) + " \"" +
               name + "\": cannot read xl/worksheets/sheet" + std::to_string(sheet) + ".xml\n";
    };
    const auto half = Cli({"sheets", Path("half.xlsx"), "--lang", "en"});
    // One readable sheet is enough for success. When there is none, the status is 1 and the output
    // stays empty, but each sheet is still named.
    EXPECT_EQ(half.status, 0);
    EXPECT_EQ(half.out, "1\tUn\tvisible\n");
    EXPECT_EQ(half.err, damaged("half.xlsx", 2, "Deux"));
    const auto none = Cli({"sheets", Path("none.xlsx"), "--lang", "en"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, damaged("none.xlsx", 1, "Un") + damaged("none.xlsx", 2, "Deux"));
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Address sanitizers reserve far more address space than the limit set here, so this test is built
// without them. The limit must leave the command room to start, yet be too small for the strings
// it then has to keep.
TEST_F(SheetCommands, AnImportOutOfMemoryTellsItAndLeavesNothing) {
    // Distinct shared strings are kept once each: more of them than the
    // memory the command may take, above what it needs to start.
    std::string strings = std::string("<sst ") + test::kSpreadsheetNs + ">";
    // 1600 strings of a little over 36000 characters make about 58 MB of text. The number in front
    // makes each one different, so that they cannot be stored as one.
    for (int k = 0; k < 1600; ++k)
        strings += "<si><t>" + std::to_string(k) + std::string(36000, 'p') + "</t></si>";
    strings += "</sst>";
    // A single cell, pointing at shared string 0: the load comes from the string table, not from
    // the rows.
    const std::string rows = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";
    test::WriteDeflatedZip(
        Path("strings.xlsx"),
        {{"xl/workbook.xml", std::string("<workbook ") + test::kSpreadsheetNs +
                                 "><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>"},
         {"xl/sharedStrings.xml", strings},
         {"xl/worksheets/sheet1.xml", std::string("<worksheet ") + test::kSpreadsheetNs + "><sheetData>" +
                                          rows + "</sheetData></worksheet>"}});
    fs::create_directory(Path("into"));
    // ulimit works in the shell that std::system starts and in the command run from it, so the
    // test program keeps its own memory. The value is in units of 1024 bytes, about 146 MiB of
    // address space.
    const std::string line = "ulimit -v 150000; '" + test::BinDir() +
                             "/morvane-cli' --lang en import-sheet '" + Path("strings.xlsx") + "' --into '" +
                             Path("into") + "' 2>'" + Path("err.txt") + "' >/dev/null";
    const int status = std::system(line.c_str());
    // WEXITSTATUS has a meaning only when WIFEXITED is true.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(test::ReadBytes(Path("err.txt")), "Not enough memory for the file\n\"" + Path("strings.xlsx") +
                                                    "\"\n\nNothing has been changed.\n");
    EXPECT_TRUE(FolderNames(Path("into")).empty());
}
#endif
