// morvane-cli pictures and values.
#include <gtest/gtest.h>

#include <filesystem>

#include "storage/binary_file.h"
#include "storage/cipher.h"
#include "storage/data_file.h"
#include "support/cli_run.h"
#include "support/small_database.h"
#include "support/test_files.h"

namespace morvane::view {
namespace {

namespace fs = std::filesystem;
using storage::RowValues;
using test::Cli;
using test::Row;
using test::TempDir;
using test::WriteBytes;

// GoogleTest builds a new fixture for each test, so each has its own directory. Build writes the
// database there under the base name "Base" and returns the path that the tests pass to the
// commands.
struct ViewCommands : ::testing::Test {
    TempDir dir;
    std::string Build(const std::vector<RowValues>& rows, const std::vector<test::FieldSpec>& fields = {}) {
        return test::WriteDatabase(dir.File("Base"), fields, rows);
    }
};

TEST_F(ViewCommands, PicturesListsEachEntryWithWhatItFinds) {
    WriteBytes(dir.File("a.jpg"), std::string("\xFF\xD8\xFF\xE0", 4) + "jfif");
    WriteBytes(dir.File("p.png"), "\x89PNG\r\n\x1a\n....");
    WriteBytes(dir.File("b.doc"), "a letter");
    // Field 22 is split at the bars and the text before the first bar is not counted, so a.jpg is
    // entry 1, b.doc entry 2 and gone.jpeg, after the run of empty entries, entry 10. Entry 3,
    // "x", gives no output line.
    const std::string xml = Build({
        Row({{0, "A"}, {22, "|a.jpg|b.doc|x|||||||gone.jpeg"}}),
        Row({{0, "B"}, {22, "C:\\Photos\\p.png"}}),  // another machine's path: found by its name
        Row({{0, "C"}}),
    });
    const auto all = Cli({"pictures", xml});
    ASSERT_EQ(all.status, 0) << all.err;
    // Tab-separated columns: record number from 1, entry number, stored text, kind, resolved path.
    // Backslashes in the stored text come out doubled, and a missing file still shows the path
    // where it was expected.
    EXPECT_EQ(all.out, "1\t1\ta.jpg\tjpeg\t" + dir.File("a.jpg") + "\n" +      //
                           "1\t2\tb.doc\tfile\t" + dir.File("b.doc") + "\n" +  //
                           "1\t10\tgone.jpeg\tmissing\t" + dir.File("gone.jpeg") + "\n" +
                           "2\t1\tC:\\\\Photos\\\\p.png\tpng\t" + dir.File("p.png") + "\n");

    const auto one = Cli({"pictures", xml, "--record", "2"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, "2\t1\tC:\\\\Photos\\\\p.png\tpng\t" + dir.File("p.png") + "\n");
    // Record 3 exists but has no pictures, so its output is empty; 5 and 0 fall outside records 1
    // to 3 and end with status 2.
    EXPECT_EQ(Cli({"pictures", xml, "--record", "3"}).out, "");
    EXPECT_EQ(Cli({"pictures", xml, "--record", "5"}).status, 2);
    EXPECT_EQ(Cli({"pictures", xml, "--record", "0"}).status, 2);
}

TEST_F(ViewCommands, ValuesAreThePickListOfTheSavedFile) {
    const std::string xml =
        Build({Row({{4, "Lyon"}, {8, "10"}}), Row({{4, "Paris"}, {8, "9"}}), Row({{4, "Lyon"}, {8, "12,5"}}),
               Row({{4, "\xC9mile"}}), Row({{8, "9.0"}})},
              {{.k = 8, .number = true}});
    // Row keys count from 0 and command fields from 1, so key 4 is F05. Lyon is stored twice but
    // listed once.
    const auto town = Cli({"values", xml, "F05"});
    ASSERT_EQ(town.status, 0) << town.err;
    // The accented capital sorts before L, which plain byte order would not do.
    EXPECT_EQ(town.out, "\xC3\x89mile\nLyon\nParis\n");  // UTF-8 out
    // A numeric field sorts by value, so 9 precedes 10; 9.0 merges with 9, and the decimal comma
    // of 12,5 becomes a point.
    EXPECT_EQ(Cli({"values", xml, "9"}).out, "9\n10\n12.5\n");
    EXPECT_EQ(Cli({"values", xml, "f07"}).out, "");

    for (const char* wrong : {"F23", "0", "F", "F5x", "123"})
        EXPECT_EQ(Cli({"values", xml, wrong}).status, 2) << wrong;

    // The database's own messages for a file it cannot read.
    WriteBytes(xml, "<not a data file");
    const auto broken = Cli({"values", xml, "F05", "--lang", "en"});
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.err.find("incorrectly formatted"), std::string::npos) << broken.err;
    // The data file is still malformed here, so this also checks that the absent PAR file is
    // reported first.
    fs::remove(dir.File("Base.par"));
    const auto noPar = Cli({"values", xml, "F05", "--lang", "en"});
    EXPECT_EQ(noPar.status, 1);
    EXPECT_NE(noPar.err.find("The PAR file cannot be found"), std::string::npos) << noPar.err;
}

TEST_F(ViewCommands, ValuesRefusesWhatTheOtherReadersRefuse) {
    const std::string xml = Build({Row({{0, "Dupont"}, {4, "Lyon"}})});
    std::string bytes = test::ReadBytes(xml);
    const std::size_t at = bytes.find("Lyon");
    ASSERT_NE(at, std::string::npos);
    // XML forbids a reference to character zero, so this one value makes the whole file malformed
    // although its tags stay intact.
    WriteBytes(xml, bytes.replace(at, 4, "Ly&#0;on"));
    for (const char* command : {"rows", "pictures", "values"}) {
        std::vector<std::string> args = {command, xml, "--lang", "en"};
        // Of the three commands, this test gives a field argument to values alone.
        if (std::string(command) == "values") args.push_back("F05");
        const auto r = Cli(args);
        EXPECT_EQ(r.status, 1) << command << ": " << r.out;
        EXPECT_NE(r.err.find("incorrectly formatted"), std::string::npos) << command << ": " << r.err;
    }
}

TEST_F(ViewCommands, ACipheredDatabaseIsReadWithItsKey) {
    const std::string xml = Build({Row({{0, "Dupont"}, {4, "Lyon"}})});
    const std::string cip = dir.File("Base.cip");
    ASSERT_EQ(storage::EncipherFile(xml, cip, "abc123", {1, 8192}), storage::CipherStatus::kOk);
    // With the plain file gone, the values below must come from the ciphered one, and the last
    // check can detect a deciphered copy.
    fs::remove(xml);
    // Leaving out the key is a usage error, status 2; a wrong key is a read failure, status 1.
    EXPECT_EQ(Cli({"values", cip, "F05"}).status, 2);
    EXPECT_EQ(Cli({"values", cip, "F05", "--key", "wrong1"}).status, 1);
    const auto done = Cli({"values", cip, "F05", "--key", "abc123"});
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.out, "Lyon\n");
    // Nothing deciphered is left beside the database.
    EXPECT_FALSE(fs::exists(xml));
}

}  // namespace
}  // namespace morvane::view
