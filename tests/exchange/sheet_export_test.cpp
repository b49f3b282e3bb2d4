/*
 * Exports small databases to .xlsx workbooks and checks the result from three sides: the returned
 * status, the messages and progress recorded by scripted services, and the files on disk. Export()
 * runs the code under test and fills an Exported, while ReadBack() opens the workbook again with
 * the program's own reader, so the checks are on cells rather than on bytes. The refused and
 * abandoned runs also check that no new workbook appears or that an existing one keeps its
 * content. Each test works in a temporary folder of its own.
 */
#include "exchange/sheet_export.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "definition/definition_fixture.h"
#include "platform/workbook/workbook.h"
#include "support/scripted_dialog_service.h"
#include "support/scripted_progress.h"
#include "support/test_files.h"

namespace morvane::exchange {
namespace {

namespace fs = std::filesystem;
using definition::test_support::AddRecords;
using definition::test_support::MakeDatabase;

// Holds the scripted services together with the result, so that a test can prepare them before the
// export, for example to stop it, and question them afterwards.
struct Exported {
    ScriptedDialogService dialogs;
    ScriptedProgress progress;
    SheetExportResult result;
};

// The parameter file's path is made by replacing the last three characters: Clients.xml gives
// Clients.par. The data file's name must therefore end in a three-letter extension.
void Export(const std::string& xml, Exported& e, char language = 'E') {
    SheetExportRequest request;
    request.dataFilePath = xml;
    request.parameterFilePath = xml.substr(0, xml.size() - 3) + "par";
    request.languageFlag = language;
    e.result = ExportSpreadsheet(request, e.dialogs, e.progress);
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. If the workbook
// cannot be opened, the failure is recorded and an empty sheet comes back.
workbook::Sheet ReadBack(const std::string& path) {
    auto opened = workbook::OpenWorkbook(path);
    EXPECT_NE(opened.workbook, nullptr) << opened.detail;
    workbook::Sheet sheet;
    if (opened.workbook) {
        EXPECT_EQ(opened.workbook->ReadSheet(0, {}, sheet), workbook::ReadError::None);
    }
    return sheet;
}

TEST(SheetExport, WritesLabelsAndTheDefinedFieldsOfEveryRecord) {
    test::TempDir dir;
    const std::string base = dir.File("Clients");
    // F01, F02, F05 (a number) defined; F03 and F04 undefined.
    ASSERT_EQ(MakeDatabase(base, {{0, "Nom"}, {1, "Pr\xE9nom"}, {4, "Montant"}}, {4}).status,
              definition::CreateStatus::Created);
    // The rows cover the awkward cases: accents, XML special characters, a line break, a long
    // value, a value in an undefined field and records with fields missing.
    AddRecords(base + ".xml",
               {{{0, "\xC9lodie"}, {1, "a&b <c> \"d\" 'e'"}, {4, "12.5"}, {2, "hidden"}},
                {{0, "ligne 1\r\nligne 2"}, {1, std::string(4000, 'x')}, {22, "photo.jpg|a|b"}},
                {{0, "Zo\xEB"}}});
    Exported e;
    Export(base + ".xml", e);
    ASSERT_EQ(e.result.status, SheetExportStatus::Exported);
    EXPECT_EQ(e.result.outputPath, base + ".xlsx");
    EXPECT_EQ(e.result.records, 3u);
    ASSERT_EQ(e.dialogs.Messages().size(), 1u);
    EXPECT_EQ(e.dialogs.Messages()[0].Kind, MessageKind::Information);
    EXPECT_EQ(e.dialogs.Messages()[0].Text, "File  \"" + base + ".xlsx\"   created\n\nIt has 3 records");
    EXPECT_EQ(e.progress.Captions(), std::vector<std::string>{"Exporting toward Excel file..."});
    EXPECT_FALSE(e.progress.Running());

    const workbook::Sheet sheet = ReadBack(base + ".xlsx");
    // Rows and columns count from 1, and each field keeps its own column: Montant is field 4
    // counted from 0, so it is in column 5 although columns 3 and 4 are undefined.
    EXPECT_EQ(sheet.At(1, 1).text, "Nom");
    // The database's single byte \xE9 becomes the two bytes of UTF-8 in the workbook.
    EXPECT_EQ(sheet.At(1, 2).text, "Pr\xC3\xA9nom");
    EXPECT_EQ(sheet.At(1, 5).text, "Montant");
    EXPECT_EQ(sheet.At(1, 23).text, "PHOTO          ");  // the created label, 15 bytes with its spaces
    EXPECT_EQ(sheet.At(2, 1).text, "\xC3\x89lodie");
    EXPECT_EQ(sheet.At(2, 2).text, "a&b <c> \"d\" 'e'");
    // Montant was created as a number, yet its value is written as text, exactly as stored.
    EXPECT_EQ(sheet.At(2, 5).kind, workbook::CellKind::Text);
    EXPECT_EQ(sheet.At(2, 5).text, "12.5");
    EXPECT_FALSE(sheet.HasValue(2, 3));  // undefined field: its value is not exported
    // Both characters of the line break must come back; an XML reader would turn a bare carriage
    // return into a line feed.
    EXPECT_EQ(sheet.At(3, 1).text, "ligne 1\r\nligne 2");
    EXPECT_EQ(sheet.At(3, 2).text, std::string(4000, 'x'));
    EXPECT_EQ(sheet.At(3, 23).text, "photo.jpg|a|b");
    EXPECT_EQ(sheet.At(4, 1).text, "Zo\xC3\xAB");
    // A field with no value gets no cell at all, rather than an empty text.
    EXPECT_FALSE(sheet.HasValue(4, 2));
    // The label row plus three records.
    EXPECT_EQ(sheet.LastRow(), 4u);
}

TEST(SheetExport, AnEmptyDatabaseGivesTheLabelRowOnly) {
    test::TempDir dir;
    const std::string base = dir.File("Empty");
    ASSERT_EQ(MakeDatabase(base, {{0, "A"}, {1, "B"}}).status, definition::CreateStatus::Created);
    Exported e;
    Export(base + ".xml", e, 'F');
    ASSERT_EQ(e.result.status, SheetExportStatus::Exported);
    EXPECT_EQ(e.dialogs.Messages().back().Text, "Fichier  \"" + base +
                                                    ".xlsx\"   cr\xE9\xE9\n\nIl contient 0 entr\xE9"
                                                    "es");
    // With no records the export still succeeds, and row 1 with the labels is the only one.
    EXPECT_EQ(ReadBack(base + ".xlsx").LastRow(), 1u);
}

TEST(SheetExport, AnExistingWorkbookIsNeverReplaced) {
    test::TempDir dir;
    const std::string base = dir.File("Twice");
    ASSERT_EQ(MakeDatabase(base, {{0, "A"}, {1, "B"}}).status, definition::CreateStatus::Created);
    test::WriteBytes(base + ".xlsx", "mine");
    Exported e;
    Export(base + ".xml", e);
    EXPECT_EQ(e.result.status, SheetExportStatus::Exists);
    ASSERT_EQ(e.dialogs.Messages().size(), 1u);
    EXPECT_EQ(e.dialogs.Messages()[0].Kind, MessageKind::Error);
    EXPECT_EQ(e.dialogs.Messages()[0].Text, "The file " + base +
                                                ".xlsx\ncannot be created because a file with the same name\n"
                                                "already exist in the same directory.\n\nMove, rename or "
                                                "destroy the pre-existing file.");
    // The existing file is noticed before the progress display begins, so the user sees only the
    // error.
    EXPECT_EQ(e.progress.BeginCount(), 0);
    EXPECT_EQ(test::ReadBytes(base + ".xlsx"), "mine");
}

TEST(SheetExport, AbandonWritesNothing) {
    test::TempDir dir;
    const std::string base = dir.File("Stop");
    ASSERT_EQ(MakeDatabase(base, {{0, "A"}, {1, "B"}}).status, definition::CreateStatus::Created);
    std::vector<std::vector<std::pair<int, std::string>>> records(300, {{0, "x"}});
    AddRecords(base + ".xml", records);
    Exported e;
    // Has to be set before Export() runs, since the whole export takes place inside that call.
    e.progress.StopAtAdvance(1);
    Export(base + ".xml", e);
    EXPECT_EQ(e.result.status, SheetExportStatus::Abandoned);
    EXPECT_TRUE(e.dialogs.Messages().empty());
    EXPECT_FALSE(e.progress.Running());
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_NE(entry.path().extension(), ".xlsx") << entry.path();
    // The database's two files, and no temporary left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

TEST(SheetExport, MoreRecordsThanASheetHoldsAreRefusedBeforeWriting) {
    test::TempDir dir;
    const std::string base = dir.File("Huge");
    ASSERT_EQ(MakeDatabase(base, {{0, "A"}, {1, "B"}}).status, definition::CreateStatus::Created);
    std::string xml = test::ReadBytes(base + ".xml");
    std::string rows;
    rows.reserve(6 * (kSheetMaxRecords + 1));
    // The loop includes the limit itself, so it makes one record more than a sheet can take. Each
    // empty <ROW/> is 6 characters, which is what the reserve above counts on.
    for (std::uint64_t i = 0; i <= kSheetMaxRecords; ++i) rows += "<ROW/>";
    // The new rows go in 23 bytes before the end, so that the closing part of the file stays after
    // them. This relies on how a newly created data file ends.
    xml.insert(xml.size() - 23, rows);
    test::WriteBytes(base + ".xml", xml);
    Exported e;
    Export(base + ".xml", e);
    EXPECT_EQ(e.result.status, SheetExportStatus::TooMany);
    ASSERT_EQ(e.dialogs.Messages().size(), 1u);
    EXPECT_NE(e.dialogs.Messages()[0].Text.find("1048576 records"), std::string::npos);
    // The refusal must come before any output, so no workbook is there, not even an incomplete
    // one.
    EXPECT_FALSE(fs::exists(base + ".xlsx"));
}

}  // namespace
}  // namespace morvane::exchange
