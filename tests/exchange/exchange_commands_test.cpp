// morvane-cli import-text, export-text and import-dbf.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/text_codec.h"
#include "exchange/delimited_text.h"
#include "exchange_fixture.h"
#include "storage/cipher.h"
#include "support/cli_run.h"
#include "support/sheet_files.h"

using namespace morvane;
using namespace morvane::exchange::test_support;
using morvane::test::Cli;
namespace fs = std::filesystem;

namespace {

// Gives each test a temporary folder of its own. The tests run commands through Cli and look at
// the exit status and at the two output streams separately.
struct ExchangeCommands : ::testing::Test {
    test::TempDir dir;
    std::string Path(const std::string& name) const { return dir.File(name); }
};

}  // namespace

// Follows one database out to text and back in, then repeats each command to see it refuse to
// overwrite.
TEST_F(ExchangeCommands, ExportThenImportThroughTheCommandLine) {
    // The byte ED tests the change of character set. The bar in F01 of the second row is a value
    // the text format cannot give back.
    MakeDatabase(Path("Base"), Labels{"Nom", "Ville"},
                 {Row({{0, "Dupont"}, {1, "Par\xEDs"}}), Row({{0, "a|b"}})});
    const auto exported = Cli({"export-text", Path("Base.xml"), "--lang", "en"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    // Only the beginning is compared, since the warning about the lossy value follows in the same
    // output.
    EXPECT_TRUE(
        exported.out.starts_with("File  \"" + Path("Base.txt") + "\"   created\n\nIt includes  2 entries"));
    EXPECT_NE(exported.out.find("1 value(s) contain a \"|\""), std::string::npos);
    EXPECT_EQ(Cli({"export-text", Path("Base.xml")}).status, 1);  // the text file is there now

    // Base.xml and Base.par already stand beside the text file, so the import needs another
    // folder.
    fs::create_directory(Path("into"));
    const auto imported = Cli({"import-text", Path("Base.txt"), "--into", Path("into"), "--install-folder",
                               test::DataDir(), "--format", "json"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    // The whole output is compared, final line break included. The bar in "a|b" shifts a value
    // without adding a line, so there are still 2 records.
    EXPECT_EQ(imported.out, "{\"status\":\"imported\",\"records\":2,\"parameter_file\":\"" +
                                Path("into/Base.par") + "\",\"data_file\":\"" + Path("into/Base.xml") +
                                "\",\"values_cut\":0,\"values_with_lost_characters\":0}\n");
    // UTF-8 on the command line, Windows-1252 in the database.
    EXPECT_EQ(ReadRows(Path("into/Base.xml")).at(0)[1], "Par\xEDs");

    const auto again =
        Cli({"import-text", Path("Base.txt"), "--into", Path("into"), "--install-folder", test::DataDir()});
    EXPECT_EQ(again.status, 1);
    // The first import made Base.par, which is enough to refuse the second. The message is French
    // without --lang, and UTF-8 here: "é" is C3 A9, where the dialogs receive the single byte E9.
    EXPECT_TRUE(again.err.starts_with("Le fichier \"" + Path("into/Base.par") + "\" existe d\xC3\xA9ja."));

    EXPECT_EQ(Cli({"import-text", Path("Base.txt"), "--into", Path("nowhere")}).status, 2);
}

// Names the .cip file directly on the command line, without a key, with a wrong one and with the
// right one.
TEST_F(ExchangeCommands, ACipheredDatabaseExportsWithItsKey) {
    MakeDatabase(Path("Secret"), Labels{"Nom"}, {Row({{0, "Dupont"}})});
    ASSERT_EQ(storage::EncipherFile(Path("Secret.xml"), Path("Secret.cip"), "abc123", {1, 8192}),
              storage::CipherStatus::kOk);
    fs::remove(Path("Secret.xml"));
    // A missing key gives status 2, while a key that does not fit gives 1 below, so a script can
    // tell the two apart.
    EXPECT_EQ(Cli({"export-text", Path("Secret.cip")}).status, 2);
    EXPECT_EQ(Cli({"export-text", Path("Secret.cip"), "--key", "wrong1"}).status, 1);
    // A text file left by a failed attempt would also make the last export refuse to run.
    EXPECT_FALSE(fs::exists(Path("Secret.txt")));
    const auto done = Cli({"export-text", Path("Secret.cip"), "--key", "abc123"});
    ASSERT_EQ(done.status, 0) << done.err;
    // Byte 370 is where the data start; the line has one value and its 22 bars.
    EXPECT_EQ(test::ReadBytes(Path("Secret.txt")).substr(370), "Dupont||||||||||||||||||||||\r\n");
    // No option asks for it: the command itself restricts the text of a ciphered database to its
    // owner.
    EXPECT_EQ(fs::status(Path("Secret.txt")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ExchangeCommands, DbaseTablesImportOrSayWhyNot) {
    test::WriteBytes(Path("Table.dbf"), SmallTable({"NOM", "VILLE"}, {{"Dupont", "Paris"}}));
    const auto done = Cli({"import-dbf", Path("Table.dbf"), "--into", dir.Path().string(), "--install-folder",
                           test::DataDir(), "--lang", "en"});
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_NE(done.out.find("It had 1 records."), std::string::npos);
    // The field names of the table become the labels of the database.
    EXPECT_EQ(ReadLabels(Path("Table.par"))[1], "VILLE");

    test::WriteBytes(Path("Text.dbf"), "not a table");
    const auto refused = Cli({"import-dbf", Path("Text.dbf"), "--into", dir.Path().string(),
                              "--install-folder", test::DataDir(), "--lang", "en"});
    EXPECT_EQ(refused.status, 1);
    // The refusal goes to the error stream, followed by one line break.
    EXPECT_EQ(refused.err, "The file \n\"" + Path("Text.dbf") + "\"\nis not a dBase table.\n");
    EXPECT_FALSE(fs::exists(Path("Text.par")));
}

// Imports one value that is too long and one with a tab. Both are altered, the command still
// succeeds, and the warnings name the fields concerned.
TEST_F(ExchangeCommands, AnImportCutsWhatAFieldCannotHoldAndSaysSo) {
    std::array<std::string, 23> labels{"Nom", "Note"};
    labels[22] = "Photo";
    std::string text = exchange::TextHeaderLine(labels);
    const std::string bars(21, '|');
    // Each line has two values with a bar between them, and the 21 bars bring the count to 22, so
    // value 23 is empty.
    text += std::string(70000, 'a') + "|tab\there" + bars + "\r\nDurand|court" + bars + "\r\n";
    test::WriteBytes(Path("Long.txt"), text);
    fs::create_directory(Path("into"));
    const auto imported = Cli({"import-text", Path("Long.txt"), "--into", Path("into"), "--install-folder",
                               test::DataDir(), "--lang", "en"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("\n\nWarning: 1 value(s) too long were cut to what their field can hold "
                                "(fields: Nom).\n\nWarning: 1 value(s) held characters the database cannot "
                                "hold, replaced by \"?\" (fields: Note)."),
              std::string::npos)
        << imported.out;
    // Of the 70000 letters the first 4000 are kept, and the tab becomes a "?" in its place. The
    // second record shows that reading goes on correctly after the long value.
    EXPECT_EQ(ReadRows(Path("into/Long.xml")), (Rows{Row({{0, std::string(4000, 'a')}, {1, "tab?here"}}),
                                                     Row({{0, "Durand"}, {1, "court"}})}));
    const auto info = Cli({"info", Path("into/Long.xml")});
    EXPECT_EQ(info.status, 0) << info.err;
    // A value still too long for its field would be reported here, as in the next test; the file
    // just imported opens without a word.
    EXPECT_EQ(info.err, "");

    // Both files must go, because either one would make the second import refuse.
    fs::remove(Path("into/Long.par"));
    fs::remove(Path("into/Long.xml"));
    const auto json = Cli({"import-text", Path("Long.txt"), "--into", Path("into"), "--install-folder",
                           test::DataDir(), "--format", "json"});
    // The counts are of values, not characters: the 66000 letters lost from one value count as 1.
    EXPECT_NE(json.out.find(",\"values_cut\":1,\"values_with_lost_characters\":1}"), std::string::npos)
        << json.out;
}

TEST_F(ExchangeCommands, ADataFileWithAValueTooLongForAFieldOpensWithTheValueCut) {
    // As another program, or an import before the cut, may have written it.
    MakeDatabase(Path("Long"), Labels{"Nom", "Note"},
                 {Row({{0, "Dupont"}}), Row({{0, "Durand"}, {1, std::string(70000, 'n')}, {22, "p.jpg"}})});
    // Reading succeeds despite the long value: the record count goes to the output, the notice to
    // the error stream.
    const auto info = Cli({"info", Path("Long.xml"), "--lang", "en"});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("records: 2\n"), std::string::npos) << info.out;
    EXPECT_EQ(
        info.err,
        "Some values were longer than the 65535 bytes a field can hold; they have been read cut to that "
        "length:\n\n\"Note\" (F02), record 2\n\nThe next save will store them cut.\n");
    const auto rows = Cli({"rows", Path("Long.xml")});
    ASSERT_EQ(rows.status, 0) << rows.err;
    // The closing quote right after the letters and the key F03 behind it show that exactly 65535
    // of the 70000 are left.
    EXPECT_NE(rows.out.find("\"F02\":\"" + std::string(65535, 'n') + "\",\"F03\""), std::string::npos);
    // A field after the cut one in the same record keeps its value.
    EXPECT_NE(rows.out.find("\"F23\":\"p.jpg\""), std::string::npos);
}

// The same characters through each importer, saved by the record engine, and
// read back by rows: nothing of them is lost on the way.
TEST_F(ExchangeCommands, EveryImporterKeepsTheCharactersOfWindows1252) {
    // The sheet is given UTF-8 and the dBase table the Windows-1252 bytes themselves. The rows
    // command prints UTF-8, so these converted strings are also what is expected at the end.
    const std::string text = AnsiToUtf8(kWindows1252Text);
    const std::string picture = AnsiToUtf8(kPictureList);
    std::vector<std::string> labels(23), values(23);
    labels[0] = "Texte";
    values[0] = text;
    values[22] = picture;
    test::WriteSheet(Path("Chars.xlsx"), {labels, values});
    DbaseTableShape table;
    table.fields.push_back({"TEXTE", 'C', 40});
    // One field, these 21 and PHOTOS make 23, so the picture list falls in the last column, as it
    // does in the sheet.
    for (int k = 2; k <= 22; ++k) table.fields.push_back({"C" + std::to_string(k), 'C', 4});
    table.fields.push_back({"PHOTOS", 'C', 40});
    std::vector<std::string> row(23);
    row[0] = kWindows1252Text;
    row[22] = kPictureList;
    table.rows = {row};
    fs::create_directory(Path("dbf"));
    WriteDbaseTable(Path("dbf/Chars.dbf"), table);

    // All three sources are called Chars and would give the same file names, so each importer has
    // a folder of its own.
    for (const char* into : {"sheet", "text", "dbf"}) fs::create_directory(Path(std::string("into-") + into));
    const std::string templates = test::DataDir();
    struct Case {
        std::string name;
        std::vector<std::string> import;
        std::string data;
    };
    // The order counts: the text case exports the database that the sheet case has made, and
    // cannot run before it.
    const Case cases[] = {
        {"import-sheet",
         {"import-sheet", Path("Chars.xlsx"), "--into", Path("into-sheet"), "--install-folder", templates},
         Path("into-sheet/Chars.xml")},
        // From our own export of what the sheet gave.
        {"import-text",
         {"import-text", Path("into-sheet/Chars.txt"), "--into", Path("into-text"), "--install-folder",
          templates},
         Path("into-text/Chars.xml")},
        {"import-dbf",
         {"import-dbf", Path("dbf/Chars.dbf"), "--into", Path("into-dbf"), "--install-folder", templates},
         Path("into-dbf/Chars.xml")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.name == "import-text") {
            // Done inside the loop because its input exists only after the first case; it writes
            // Chars.txt beside that database.
            ASSERT_EQ(Cli({"export-text", Path("into-sheet/Chars.xml")}).status, 0);
        }
        const auto imported = Cli(c.import);
        ASSERT_EQ(imported.status, 0) << imported.err;
        // No --lang is given, so the warning is looked for by its French word.
        EXPECT_EQ(imported.out.find("Attention"), std::string::npos) << imported.out;
        ASSERT_EQ(Cli({"save", c.data}).status, 0);
        const auto rows = Cli({"rows", c.data, "--format", "json"});
        ASSERT_EQ(rows.status, 0) << rows.err;
        // The text must fill the value from the opening quote to the closing one, so an added or
        // missing character at either end fails the test. F01 opens the record, and F23 closes it
        // below.
        EXPECT_NE(rows.out.find("{\"F01\":\"" + text + "\","), std::string::npos) << rows.out;
        EXPECT_NE(rows.out.find("\"F23\":\"" + picture + "\"}"), std::string::npos) << rows.out;
    }
}
