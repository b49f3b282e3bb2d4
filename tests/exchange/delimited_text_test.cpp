/*
 * Checks the text exchange format in both directions, first the row reader and header functions on
 * bytes in memory, then whole exports and imports on real files in a temporary folder. A text file
 * is a header of 370 bytes followed by data lines, so many checks cut the file at byte 370. The
 * end-to-end tests build a database with MakeDatabase, export it, import the text or compare its
 * bytes, and read back labels and rows. Dialogs and progress are scripted objects that record what
 * they were given; messages pile up during a test, which is why the newest is read with back().
 * Failure tests also list the target folder, since a refused or abandoned run must leave no new
 * file there.
 */
#include "exchange/delimited_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "exchange/sheet_export.h"
#include "exchange_fixture.h"
#include "platform/workbook/workbook.h"
#include "storage/cipher.h"

using namespace morvane;
using namespace morvane::exchange;
using namespace morvane::exchange::test_support;
namespace fs = std::filesystem;

namespace {

// A data line of the format: 23 values, the first 22 followed by "|", CR LF.
std::string Line(const storage::RowValues& values) {
    std::string line;
    // The bar goes between values only, so a line holds 22 of them and an empty row is 22 bars and
    // CR LF. Values are written as they are, so a "|" in one of the first 22 shifts those after
    // it.
    for (std::size_t k = 0; k < 23; ++k) line += values[k] + (k < 22 ? "|" : "");
    return line + "\r\n";
}

// Feeds the bytes in pieces of the given size and collects a copy of each record. Empty input
// never enters the loop and goes straight to Finish, which must still succeed.
std::vector<storage::RowValues> ReadAll(std::string_view bytes, std::size_t piece) {
    std::vector<storage::RowValues> rows;
    TextRowReader reader([&rows](const storage::RowValues& v) {
        rows.push_back(v);
        return true;
    });
    // substr shortens the last piece by itself: 10 bytes in pieces of 7 are fed as 7 and 3.
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        EXPECT_TRUE(reader.Feed(bytes.substr(at, piece)));
    // Only this call tells the reader that no more bytes come, so a last line without a line end
    // can be delivered here at the latest.
    EXPECT_TRUE(reader.Finish());
    return rows;
}

// Each value carries its own number, Full("a") giving a1 to a23, so a value landing in the wrong
// column shows up in the comparison.
storage::RowValues Full(const std::string& prefix) {
    storage::RowValues row;
    for (std::size_t k = 0; k < 23; ++k) row[k] = prefix + std::to_string(k + 1);
    return row;
}

// Gives each test its own folder, dialog record and progress record. The messages are not cleared
// between two calls in one test, so a test proving silence compares the count before and after.
struct ImportFixture : ::testing::Test {
    test::TempDir dir;
    ScriptedDialogService ui;
    ScriptedProgress progress;

    // Imports into the root of the temporary folder, with the templates from the test data and
    // French messages.
    ImportRequest Request(const std::string& source) const {
        return {source, test::DataDir(), dir.Path().string(), 'F'};
    }
    // Sources go into the subfolder "in", apart from the import target. After a failed import the
    // root must therefore list "in" and no other name.
    std::string WriteText(const std::string& name, const std::string& bytes) const {
        const std::string path = (dir.Path() / "in" / name).string();
        fs::create_directories(dir.Path() / "in");
        test::WriteBytes(path, bytes);
        return path;
    }
};

// Labels covers the first 22 columns, so the 23rd, the picture column, gets its label here.
std::string Header(const Labels& labels) {
    std::array<std::string, 23> all;
    std::copy(labels.begin(), labels.end(), all.begin());
    all[22] = "Photo";
    return TextHeaderLine(all);
}

}  // namespace

TEST(TextRowReader, LinesBecomeRecordsWhateverThePiecesFed) {
    storage::RowValues inF23 = Full("v");
    // Splitting stops at the 22nd bar: what follows belongs to value 23, inner and trailing bars
    // included.
    inF23[22] = "a.jpg|b.jpg||";
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<storage::RowValues> rows;
    };
    // A line end closes a record and does not open the next, so "x|y\nz\n" gives two records, not
    // three. In the same way "\r\n" is one empty record while no bytes at all give none. A CR at
    // the very end of the file is dropped from the value even though no LF follows it.
    const Case cases[] = {
        {"two full lines", Line(Full("a")) + Line(Full("b")), {Full("a"), Full("b")}},
        {"the 23rd value keeps its bars", Line(inF23), {inF23}},
        {"a short line leaves the other values empty",
         "x|y\r\n" + Line(Full("b")),
         {Row({{0, "x"}, {1, "y"}}), Full("b")}},
        {"lines ended by LF alone", "x|y\nz\n", {Row({{0, "x"}, {1, "y"}}), Row({{0, "z"}})}},
        {"the file ends inside a line", Line(Full("a")) + "x|y", {Full("a"), Row({{0, "x"}, {1, "y"}})}},
        {"the file ends after a CR", "x\r", {Row({{0, "x"}})}},
        {"an empty line is an empty record", "\r\n", {storage::RowValues{}}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        // Pieces of one byte separate every CR from its LF and every value from its bar; 1048576
        // is more than any case holds, so the whole input comes at once. The records must not
        // depend on it.
        for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
            EXPECT_EQ(ReadAll(c.bytes, piece), c.rows);
        }
    }
}

// Checks the header's layout in bytes, then which headers ReadHeaderLabels accepts.
TEST(TextHeader, LabelsWithinSixteenBytesEach) {
    Labels labels;
    labels[0] = "Nom";
    labels[1] = "123456789012345";  // 15 bytes: the longest
    labels[4] = "Ville";
    std::vector<std::string> read;
    const std::string header = Header(labels);
    ASSERT_EQ(header.size(), kTextHeaderSize);
    // Labels are packed one after the other, not set in columns: "Nom|" takes 4 bytes, the 15-byte
    // label and its bar 16, the two empty labels 2 and "Ville|" 6, which makes 28.
    EXPECT_EQ(header.substr(0, 28), "Nom|123456789012345|||Ville|");
    // 23 times 16 bytes is 368; the line end follows, so the header has 370 bytes whatever the
    // length of its labels.
    EXPECT_EQ(header.substr(368), "\r\n");
    ASSERT_TRUE(ReadHeaderLabels(header, read));
    // The vectors must also agree in size, so the label "Photo" of column 23 is not among those
    // returned.
    EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.end()), read);

    EXPECT_FALSE(ReadHeaderLabels("1234567890123456|b|", read));                    // a label of 16 bytes
    EXPECT_FALSE(ReadHeaderLabels("Nom;Prenom;Ville\r\nDupont;Jean;Paris", read));  // comma-separated
    EXPECT_FALSE(ReadHeaderLabels(std::string(21, '|'), read));                     // 21 bars only
    // The 22 bars are enough: neither a line end nor the padding up to 370 bytes is needed to read
    // the labels, which may all be empty.
    EXPECT_TRUE(ReadHeaderLabels(std::string(22, '|'), read));
}

// Takes a database through export and import with values that are hard on XML, quoting and
// character sets, and counts the losses the format cannot avoid.
TEST_F(ImportFixture, ExportThenImportGivesBackLabelsAndValues) {
    // The bytes are Windows-1252. The empty third label leaves F03 undefined, which matters for
    // the second row below.
    Labels labels{"Nom", "Pr\xE9nom", "", "Ville & \"Co\"", "Notes\\"};
    labels[21] = "M\xE9mo";
    const std::string long4000(4000, 'x');
    const Rows source = {
        Row({{0, "\xC9l\xE9onore \xE0\xE7\xFC"},
             {1, "say \"hi\""},
             {3, "A & B <c> l'\xE9t\xE9"},
             {4, "C:\\dir\\f"},
             {21, "\x80 euro"},
             {22, "photo.jpg"}}),
        Row({{0, "long"}, {1, long4000}, {2, "hidden field"}, {21, ""}}),
        // These cannot come back as they are: "|" in F05, a line break in F22.
        Row({{0, "lossy"}, {4, "a|b"}, {21, "line1\r\nline2"}, {22, "p1.jpg|p2.jpg"}}),
    };
    // MakeDatabase writes the data file and the parameter file under this base name; the export
    // then puts its .txt beside them.
    const std::string base = (dir.Path() / "Source").string();
    MakeDatabase(base, labels, source);

    TextExportRequest exportRequest;
    exportRequest.dataFilePath = base + ".xml";
    exportRequest.parameterFilePath = base + ".par";
    const ExportResult exported = ExportDelimitedText(exportRequest, ui, progress);
    ASSERT_EQ(exported.status, ExportStatus::Exported);
    EXPECT_EQ(exported.lines, 3u);
    // Two values are counted: "a|b" and the one with a line break. The bar in "p1.jpg|p2.jpg" is
    // no loss, because the last value keeps its bars.
    EXPECT_EQ(exported.lossyValues, 2u);
    // Field indexes start at 0, so 4 and 21 are F05 and F22, named in the message by their labels.
    EXPECT_EQ(exported.lossyFields, (std::vector<int>{4, 21}));
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].Kind, MessageKind::Information);
    // The literals are broken after "\xE9" where an "e" follows: a hex escape takes in every hex
    // digit after it, so "\xE9es" in one piece would not be the byte E9 and "es".
    EXPECT_EQ(ui.Messages()[0].Text, "Fichier  \"" + base +
                                         ".txt\"   cr\xE9\xE9\n\nIl contient 3 entr\xE9"
                                         "es"
                                         "\n\nAttention : 2 valeur(s) contiennent un \"|\" ou un saut de "
                                         "ligne (champs : Notes\\, M\xE9mo).\n"
                                         "Ces fiches ne seront pas r\xE9import\xE9"
                                         "es telles quelles.");
    EXPECT_EQ(progress.Captions(), (std::vector<std::string>{"Exportation en cours vers fichier Ascii..."}));
    EXPECT_FALSE(progress.Running());

    // The import names its files after the text file, so in the first folder it would meet the
    // Source.xml and Source.par already there and refuse.
    fs::create_directory(dir.Path() / "imported");
    ImportRequest importRequest{base + ".txt", test::DataDir(), (dir.Path() / "imported").string(), 'E'};
    const ImportResult imported = ImportDelimitedText(importRequest, ui, progress);
    ASSERT_EQ(imported.status, ImportStatus::Imported);
    EXPECT_EQ(imported.target.dataPath, (dir.Path() / "imported" / "Source.xml").string());
    const auto back = ReadLabels(imported.target.parameterPath);
    EXPECT_TRUE(std::equal(labels.begin(), labels.end(), back.begin()));
    EXPECT_EQ(back[22], "Photo");
    const Rows rows = ReadRows(imported.target.dataPath);
    // An ASSERT, because the next lines index the first two rows and must not run on a shorter
    // list.
    ASSERT_GE(rows.size(), 2u);
    // Quotes, "&", "<", backslashes and the byte 80 come back unchanged, although the value went
    // through XML, text and XML again.
    EXPECT_EQ(rows[0], source[0]);
    storage::RowValues second = source[1];
    second[2].clear();  // an undefined field is not exported
    EXPECT_EQ(rows[1], second);
    // The line break split the third record in two.
    EXPECT_EQ(imported.records, 4u);
    // The export's message is still first in the list, so the import's is taken from the end. It
    // is in English because of the 'E' in the request.
    EXPECT_EQ(ui.Messages().back().Text,
              "The file \n\"" + base +
                  ".txt\" \nhas been imported.\n\nIt had 4 records.\n\nYou can now open the "
                  "database \n\"" +
                  imported.target.dataPath + "\".");
}

// Covers an export without rows, one whose text file already exists, and one stopped by the user.
TEST_F(ImportFixture, ExportWritesTheSavedFileAndNeverOverwrites) {
    const std::string base = (dir.Path() / "Empty").string();
    MakeDatabase(base, Labels{"A", "B"}, {});
    TextExportRequest request;
    request.dataFilePath = base + ".xml";
    request.parameterFilePath = base + ".par";
    ASSERT_EQ(ExportDelimitedText(request, ui, progress).status, ExportStatus::Exported);
    // The template's picture label is "PHOTO" and ten spaces, without a zero.
    std::string expected = "A|B|||||||||||||||||||||PHOTO          ";
    // After the last label the header is filled with zero bytes up to 368, and only then comes the
    // line end.
    expected.resize(368, '\0');
    EXPECT_EQ(test::ReadBytes(base + ".txt"), expected + "\r\n");
    EXPECT_EQ(ui.Messages().back().Text, "Fichier  \"" + base +
                                             ".txt\"   cr\xE9\xE9\n\nIl contient 0 entr\xE9"
                                             "es");

    test::WriteBytes(base + ".txt", "keep me");
    // The request is used again with only the language changed, so the refusal comes in English.
    request.languageFlag = 'E';
    EXPECT_EQ(ExportDelimitedText(request, ui, progress).status, ExportStatus::Exists);
    EXPECT_EQ(ui.Messages().back().Kind, MessageKind::Error);
    EXPECT_EQ(ui.Messages().back().Text,
              "The file " + base +
                  ".txt\ncannot be created because another file with the same name already exist in the same "
                  "directory.\n\nMove, rename or destroy this preexisting file.");
    EXPECT_EQ(test::ReadBytes(base + ".txt"), "keep me");
    EXPECT_FALSE(progress.Running());

    // Abandoned at the first report: no text file.
    fs::remove(base + ".txt");
    // Only the data path changes below, and the parameter file stays that of "Empty". The text
    // file takes its name from the data file, hence Full.txt.
    MakeDatabase((dir.Path() / "Full").string(), Labels{"A", "B"}, Rows(50, Row({{0, "x"}})));
    request.dataFilePath = (dir.Path() / "Full.xml").string();
    ScriptedProgress stopping;
    stopping.StopAtAdvance(1);
    // Taken before the call, to show that an abandoned export opens no dialog.
    const std::size_t messages = ui.Messages().size();
    EXPECT_EQ(ExportDelimitedText(request, ui, stopping).status, ExportStatus::Abandoned);
    EXPECT_FALSE(fs::exists(dir.Path() / "Full.txt"));
    EXPECT_EQ(ui.Messages().size(), messages);
}

// Exports from the enciphered file, first with a wrong key, then with the right one.
TEST_F(ImportFixture, ACipheredDatabaseExportsFromItsCipheredFileForItsOwnerOnly) {
    const std::string base = (dir.Path() / "Secret").string();
    MakeDatabase(base, Labels{"Nom", "Code"}, {Row({{0, "Dupont"}, {1, "1234"}})});
    ASSERT_EQ(storage::EncipherFile(base + ".xml", base + ".cip", "abc123", {1, 8192}),
              storage::CipherStatus::kOk);
    // With the plain data file gone, the rows can only come from the .cip. The request goes on
    // naming the .xml, and readCiphered makes the export use the other file.
    fs::remove(base + ".xml");

    TextExportRequest request;
    request.dataFilePath = base + ".xml";
    request.parameterFilePath = base + ".par";
    request.readCiphered = true;
    request.ownerOnly = true;
    request.key = "zzz999";
    EXPECT_EQ(ExportDelimitedText(request, ui, progress).status, ExportStatus::Unreadable);
    EXPECT_EQ(ui.Messages().back().Text, "Mot de passe incorrect !");
    // Besides leaving no text behind, this lets the second export run, since an existing .txt
    // would stop it.
    EXPECT_FALSE(fs::exists(base + ".txt"));

    request.key = "abc123";
    ASSERT_EQ(ExportDelimitedText(request, ui, progress).status, ExportStatus::Exported);
    EXPECT_EQ(test::ReadBytes(base + ".txt").substr(370), "Dupont|1234|||||||||||||||||||||\r\n");
    // The mask drops special bits such as set-user-ID, and the equality then demands exactly read
    // and write for the owner, with no right for group or others.
    EXPECT_EQ(fs::status(base + ".txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // The export must not leave a deciphered data file on disk.
    EXPECT_FALSE(fs::exists(base + ".xml"));
}

// Runs imports that are refused, abandoned or cut off, and compares the target folder before and
// after each.
TEST_F(ImportFixture, ImportFailuresLeaveNoNewFile) {
    Labels labels{"Nom", "Ville"};
    const std::string good = Header(labels) + Line(Row({{0, "Dupont"}, {1, "Paris"}}));
    struct Case {
        const char* what;
        std::string file;     // name in the "in" folder
        std::string bytes;    // written unless empty
        std::string present;  // a file made in the target folder first
        ImportStatus status;
        MessageKind kind;
        std::string text;  // with {file}, {par} and {xml} standing for the paths
    };
    // The accented texts are Windows-1252, as the dialog gets them. The two cases with a file
    // already present show that either one of the pair is enough to refuse the import.
    const Case cases[] = {
        {"no such file", "Missing.txt", "", "", ImportStatus::CannotRead, MessageKind::Plain,
         "Impossible de lire le fichier txt \xE0 importer"},
        {"the parameter file is there", "Clients.txt", good, "Clients.par", ImportStatus::AlreadyExists,
         MessageKind::Error,
         "Le fichier \"{par}\" existe d\xE9ja. \nD\xE9truisez l'ancienne base de donn\xE9"
         "es ou renommez le fichier \xE0 importer."},
        {"the data file is there", "Clients.txt", good, "Clients.xml", ImportStatus::AlreadyExists,
         MessageKind::Error,
         "Le fichier \"{xml}\" existe d\xE9ja. \nD\xE9truisez l'ancienne base de donn\xE9"
         "es ou renommez le fichier \xE0 importer."},
        {"a comma-separated file", "Clients.csv", "Nom,Ville\r\nDupont,Paris\r\n", "",
         ImportStatus::BadFormat, MessageKind::Error,
         "Format de fichier texte non conforme\n\nAbandon de l'importation de {file}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so a file placed for one cannot cause the refusal of the
        // next.
        test::TempDir target;
        const std::string file =
            c.bytes.empty() ? (dir.Path() / c.file).string() : WriteText(c.file, c.bytes);
        if (!c.present.empty()) test::WriteBytes((target.Path() / c.present).string(), "theirs");
        // Listed after the preexisting file is made, so that file belongs to the expected content.
        const auto before = FolderNames(target.Path());
        ImportRequest request{file, test::DataDir(), target.Path().string(), 'F'};
        EXPECT_EQ(ImportDelimitedText(request, ui, progress).status, c.status);
        // Works out the paths the import would use, to fill in the expected message; it is called
        // after the import and has no part in it.
        const ImportTarget t = ImportTargetFor(file, target.Path().string());
        std::string text = c.text;
        // Replaces the first place where each key occurs, which is enough because each text holds
        // at most one placeholder.
        for (auto [key, value] : {std::pair<std::string, std::string>{"{file}", file},
                                  {"{par}", t.parameterPath},
                                  {"{xml}", t.dataPath}})
            if (auto at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value);
        EXPECT_EQ(ui.Messages().back().Kind, c.kind);
        EXPECT_EQ(ui.Messages().back().Text, text);
        EXPECT_EQ(FolderNames(target.Path()), before);
        if (!c.present.empty()) {
            EXPECT_EQ(test::ReadBytes((target.Path() / c.present).string()), "theirs");
        }
    }

    // Abandoned: neither new file.
    const std::string file = WriteText("Big.txt", Header(labels) + std::string(20000, 'x'));
    ScriptedProgress stopping;
    stopping.StopAtAdvance(1);
    // The earlier cases have already filled the list, so silence is shown by an unchanged count.
    const std::size_t messages = ui.Messages().size();
    EXPECT_EQ(ImportDelimitedText(Request(file), ui, stopping).status, ImportStatus::Abandoned);
    EXPECT_EQ(ui.Messages().size(), messages);
    EXPECT_FALSE(stopping.Running());
    // The target is the root of the folder, so a .par, a .xml or a temporary file left there would
    // appear beside "in".
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"in"}));

    // The file gone once it was opened: its size is unknown, nothing imported.
    const std::string gone = WriteText("Gone.txt", good);
    ScriptedProgress removing;
    // The hook runs when the progress display begins, which places the removal between the opening
    // of the file and the question of its size.
    removing.OnBegin = [&gone] { fs::remove(gone); };
    EXPECT_EQ(ImportDelimitedText(Request(gone), ui, removing).status, ImportStatus::CannotRead);
    EXPECT_EQ(ui.Messages().back().Text, "Fichier trop gros");
    EXPECT_FALSE(removing.Running());
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"in"}));
}

// Covers files at the limits of the layout: a header without data, and a header line that ends
// before byte 370.
TEST_F(ImportFixture, HeaderOnlyAndShortHeaders) {
    // Only the header: no rows, and a data file equal to the template.
    const std::string headerOnly = WriteText("Empty.txt", Header(Labels{"A", "B"}));
    const ImportResult empty = ImportDelimitedText(Request(headerOnly), ui, progress);
    ASSERT_EQ(empty.status, ImportStatus::Imported);
    EXPECT_EQ(empty.records, 0u);
    EXPECT_EQ(test::ReadBytes(empty.target.dataPath), test::ReadBytes(test::DataDir() + "/Morvane_xml.ref"));

    // A header line shorter than 370 bytes: the data still start at byte 370,
    // wherever that falls. An empty label leaves its field undefined.
    std::string shortHeader = "A||" + std::string(20, '|') + "\r\n";
    // The line so far has 25 bytes: "A", 22 bars and CR LF. The 345 "z" fill it to 370 and must
    // not turn up as a record.
    shortHeader += std::string(370 - shortHeader.size(), 'z');
    const std::string file = WriteText("Short.txt", shortHeader + "x|\xE9\"\t\r\n");
    const ImportResult result = ImportDelimitedText(Request(file), ui, progress);
    ASSERT_EQ(result.status, ImportStatus::Imported);
    EXPECT_EQ(ReadLabels(result.target.parameterPath)[1], "");
    // The tab becomes "?", while the accented letter and the quote are kept. F02 holds its value
    // although its label is empty.
    EXPECT_EQ(ReadRows(result.target.dataPath), Rows{Row({{0, "x"}, {1, "\xE9\"?"}})});
    const std::string xml = test::ReadBytes(result.target.dataPath);
    // In the data file, the byte E9 is stored as a decimal reference, 233, and the quote as an
    // entity.
    EXPECT_NE(xml.find("F02=\"&#233;&quot;?\""), std::string::npos);
    // Neither folder exists: the target is worked out from the names alone, by changing the folder
    // and the extension.
    EXPECT_EQ(ImportTargetFor("/any/where/Clients.txt", "/inst").dataPath, "/inst/Clients.xml");
}

// An empty label in a parameter file keeps its field out of the export, as the round trip above
// shows. With no parameter file at all, every field counts as defined instead.
TEST_F(ImportFixture, WithoutItsParameterFileADatabaseStillExportsEveryField) {
    const std::string base = (dir.Path() / "NoPar").string();
    Labels labels;
    for (std::size_t k = 0; k < labels.size(); ++k) labels[k] = "L" + std::to_string(k + 1);
    MakeDatabase(base, labels,
                 {Row({{0, "Dupont"}, {1, "Jean"}, {2, "Brest"}, {21, "notes"}, {22, "pic.jpg"}})});
    fs::remove(base + ".par");
    ExportRequest request;
    request.dataFilePath = base + ".xml";
    request.parameterFilePath = base + ".par";

    ASSERT_EQ(ExportDelimitedText(request, ui, progress).status, ExportStatus::Exported);
    const std::string text = test::ReadBytes(base + ".txt");
    EXPECT_EQ(text.substr(0, 370), TextHeaderLine({}));  // no labels to write
    // From value 3 to value 22 there are 19 bars: the 18 made here and the one before "notes".
    EXPECT_EQ(text.substr(370), "Dupont|Jean|Brest" + std::string(18, '|') + "|notes|pic.jpg\r\n");

    ASSERT_EQ(ExportSpreadsheet(request, ui, progress).status, SheetExportStatus::Exported);
    auto opened = workbook::OpenWorkbook(base + ".xlsx");
    ASSERT_NE(opened.workbook, nullptr) << opened.detail;
    workbook::Sheet sheet;
    ASSERT_EQ(opened.workbook->ReadSheet(0, {}, sheet), workbook::ReadError::None);
    // Rows and columns count from 1. Row 1 is the label row, empty here for want of labels, and
    // the first record is in row 2.
    EXPECT_FALSE(sheet.HasValue(1, 1));
    EXPECT_EQ(sheet.At(2, 3).text, "Brest");
    EXPECT_EQ(sheet.At(2, 22).text, "notes");
    EXPECT_EQ(sheet.At(2, 23).text, "pic.jpg");
}

// Makes both exporters fail before they have a temporary file to write to, and checks the reason
// given by the system.
TEST_F(ImportFixture, ExportsThatCannotCreateTheirFileSayWhy) {
    struct Case {
        std::string name;
        std::string base;  // the database, without its extension
        std::string reason;
    };
    std::vector<Case> cases;
    // A name at the longest a folder holds leaves no room for the temporary's.
    const std::string longName = std::string(251, 'n');
    cases.push_back(
        {"a name too long for a temporary", (dir.Path() / longName).string(), "File name too long"});
    // Permission bits do not stop root from writing, so for root the read-only folder would not
    // fail and the case is left out. It must also stay last: its folder "locked" lies in the one
    // the first case lists.
    if (::geteuid() != 0)
        cases.push_back(
            {"a read-only folder", (dir.Path() / "locked" / "Base").string(), "Permission denied"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(fs::path(c.base).parent_path());
        const fs::path folder = fs::path(c.base).parent_path();
        // Made under a short name, then renamed: no writer leaves the
        // longest name room for its temporary either.
        const std::string made = (folder / "Made").string();
        MakeDatabase(made, Labels{"Nom"}, {Row({{0, "Dupont"}})});
        for (const char* extension : {".xml", ".par"}) fs::rename(made + extension, c.base + extension);
        // Done only once the database is in place. Read and search rights are kept, so the export
        // can still open its input but cannot create a file.
        if (folder.filename() == "locked")
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        ExportRequest request;
        request.dataFilePath = c.base + ".xml";
        request.parameterFilePath = c.base + ".par";
        request.languageFlag = 'E';
        const std::string reason = "cannot create a temporary file in its folder: " + c.reason;

        EXPECT_EQ(ExportDelimitedText(request, ui, progress).status, ExportStatus::WriteFailed);
        EXPECT_EQ(ui.Messages().back().Text,
                  "The file :\n" + c.base + ".txt\ncould not be written.\n\n" + reason);
        EXPECT_EQ(ExportSpreadsheet(request, ui, progress).status, SheetExportStatus::WriteFailed);
        EXPECT_EQ(ui.Messages().back().Text,
                  "The file :\n" + c.base + ".xlsx\ncould not be written.\n\n" + reason);
        // Gives back the right to write, without which the files in the folder could not be
        // deleted at cleanup.
        fs::permissions(folder, fs::perms::owner_all);
        EXPECT_EQ(FolderNames(folder).size(), 2u);  // the database's two files, nothing else
    }
}
