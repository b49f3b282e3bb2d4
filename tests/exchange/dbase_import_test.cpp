/*
 * Imports dBase tables with ImportDbase and reads the resulting database back to compare labels,
 * rows, counts of changed values and messages. Tables come either from a shared folder of external
 * samples, where the test is skipped if the folder is absent, or from small ones written on the
 * spot. The fixture keeps source tables apart from the "out" folder that receives the databases,
 * so a test can check that a failed import left nothing there. Dialogs and progress are scripted,
 * and the last recorded message normally tells the outcome.
 */
#include "exchange/dbase_import.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "exchange_fixture.h"
#include "platform/dbase/dbase_table.h"

using namespace morvane;
using namespace morvane::exchange;
using namespace morvane::exchange::test_support;
namespace fs = std::filesystem;

namespace {

// What the data file keeps of a value: the row writer turns control bytes
// other than CR and LF into "?".
std::string AsStored(std::string value) {
    // The cast matters where char is signed: 0xE9 would be negative, hence below 0x20, and an
    // accented letter would turn into "?". A tab, 0x09, does become "?".
    for (char& c : value) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 && b != '\r' && b != '\n') c = '?';
    }
    return value;
}

struct DbaseImport : ::testing::Test {
    test::TempDir dir;
    ScriptedDialogService ui;
    ScriptedProgress progress;

    // Each call writes to the same "out" folder, so importing one table twice meets the files of
    // the first import.
    ImportResult Import(const std::string& table, char lang = 'F') {
        return ImportDbase({table, test::DataDir(), (dir.Path() / "out").string(), lang}, ui, progress);
    }
    void SetUp() override { fs::create_directory(dir.Path() / "out"); }
};

}  // namespace

TEST_F(DbaseImport, EveryTableOfOtherProgramsBecomesADatabase) {
    const std::string external = test::ExternalDir();
    if (external.empty()) GTEST_SKIP() << "../shared/testdata/external is not there";
    int imported = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(external) / "dbase")) {
        if (entry.path().extension() != ".dbf") continue;
        SCOPED_TRACE(entry.path().string());
        // What the reader gives, cut as the import cuts.
        dbase::Table table;
        table.SetValueLimit(9000);
        ASSERT_EQ(table.Open(entry.path(), 'E'), dbase::TableError::None);
        Rows expected;
        ChangedValues changed;
        std::vector<std::string> values;
        // The expected rows come from the same reader the import relies on, so this checks the
        // import's own work: cutting, replacing, counting and writing.
        while (table.Next(values) == dbase::Table::Step::Record) {
            storage::RowValues row;
            for (std::size_t k = 0; k < 23 && k < values.size(); ++k) {
                // Index 21 is the memo, F22. A value of 5000 bytes is kept whole there, but loses
                // its last 1000 bytes in another field.
                const std::size_t limit = k == 21 ? 9000 : 4000;
                row[k] = AsStored(values[k].substr(0, limit));
                changed.cut += values[k].size() > limit;
                // Counts values and not characters: the condition adds 0 or 1, however many
                // characters were lost. A control byte turned into "?" counts as well as a
                // character the reader could not convert.
                changed.lostCharacters += table.LostCharacters(k) || row[k] != values[k].substr(0, limit);
            }
            expected.push_back(row);
        }

        const ImportResult result = Import(entry.path().string(), 'E');
        ASSERT_EQ(result.status, ImportStatus::Imported) << ui.Messages().back().Text;
        EXPECT_EQ(result.records, expected.size());
        EXPECT_EQ(result.changed.cut, changed.cut);
        EXPECT_EQ(result.changed.lostCharacters, changed.lostCharacters);
        const std::string& text = ui.Messages().back().Text;
        EXPECT_TRUE(text.starts_with("The file \n\"" + entry.path().string() +
                                     "\" \nhas been imported.\n\nIt had " + std::to_string(expected.size()) +
                                     " records.\n\nYou now can open the database \n\"" +
                                     result.target.dataPath + "\"."))
            << text;
        EXPECT_EQ(text.find("\n\nWarning: ") != std::string::npos, changed.cut + changed.lostCharacters > 0);
        // The first 22 labels come from the table's field names, cut to 15 characters. The 23rd
        // stays "Photo" whatever the table calls that field.
        const auto labels = ReadLabels(result.target.parameterPath);
        for (std::size_t k = 0; k < 22 && k < table.Fields().size(); ++k)
            EXPECT_EQ(labels[k], table.Fields()[k].Name.substr(0, 15)) << k;
        EXPECT_EQ(labels[22], "Photo");
        EXPECT_EQ(ReadRows(result.target.dataPath), expected);
        // Both files go before the next round, because tables in different folders may share a
        // name and the second would be refused as already existing.
        fs::remove(result.target.parameterPath);
        fs::remove(result.target.dataPath);
        ++imported;
    }
    // Keeps the test from passing when the folder is there but holds few or no tables.
    EXPECT_GE(imported, 19);
}

TEST_F(DbaseImport, TheMemoKeeps9000BytesAndEveryOtherField4000) {
    DbaseTableShape shape;
    for (int k = 1; k <= 21; ++k) shape.fields.push_back({"CHAMP" + std::to_string(k), 'C', 40});
    shape.fields.push_back({"NOTES", 'M'});
    shape.fields.push_back({"PHOTOS", 'M'});
    shape.fields.push_back({"EXTRA", 'C'});
    // Exactly 5000 bytes with the accented text at the very end, so a cut at 4000 would lose it.
    const std::string notes = std::string(5000 - kWindows1252Text.size(), 'n') + kWindows1252Text;
    std::vector<std::string> first(24);
    first[0] = kWindows1252Text;
    first[21] = notes;
    first[22] = std::string(9500, 'p');
    // A 24th field has no place in the database; it is dropped without being counted as cut.
    first[23] = "ignored";
    std::vector<std::string> second(24);
    second[0] = "x";
    second[22] = kPictureList;
    shape.rows = {first, second};
    const std::string path = dir.File("Memos.dbf");
    WriteDbaseTable(path, shape);

    const ImportResult result = Import(path, 'E');
    ASSERT_EQ(result.status, ImportStatus::Imported) << ui.Messages().back().Text;
    EXPECT_EQ(ReadRows(result.target.dataPath),
              (Rows{Row({{0, kWindows1252Text}, {21, notes}, {22, std::string(4000, 'p')}}),
                    Row({{0, "x"}, {22, kPictureList}})}));
    EXPECT_EQ(ReadLabels(result.target.parameterPath)[21], "NOTES");
    // Only the 9500-byte value counts. The warning names its field by the database's label, Photo,
    // and not by the table's PHOTOS.
    EXPECT_EQ(result.changed.cut, 1u);
    EXPECT_EQ(result.changed.lostCharacters, 0u);
    EXPECT_TRUE(ui.Messages().back().Text.ends_with(
        "\n\nWarning: 1 value(s) too long were cut to what their field can hold (fields: Photo)."))
        << ui.Messages().back().Text;
}

TEST_F(DbaseImport, CharactersWindows1252LacksAreCountedByField) {
    DbaseTableShape shape;
    // Older dBase formats hold names of at most 10 characters; level 7 allows this one of 25,
    // which the import then cuts to "UN_NOM_DE_CHAMP".
    shape.level7 = true;
    shape.driverName = "DB866RU0";
    shape.fields = {{"UN_NOM_DE_CHAMP_TRES_LONG", 'C', 20}, {"VILLE", 'C', 20}};
    shape.rows = {{"\x8F\xE0\xA8\xA2\xA5\xE2", "Paris"}, {"Tallinn", "Riga"}};  // Привет in code page 866
    const std::string path = dir.File("Cyrillic.dbf");
    WriteDbaseTable(path, shape);

    const ImportResult result = Import(path);
    ASSERT_EQ(result.status, ImportStatus::Imported) << ui.Messages().back().Text;
    EXPECT_EQ(ReadLabels(result.target.parameterPath)[0], "UN_NOM_DE_CHAMP");
    EXPECT_EQ(ReadRows(result.target.dataPath),
              (Rows{Row({{0, "??????"}, {1, "Paris"}}), Row({{0, "Tallinn"}, {1, "Riga"}})}));
    // Six letters were replaced, but they are in one value, so the count is 1.
    EXPECT_EQ(result.changed.lostCharacters, 1u);
    EXPECT_TRUE(ui.Messages().back().Text.ends_with(
        "\n\nAttention : 1 valeur(s) contenaient des caract\xE8res que la base ne peut pas contenir, "
        "remplac\xE9s par \"?\" (champs : UN_NOM_DE_CHAMP)."))
        << ui.Messages().back().Text;
}

TEST_F(DbaseImport, FewFieldsKeepTheTemplateLabelsAndEmptyValues) {
    const std::string path = dir.File("Five.dbf");
    test::WriteBytes(path,
                     SmallTable({"UN", "DEUX", "TROIS", "QUATRE", "CINQ"}, {{"a", "b", "c", "d", "e"}}));
    const ImportResult result = Import(path);
    ASSERT_EQ(result.status, ImportStatus::Imported);
    const auto labels = ReadLabels(result.target.parameterPath);
    const auto templateLabels = ReadLabels(test::DataDir() + "/Morvane_par.ref");
    EXPECT_EQ(labels[4], "CINQ");
    // The table names just five fields, so labels 5 to 21 must still be those of the template.
    for (std::size_t k = 5; k < 22; ++k) EXPECT_EQ(labels[k], templateLabels[k]) << k;
    EXPECT_EQ(ReadRows(result.target.dataPath),
              Rows{Row({{0, "a"}, {1, "b"}, {2, "c"}, {3, "d"}, {4, "e"}})});
    EXPECT_EQ(progress.Captions(), (std::vector<std::string>{"Importation fichier dbf..."}));
    EXPECT_FALSE(progress.Running());

    // The same table again: the parameter file is in the way, nothing changes.
    const std::string before = test::ReadBytes(result.target.dataPath);
    // The refusal comes from the existing parameter file, which the message names. The data file
    // is compared as well, to show that the first import was not overwritten.
    EXPECT_EQ(Import(path).status, ImportStatus::AlreadyExists);
    EXPECT_EQ(ui.Messages().back().Kind, MessageKind::Error);
    // The literal is split after \xE9 because the next letter, e, is a hexadecimal digit and would
    // be read as part of the escape.
    EXPECT_EQ(ui.Messages().back().Text, "Le fichier \"" + result.target.parameterPath +
                                             "\" existe d\xE9ja. \nD\xE9truisez l'ancienne base de donn\xE9"
                                             "es ou renommez le fichier \xE0 importer.");
    EXPECT_EQ(test::ReadBytes(result.target.dataPath), before);
}

TEST_F(DbaseImport, UnreadableTablesAndAbandonWriteNothing) {
    const std::string notATable = dir.File("Notes.dbf");
    test::WriteBytes(notATable, "Nom;Ville\r\nDupont;Paris\r\n");
    EXPECT_EQ(Import(notATable).status, ImportStatus::CannotRead);
    EXPECT_EQ(ui.Messages().back().Text, "Le fichier \n\"" + notATable + "\"\nn'est pas une table dBase.");

    std::string cut = SmallTable({"NOM"}, {{"a"}, {"b"}, {"c"}});
    // The start of the file stays intact, so it is still taken for a dBase table and reported as
    // damaged, unlike the plain text above.
    cut.resize(cut.size() - 10);
    const std::string damaged = dir.File("Cut.dbf");
    test::WriteBytes(damaged, cut);
    EXPECT_EQ(Import(damaged, 'E').status, ImportStatus::CannotRead);
    EXPECT_EQ(ui.Messages().back().Text.rfind("The dBase table \n\"" + damaged + "\"\nis damaged:\n", 0), 0u);

    const std::string big = dir.File("Big.dbf");
    test::WriteBytes(big, SmallTable({"NOM"}, std::vector<std::vector<std::string>>(100, {"x"})));
    ScriptedProgress stopping;
    // The import is told to stop at the second advance, and 100 records give it enough work to get
    // there. ImportDbase is called directly because Import passes the fixture's own progress.
    stopping.StopAtAdvance(2);
    const std::size_t messages = ui.Messages().size();
    EXPECT_EQ(ImportDbase({big, test::DataDir(), (dir.Path() / "out").string(), 'F'}, ui, stopping).status,
              ImportStatus::Abandoned);
    // Abandoning is the user's own choice, so no message may be added.
    EXPECT_EQ(ui.Messages().size(), messages);
    EXPECT_FALSE(stopping.Running());
    // Covers all three attempts at once, since they share this folder.
    EXPECT_TRUE(FolderNames(dir.Path() / "out").empty());
}

TEST_F(DbaseImport, AMissingMemoFileIsAWarningAndEmptyMemos) {
    const std::string external = test::ExternalDir();
    if (external.empty()) GTEST_SKIP() << "../shared/testdata/external is not there";
    const std::string table = (fs::path(external) / "dbase" / "dbfread" / "no_memofile.dbf").string();
    const ImportResult result = Import(table, 'E');
    ASSERT_EQ(result.status, ImportStatus::Imported);
    const auto& messages = ui.Messages();
    // The warning comes before the import and the usual closing message after it. The rows below
    // list no memo value, so those fields must read back empty.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].Kind, MessageKind::Warning);
    EXPECT_EQ(messages[0].Text, "The memo file of the table \n\"" + table +
                                    "\"\ncannot be found: the memo fields will be imported empty.");
    EXPECT_EQ(ReadRows(result.target.dataPath),
              (Rows{Row({{0, "Alice"}, {1, "01/03/1987"}}), Row({{0, "Bob"}, {1, "12/11/1980"}})}));
}
