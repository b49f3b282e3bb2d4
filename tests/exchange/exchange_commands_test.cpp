// morvane-cli import-text, export-text and import-dbf.
#include <gtest/gtest.h>

#include <filesystem>

#include "exchange_fixture.h"
#include "storage/cipher.h"
#include "support/cli_run.h"

using namespace morvane;
using namespace morvane::exchange::test_support;
using morvane::test::Cli;
namespace fs = std::filesystem;

namespace {

struct ExchangeCommands : ::testing::Test {
    test::TempDir dir;
    std::string Path(const std::string& name) const { return dir.File(name); }
};

}  // namespace

TEST_F(ExchangeCommands, ExportThenImportThroughTheCommandLine) {
    MakeDatabase(Path("Base"), Labels{"Nom", "Ville"},
                 {Row({{0, "Dupont"}, {1, "Par\xEDs"}}), Row({{0, "a|b"}})});
    const auto exported = Cli({"export-text", Path("Base.xml"), "--lang", "en"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_TRUE(
        exported.out.starts_with("File  \"" + Path("Base.txt") + "\"   created\n\nIt includes  2 entries"));
    EXPECT_NE(exported.out.find("1 value(s) contain a \"|\""), std::string::npos);
    EXPECT_EQ(Cli({"export-text", Path("Base.xml")}).status, 1);  // the text file is there now

    fs::create_directory(Path("into"));
    const auto imported = Cli({"import-text", Path("Base.txt"), "--into", Path("into"), "--install-folder",
                               test::DataDir(), "--format", "json"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "{\"status\":\"imported\",\"records\":2,\"parameter_file\":\"" +
                                Path("into/Base.par") + "\",\"data_file\":\"" + Path("into/Base.xml") +
                                "\"}\n");
    // UTF-8 on the command line, Windows-1252 in the database.
    EXPECT_EQ(ReadRows(Path("into/Base.xml")).at(0)[1], "Par\xEDs");

    const auto again =
        Cli({"import-text", Path("Base.txt"), "--into", Path("into"), "--install-folder", test::DataDir()});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(again.err.starts_with("Le fichier \"" + Path("into/Base.par") + "\" existe d\xC3\xA9ja."));

    EXPECT_EQ(Cli({"import-text", Path("Base.txt"), "--into", Path("nowhere")}).status, 2);
}

TEST_F(ExchangeCommands, ACipheredDatabaseExportsWithItsKey) {
    MakeDatabase(Path("Secret"), Labels{"Nom"}, {Row({{0, "Dupont"}})});
    ASSERT_EQ(storage::EncipherFile(Path("Secret.xml"), Path("Secret.cip"), "abc123", {1, 8192}),
              storage::CipherStatus::kOk);
    fs::remove(Path("Secret.xml"));
    EXPECT_EQ(Cli({"export-text", Path("Secret.cip")}).status, 2);
    EXPECT_EQ(Cli({"export-text", Path("Secret.cip"), "--key", "wrong1"}).status, 1);
    EXPECT_FALSE(fs::exists(Path("Secret.txt")));
    const auto done = Cli({"export-text", Path("Secret.cip"), "--key", "abc123"});
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(test::ReadBytes(Path("Secret.txt")).substr(370), "Dupont||||||||||||||||||||||\r\n");
    EXPECT_EQ(fs::status(Path("Secret.txt")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ExchangeCommands, DbaseTablesImportOrSayWhyNot) {
    test::WriteBytes(Path("Table.dbf"), SmallTable({"NOM", "VILLE"}, {{"Dupont", "Paris"}}));
    const auto done = Cli({"import-dbf", Path("Table.dbf"), "--into", dir.Path().string(), "--install-folder",
                           test::DataDir(), "--lang", "en"});
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_NE(done.out.find("It had 1 records."), std::string::npos);
    EXPECT_EQ(ReadLabels(Path("Table.par"))[1], "VILLE");

    test::WriteBytes(Path("Text.dbf"), "not a table");
    const auto refused = Cli({"import-dbf", Path("Text.dbf"), "--into", dir.Path().string(),
                              "--install-folder", test::DataDir(), "--lang", "en"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "The file \n\"" + Path("Text.dbf") + "\"\nis not a dBase table.\n");
    EXPECT_FALSE(fs::exists(Path("Text.par")));
}
