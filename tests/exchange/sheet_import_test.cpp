/*
 * Checks how a workbook sheet becomes database rows, at two levels. Read drives the lower one: it
 * opens a workbook, streams its first sheet through SheetRowStream and keeps the labels, the end
 * records and the counts, so that limits and cuts can be compared with numbers. Import and Append
 * run the whole commands on a workbook that Chosen has opened, with scripted dialogs and progress
 * in place of a user, and the tests then read back the files, the messages and the status. Tests
 * work in temporary folders of their own, so a folder listing or a byte comparison shows exactly
 * what a command left behind.
 */
#include "exchange/sheet_import.h"

#include <gtest/gtest.h>

#include "exchange/exchange_fixture.h"
#include "exchange/sheet_export.h"
#include "support/scripted_dialog_service.h"
#include "support/scripted_progress.h"
#include "support/sheet_files.h"
#include "support/test_files.h"

namespace morvane::exchange {
namespace {

namespace fs = std::filesystem;
using test::SheetTexts;
using test_support::FolderNames;
using test_support::Row;
using test_support::Rows;
using workbook::ReadError;

// What a sheet streams into rows: the labels, the first and last records.
struct Streamed {
    // Index 0 is column A. There are 22 labels, while a row holds 23 values, the last at index 22.
    std::array<std::string, 22> labels;
    storage::RowValues first, last;
    // Counted by the row callback itself, then compared with the stream's own Records().
    std::uint64_t records = 0;
    std::uint32_t leftOut = 0;
    ChangedValues changed;
};

// Streams sheet 0 and returns what reached the callbacks. The end and last arguments go into the
// SheetChoice as they are. The memoLimit goes to Fit: by default it is the larger limit an import
// grants F22, and a test passes kValueLimit to get the cuts of an append.
Streamed Read(const std::filesystem::path& path, SheetEnd end = SheetEnd::Standard, std::uint32_t last = 0,
              std::size_t memoLimit = kMemoValueLimit) {
    SheetWorkbook opened = OpenSheetWorkbook(path.string(), 'E');
    EXPECT_NE(opened.book, nullptr) << opened.failure;
    Streamed read;
    // The expectation above records a failure but does not stop the function, so a null book has
    // to leave here, before it is dereferenced.
    if (!opened.book) return read;
    // One object serves both the stream and the Fit call below, so that its counts cover the whole
    // sheet. The stream and the lambdas use it by reference, and it must be declared before them.
    ValueChanges changes;
    SheetRowStream rows(
        SheetChoice{0, end, last}, 'E', changes,
        [&](const std::array<std::string, 22>& labels) {
            read.labels = labels;
            return true;
        },
        [&](storage::RowValues& values) {
            // Fit runs before the copies are taken, so first and last hold the cut values, as they
            // would be stored.
            changes.Fit(values, memoLimit);
            // The post-increment makes the test true for the first record alone. With a single
            // record, first and last end up equal.
            if (read.records++ == 0) read.first = values;
            read.last = values;
            return true;
        });
    EXPECT_EQ(opened.book->StreamSheet(0, rows), ReadError::None);
    // Finish comes after the whole sheet has been streamed, and the totals are read after it.
    EXPECT_TRUE(rows.Finish());
    EXPECT_EQ(rows.Records(), read.records);
    read.leftOut = rows.RowsLeftOut();
    read.changed = changes.Counts();
    return read;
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
    // The labels are row 1, so a last row n gives n - 1 records: "20" gives rows 2 to 20, which is
    // 19, empty rows included. The standard type stops at the empty A12 and keeps rows 2 to 11,
    // which is 10, whatever B12 and A13 hold. "abc" counts as row 2 and gives one record. "70000"
    // is lowered to kLastSheetRow, 65537, and gives 65536.
    const std::vector<Case> cases = {
        {SheetEnd::Standard, "", 10},        {SheetEnd::Special, "20", 19}, {SheetEnd::Special, "abc", 1},
        {SheetEnd::Special, "1", 0},         {SheetEnd::Special, "0", 0},   {SheetEnd::Special, "-4", 0},
        {SheetEnd::Special, "70000", 65536},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastRow);
        const Streamed read = Read(path, c.end, SpecialLastRow(c.lastRow));
        EXPECT_EQ(read.records, c.records);
        // The standard case also expects 0 here: A13, filled below the gap, is not a row left out.
        EXPECT_EQ(read.leftOut, 0u);
    }
    EXPECT_EQ(SpecialLastRow("70000"), kLastSheetRow);
    // A number too large for any integer type also ends at the cap; it neither wraps round nor
    // falls back to row 2.
    EXPECT_EQ(SpecialLastRow("99999999999999999999999"), kLastSheetRow);
    // A leading space is enough to make the text count as no number, so it gives row 2 just as
    // "abc" does.
    EXPECT_EQ(SpecialLastRow(" 12"), 2u);
}

TEST(SheetImport, AnEmptyA1MeansNoRecordsAndAnEmptyFirstLabel) {
    test::TempDir dir;
    const auto path = dir.Path() / "noa1.xlsx";
    // A2 is filled, yet there must be no record: the empty A1 already ends the column for the
    // standard type. The label in B1 is still delivered.
    test::WriteSheet(path, {{"", "Pr\xC3\xA9nom"}, {"x", "y"}});
    const Streamed read = Read(path);
    EXPECT_EQ(read.records, 0u);
    EXPECT_EQ(read.labels[0], "");
    // The two UTF-8 bytes of the accented letter have become the single Windows-1252 byte E9.
    EXPECT_EQ(read.labels[1], "Pr\xE9nom");
}

TEST(SheetImport, LabelsAndValuesAreCutAsTheImportCutsThem) {
    test::TempDir dir;
    const auto path = dir.Path() / "long.xlsx";
    // Column W is the 23rd. It has a value in each row but no slot among the 22 labels, so its
    // text in row 1 must do no harm.
    std::vector<std::string> labels(23);
    labels[0] = "Un libell\xC3\xA9 bien trop long";
    labels[22] = "W1 is not a label";
    std::vector<std::string> values(23, std::string(5000, 'v'));
    values[1] = "ligne 1\r\nligne 2";
    values[2] = "\xE2\x82\xAC et \xE4\xB8\xAD";  // euro sign, and a character Windows-1252 lacks
    test::WriteSheet(path, {labels, values});
    const Streamed read = Read(path);
    ASSERT_EQ(read.records, 1u);
    // The cut comes at 15 bytes counted after the conversion: "Un libell\xE9 bien" is 15 bytes in
    // Windows-1252 but 16 in UTF-8, where a cut at 15 would have lost the final n.
    EXPECT_EQ(read.labels[0], "Un libell\xE9 bien");
    const storage::RowValues& row = read.first;
    EXPECT_EQ(row[0].size(), 4000u);
    EXPECT_EQ(row[21].size(), 5000u);  // F22 of an import keeps up to 9000
    EXPECT_EQ(row[22].size(), 4000u);
    EXPECT_EQ(row[1], "ligne 1\r\nligne 2");
    // The euro sign exists in Windows-1252 as byte 80, so it is kept. The other character has no
    // equivalent and becomes a question mark, which makes the one lost character counted below.
    EXPECT_EQ(row[2], "\x80 et ?");
    // 21 of the 23 values are 5000 bytes long, since values 1 and 2 are short. F22 keeps its 5000
    // bytes, which leaves 20 cuts. The shortened label is not part of the count.
    EXPECT_EQ(read.changed.cut, 20u);
    EXPECT_EQ(read.changed.lostCharacters, 1u);
    // The append cuts F22 too.
    const Streamed appended = Read(path, SheetEnd::Standard, 0, kValueLimit);
    EXPECT_EQ(appended.first[21].size(), 4000u);
    EXPECT_EQ(appended.changed.cut, 21u);
}

TEST(SheetImport, TheStandardTypeCountsTheRowsItLeavesOut) {
    test::TempDir dir;
    const auto path = dir.Path() / "big.xlsx";
    test::WriteSheet(path, test::NumberedRows(kLastSheetRow + 2));  // A filled down to row 65540
    const Streamed read = Read(path);
    // kLastSheetRow is 65537, but the standard type keeps nothing below row 65536: rows 2 to 65536
    // make 65535 records. Rows 65537 to 65540 are the 4 left out.
    EXPECT_EQ(read.records, kLastSheetRow - 2);
    EXPECT_EQ(read.leftOut, 4u);
    EXPECT_EQ(read.last[0], "a65536");
}

// Workbooks whose few bytes stand for far more than an import keeps: a row
// of long values repeated, then a row repeated far past the last sheet row
// and the last column; one long shared string in every cell.
TEST(SheetImport, RepeatsAndSharedStringsStopAtTheImportLimits) {
    test::TempDir dir;
    // One cell of 100,002 characters, an x, 100,000 spaces and a y, repeated over 23 columns.
    const std::string longCell =
        "<table:table-cell table:number-columns-repeated=\"23\"><text:p>x<text:s "
        "text:c=\"100000\"/>y</text:p></table:table-cell>";
    // Row 1 holds the label, rows 2 to 4 the long cells, and the last element claims a billion
    // rows of a million cells. Reading must stop at row 65536, so the last record has "a" in
    // column A and the count is again 65535.
    const std::string ods = test::OdsOfRows(
        "<table:table-row><table:table-cell><text:p>Nom</text:p></table:table-cell></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"3\">" +
        longCell +
        "</table:table-row><table:table-row table:number-rows-repeated=\"1000000000\">"
        "<table:table-cell table:number-columns-repeated=\"1000000\"><text:p>a</text:p></table:table-cell>"
        "</table:table-row>");
    std::string rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Nom</t></is></c></row>";
    // Rows 2 to 300 give 299 records of 23 cells, 6,877 references to shared string 0. With a copy
    // of the text for each cell, that would be over 400 MB.
    for (int r = 2; r <= 300; ++r) {
        rows += "<row r=\"" + std::to_string(r) + "\">";
        for (std::uint32_t c = 1; c <= 23; ++c)
            rows += "<c r=\"" + workbook::ColumnName(c) + std::to_string(r) + "\" t=\"s\"><v>0</v></c>";
        rows += "</row>";
    }
    std::string shared = "x";
    for (int k = 0; k < 30000; ++k) shared += "\xC3\xA9";  // 60,000 bytes of UTF-8
    const std::string xlsx = test::XlsxOfRows(
        rows, std::string("<sst ") + test::kSpreadsheetNs + "><si><t>" + shared + "</t></si></sst>");
    // The limit counts converted bytes: the x and 3999 one-byte letters make 4000, although the
    // same text takes 7999 bytes in UTF-8.
    const std::string cut = "x" + std::string(3999, '\xE9');
    struct Case {
        std::string file, bytes;
        std::uint64_t records;
        std::string lastA;
        std::string value;  // a value of the first record, cut at 4000 bytes
        char fill;          // what F22 holds after its first byte, up to 9000
    };
    const std::vector<Case> cases = {
        {"repeated.ods", ods, kLastSheetRow - 2, "a", "x" + std::string(3999, ' '), ' '},
        {"shared.xlsx", xlsx, 299, cut, cut, '\xE9'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto path = dir.Path() / c.file;
        test::WriteBytes(path.string(), c.bytes);
        const Streamed read = Read(path);
        EXPECT_EQ(read.records, c.records);
        EXPECT_EQ(read.labels[0], "Nom");
        EXPECT_EQ(read.first[0], c.value);
        EXPECT_EQ(read.first[22], c.value);
        // F22 takes the x and 8999 more bytes, 9000 in all, while its neighbours at indexes 0 and
        // 22 stop at 4000.
        EXPECT_EQ(read.first[21], "x" + std::string(8999, c.fill));
        EXPECT_EQ(read.last[0], c.lastA);
    }
}

TEST(SheetImport, ChooserTextsAndFailuresNameTheWorkbook) {
    // One sheet has its own sentence, not merely a singular noun: it asks the user to select the
    // sheet, where several sheets ask for a choice. The texts are Windows-1252, hence the
    // single-byte accents.
    EXPECT_EQ(SheetCountText(1, 'E'),
              "The selected Excel workbook has 1 worksheet.\nSelect it, and click \"Import\"");
    EXPECT_EQ(
        SheetCountText(3, 'F'),
        "Le classeur Excel selectionn\xE9 contient 3 feuilles.\nChoisissez celle \xE0 importer et cliquez "
        "sur \"Importer\"");
    test::TempDir dir;
    const std::string text = dir.File("notes.xlsx");
    // The extension promises a workbook but the content is plain text. Opening must give a null
    // book and a failure text that names the path.
    test::WriteBytes(text, "plain text, not a workbook");
    SheetWorkbook opened = OpenSheetWorkbook(text, 'E');
    EXPECT_EQ(opened.book, nullptr);
    EXPECT_NE(opened.failure.find(text), std::string::npos);
    EXPECT_NE(opened.failure.find("is not an Excel"), std::string::npos);
    opened = OpenSheetWorkbook(dir.File("missing.xls"), 'F');
    EXPECT_EQ(opened.failure, "Impossible de lire le classeur \n\"" + dir.File("missing.xls") + "\"");
    // The password case needs a sample from the external folder and is skipped when that folder is
    // not set up.
    if (!test::ExternalDir().empty()) {
        opened = OpenSheetWorkbook(test::ExternalDir() + "/workbook/calamine/pass_protected.xlsx", 'F');
        EXPECT_NE(opened.failure.find("mot de passe"), std::string::npos);
    }
}

// A workbook opened and its first sheet chosen, as the chooser leaves them.
struct Chosen {
    // The expectation in the body reports a workbook that does not open but cannot stop the
    // caller, and Import and Append dereference the book straight away. Pass a path that opens.
    explicit Chosen(const std::string& path) : opened(OpenSheetWorkbook(path, 'E')) {
        EXPECT_NE(opened.book, nullptr) << opened.failure;
    }
    SheetWorkbook opened;
    SheetChoice choice;
};

// The Chosen object is a local that lives until the call returns, which matters because the book
// is handed over by reference. The new database goes into folder, under the workbook's name.
SheetImportResult Import(const std::string& workbookPath, const fs::path& folder, ScriptedDialogService& ui,
                         Progress& progress, char language = 'E') {
    Chosen chosen(workbookPath);
    const ImportRequest request{workbookPath, test::DataDir(), folder.string(), language};
    return ImportSpreadsheet(request, *chosen.opened.book, chosen.choice, ui, progress);
}

// Runs in English, so the messages the tests expect from an append are the English ones.
SheetImportResult Append(const std::string& workbookPath, const std::string& xml, ScriptedDialogService& ui,
                         Progress& progress) {
    Chosen chosen(workbookPath);
    return AppendSpreadsheet({workbookPath, xml, 'E'}, *chosen.opened.book, chosen.choice, ui, progress);
}

TEST(SheetImport, ExportThenImportGivesBackTheRecords) {
    test::TempDir dir;
    test_support::Labels labels{"Nom", "Pr\xE9nom", "Montant", "", "Notes"};
    labels[21] = "M\xE9mo";
    // Values picked for what a round trip could spoil: Windows-1252 bytes, XML special characters,
    // a line break inside a value, outer spaces, empty fields between filled ones, and texts of
    // exactly 4000 bytes, the longest that pass uncut.
    const Rows source = {
        Row({{0, "\xC9l\xE9onore \xE0\xE7\xFC \x80"},
             {1, "a&b <c> \"d\""},
             {2, "12.50"},
             {4, "ligne 1\r\nligne 2"},
             {21, std::string(4000, 'm')},
             {22, "photo.jpg|b.png"}}),
        Row({{0, "007"}, {2, "-1e3"}, {4, "=1+1"}}),  // texts that look like numbers or formulas stay texts
        Row({{0, "x"}, {1, " lead and trail "}, {4, std::string(4000, 'n')}}),
    };
    const std::string base = dir.File("Source");
    test_support::MakeDatabase(base, labels, source);
    ScriptedDialogService ui;
    ScriptedProgress progress;
    SheetExportRequest exportRequest;
    exportRequest.dataFilePath = base + ".xml";
    exportRequest.parameterFilePath = base + ".par";
    exportRequest.languageFlag = 'E';
    // An assertion rather than an expectation: the import below reads the workbook that this
    // export writes.
    ASSERT_EQ(ExportSpreadsheet(exportRequest, ui, progress).status, SheetExportStatus::Exported);

    // Source.xml and Source.par already lie beside the workbook, and an import refuses a folder
    // that holds either of its target files. The copy therefore needs a folder of its own.
    fs::create_directory(dir.Path() / "back");
    const SheetImportResult imported = Import(base + ".xlsx", dir.Path() / "back", ui, progress);
    ASSERT_EQ(imported.status, ImportStatus::Imported);
    EXPECT_EQ(imported.records, source.size());
    EXPECT_EQ(imported.target.dataPath, (dir.Path() / "back" / "Source.xml").string());
    EXPECT_EQ(imported.target.parameterPath, (dir.Path() / "back" / "Source.par").string());
    EXPECT_EQ(ui.Messages().back().Kind, MessageKind::Information);
    EXPECT_EQ(ui.Messages().back().Text,
              "The file \n\"" + base +
                  ".xlsx\" \nhas been imported.\n\nIt had 3 records.\n\nYou now can open "
                  "the database \n\"" +
                  imported.target.dataPath + "\".");
    // The export used the same progress object, so the import's caption is looked for at the back.
    EXPECT_EQ(progress.Captions().back(), "Importing Excel file...");
    EXPECT_FALSE(progress.Running());
    const auto back = test_support::ReadLabels(imported.target.parameterPath);
    // The labels read back are longer than the source array because they include the photo column
    // at index 22. The comparison runs over the source's length and index 22 is checked apart.
    EXPECT_TRUE(std::equal(labels.begin(), labels.end(), back.begin()));
    EXPECT_EQ(back[22], "Photo");
    EXPECT_EQ(test_support::ReadRows(imported.target.dataPath), source);
}

TEST(SheetImport, FailuresAndAbandonLeaveNoNewFile) {
    test::TempDir dir;
    const std::string book = dir.File("Clients.xlsx");
    test::WriteSheet(book, test::NumberedRows(400, 3));
    ScriptedDialogService ui;
    ScriptedProgress progress;
    // Either file alone must stop the import. The message names the one that is present, its bytes
    // stay as they were, and its partner is not created.
    for (const char* present : {"Clients.par", "Clients.xml"}) {
        SCOPED_TRACE(present);
        test::TempDir target;
        test::WriteBytes((target.Path() / present).string(), "theirs");
        EXPECT_EQ(Import(book, target.Path(), ui, progress, 'F').status, ImportStatus::AlreadyExists);
        EXPECT_EQ(ui.Messages().back().Kind, MessageKind::Error);
        EXPECT_EQ(ui.Messages().back().Text, "Le fichier \"" + (target.Path() / present).string() +
                                                 "\" existe d\xE9ja. \nD\xE9truisez l'ancienne base de "
                                                 "donn\xE9"
                                                 "es ou renommez le fichier \xE0 importer.");
        EXPECT_EQ(FolderNames(target.Path()), std::vector<std::string>{present});
        EXPECT_EQ(test::ReadBytes((target.Path() / present).string()), "theirs");
    }
    test::TempDir target;
    ScriptedProgress stopping;
    stopping.StopAtAdvance(1);
    // The shared ui already holds the errors of the loop above. An abandoned import must add none,
    // so the count is compared instead of expecting an empty list.
    const std::size_t messages = ui.Messages().size();
    EXPECT_EQ(Import(book, target.Path(), ui, stopping).status, ImportStatus::Abandoned);
    EXPECT_EQ(ui.Messages().size(), messages);
    EXPECT_FALSE(stopping.Running());
    EXPECT_TRUE(FolderNames(target.Path()).empty());
}

TEST(SheetImport, TheDoneMessageTellsTheRowsLeftOut) {
    test::TempDir dir;
    // Only the last extension is replaced: big.ods.xlsx becomes big.ods.xml, not big.xml.
    const std::string book = dir.File("big.ods.xlsx");
    test::WriteSheet(book, test::NumberedRows(kLastSheetRow + 2));
    ScriptedDialogService ui;
    ScriptedProgress progress;
    const SheetImportResult imported = Import(book, dir.Path(), ui, progress);
    ASSERT_EQ(imported.status, ImportStatus::Imported);
    EXPECT_EQ(imported.records, kLastSheetRow - 2);
    EXPECT_EQ(imported.target.dataPath, dir.File("big.ods.xml"));
    const std::string text = ui.Messages().back().Text;
    EXPECT_NE(text.find("It had 65535 records."), std::string::npos) << text;
    EXPECT_NE(text.find("\n\nWarning: column A goes on below row 65536; 4 more row(s) were not imported."),
              std::string::npos)
        << text;
}

// A small database to append to, and a sheet of two rows below its labels.
struct AppendFixture : ::testing::Test {
    void SetUp() override {
        test_support::MakeDatabase(base, {"Nom", "Ville"}, {Row({{0, "Dupont"}, {1, "Paris"}})});
        SheetTexts rows{{"ignored", "labels"}, {"Martin", "Lyon"}};
        // 23 values of 5000 bytes, of which the first is then replaced by a short one. That leaves
        // 22 to be cut.
        std::vector<std::string> wide(23, std::string(5000, 'w'));
        wide[0] = "Long";
        rows.push_back(wide);
        test::WriteSheet(book, rows);
    }
    test::TempDir dir;
    // The paths are built from dir and from each other, and members are initialised in the order
    // they are declared. Keep dir first and base ahead of xml.
    std::string base = dir.File("Base");
    std::string xml = base + ".xml";
    std::string book = dir.File("more.xlsx");
    ScriptedDialogService ui;
    ScriptedProgress progress;
};

TEST_F(AppendFixture, RowsGoAtTheEndAndEveryValueIsCutTo4000Bytes) {
    // Kept to prove that an append leaves the parameter file, and with it the labels, untouched.
    const std::string par = test::ReadBytes(base + ".par");
    const SheetImportResult appended = Append(book, xml, ui, progress);
    ASSERT_EQ(appended.status, ImportStatus::Imported);
    EXPECT_EQ(appended.records, 2u);
    const Rows rows = test_support::ReadRows(xml);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], Row({{0, "Dupont"}, {1, "Paris"}}));
    EXPECT_EQ(rows[1], Row({{0, "Martin"}, {1, "Lyon"}}));
    EXPECT_EQ(rows[2][0], "Long");
    for (std::size_t k = 1; k < 23; ++k) EXPECT_EQ(rows[2][k].size(), 4000u) << k;  // F22 and F23 too
    EXPECT_EQ(test::ReadBytes(base + ".par"), par);                                 // row 1 is ignored
    // The fields named by the database's labels, or their names where they have none.
    std::string fields = "Ville";
    // Field 1 is short and field 2 is labelled Ville. Fields 3 to 22 have no label and appear as
    // F03 to F22, and the photo field comes last under its padded name: 1 + 20 + 1 = 22, the
    // number in the warning.
    for (int n = 3; n <= 22; ++n) fields += (n < 10 ? ", F0" : ", F") + std::to_string(n);
    EXPECT_EQ(ui.Messages().back().Text,
              "The file \n\"" + book +
                  "\" \nhas been imported.\n\nIt had 2 records.\n\nYou now can open the database \n\"" + xml +
                  "\".\n\nWarning: 22 value(s) too long were cut to what their field can hold (fields: " +
                  fields + ", PHOTO          ).");
    EXPECT_EQ(appended.changed.cut, 22u);
}

TEST_F(AppendFixture, ABadEndAnAbandonOrAMissingFileLeaveTheDataFileAsItWas) {
    const std::string before = test::ReadBytes(xml);
    ScriptedProgress stopping;
    stopping.StopAtAdvance(1);
    EXPECT_EQ(Append(book, xml, ui, stopping).status, ImportStatus::Abandoned);
    EXPECT_FALSE(stopping.Running());
    EXPECT_EQ(test::ReadBytes(xml), before);
    EXPECT_TRUE(ui.Messages().empty());

    // Two bytes after the closing tags are enough for a refusal: the tags must be the very last
    // bytes of the file. The refused file keeps the two extra bytes as well.
    test::WriteBytes(xml, before + "\r\n");
    EXPECT_EQ(Append(book, xml, ui, progress).status, ImportStatus::BadFormat);
    EXPECT_EQ(ui.Messages().back().Text,
              "The data file \n\"" + xml +
                  "\"\ndoes not end with \"</ROWDATA></DATAPACKET>\": no row was added to it.");
    EXPECT_EQ(test::ReadBytes(xml), before + "\r\n");

    // A ciphered database's plain data file is gone once it is closed.
    fs::remove(xml);
    EXPECT_EQ(Append(book, xml, ui, progress).status, ImportStatus::CannotRead);
    EXPECT_EQ(ui.Messages().back().Text, "Cannot open the XML file");
    // A failed append must not create the data file it could not open, and the listing below shows
    // that no working file stays behind either.
    EXPECT_FALSE(fs::exists(xml));
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"Base.par", "more.xlsx"}));
}

}  // namespace
}  // namespace morvane::exchange
