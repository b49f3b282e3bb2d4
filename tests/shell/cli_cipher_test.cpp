/*
 * Runs the commands that cipher, decipher, save and read a small database, and checks their
 * status, messages and the files they leave. Every test starts from a fresh plain database in its
 * own folder, and the row listing taken from it is the reference for what later forms must give
 * back. The state lives in the files: B.xml or B.cip holds the data, and a mark in B.par decides
 * which of them a save writes. Steps inside a test build on the files left by earlier steps, so
 * their order matters. Whole folder listings are compared, so a stray file fails a test as surely
 * as wrong contents do.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "shell/cli.h"
#include "storage/cipher.h"
#include "storage/data_file.h"
#include "storage/parameter_file.h"
#include "support/cli_run.h"
#include "support/small_database.h"
#include "support/test_files.h"

using namespace morvane;
using namespace morvane::storage;
namespace fs = std::filesystem;

namespace {

using test::Cli;
using Result = test::CliResult;

// Expected when a ciphered database is opened without a key; a well-formed key that does not fit
// gives the wrong password message instead.
const std::string kOpenKeyInvalid =
    "THE DATA BASE THAT YOU WANT TO OPEN IS CIPHERED. \n\nYou must enter the unciphering key, 2 to 6 "
    "alphanumeric "
    "characters long.\nWarning : This password is case sensitive.\n";
// Expected when a save or a cipher command has no acceptable key to cipher with.
const std::string kSaveKeyInvalid =
    "THE DATA BASE THAT YOU WANT TO SAVE MUST BE CIPHERED. \n\nYou must enter the ciphering key, 2 to 6 "
    "alphanumeric characters long.\nWarning : This password is case sensitive.\n";

// A database "B" of two records.
class CliCipherTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<RowValues> rows(2);
        rows[0][0] = "Martin";
        rows[0][1] = "Alice";
        rows[1][0] = "Dupont";
        rows[1][1] = "Jean";
        test::WriteDatabase(dir.File("B"), {}, rows);
        // The reference listing comes from the same command that later reads the ciphered forms,
        // so the two outputs can be compared byte for byte.
        plainRows = Cli({"rows", xml}).out;
        // Without this check a failing rows command could give an empty reference, and later empty
        // outputs would match it.
        ASSERT_NE(plainRows.find("Dupont"), std::string::npos);
    }

    // Must stay declared before the paths below: members are initialised in order of declaration,
    // and those paths are built from dir.
    test::TempDir dir;
    std::string par = dir.File("B.par"), xml = dir.File("B.xml"), cip = dir.File("B.cip");
    std::string plainRows;
};

TEST_F(CliCipherTest, CipherAndDecipherDoWhatASaveDoesAndLeaveNoStaleForm) {
    // A planted backup of the plain file; the folder listing after the command shows that it has
    // to go along with B.xml.
    test::WriteBytes(xml + ".bak", "copy taken at an open");
    Result r = Cli({"cipher", xml, "--key", "ab12"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::ReadBytes(cip).find("Dupont"), std::string::npos);
    char mark = 0;
    ASSERT_EQ(ReadMark(par, Mark::Cipher, mark), FileStatus::Ok);
    EXPECT_EQ(mark, 'C');
    EXPECT_EQ(test::FolderNames(dir.Path()), (std::vector<std::string>{"B.cip", "B.par"}));
    EXPECT_EQ(Cli({"rows", cip, "--key", "ab12"}).out, plainRows);

    test::WriteBytes(cip + ".bak", "copy taken at an open");
    r = Cli({"decipher", cip, "--key", "ab12"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(ReadMark(par, Mark::Cipher, mark), FileStatus::Ok);
    EXPECT_EQ(mark, ' ');
    EXPECT_EQ(test::FolderNames(dir.Path()), (std::vector<std::string>{"B.par", "B.xml"}));
    EXPECT_EQ(Cli({"rows", xml}).out, plainRows);
    struct stat st {};
    ASSERT_EQ(::stat(xml.c_str(), &st), 0);
    // The mask keeps the permission bits: 0600 lets the owner read and write the deciphered file
    // and gives group and others nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // Ciphers again so that the refusals below have a real B.cip to leave untouched; its bytes are
    // kept for the comparison at the end.
    ASSERT_EQ(Cli({"cipher", xml, "--key", "ab12"}).status, 0);
    const std::string ciphered = test::ReadBytes(cip);
    // The last two cases name the same absent file. With ab12 the missing PAR file is reported,
    // with abcdef the key is, so the key is judged before the files are looked for.
    const Case cases[] = {
        {{"decipher", cip, "--key", "ab13"}, 1, "Wrong password !\n"},
        {{"decipher", cip}, 1, kOpenKeyInvalid},
        {{"decipher", dir.File("none.cip"), "--key", "ab12"}, 1, "The PAR file cannot be found\n"},
        {{"cipher", dir.File("none.xml"), "--key", "ab12"}, 1, "The PAR file cannot be found\n"},
        {{"cipher", dir.File("none.xml"), "--key", "abcdef"}, 1, kSaveKeyInvalid},
    };
    for (const Case& c : cases) {
        // The language option goes before the command name; the expected messages are the English
        // ones.
        std::vector<std::string> args = {"--lang", "en"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        r = Cli(args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(r.err, c.err);
    }
    // A file name with the wrong ending for the command is a usage error, status 2, unlike the
    // refusals above with status 1. An ending in capitals is not accepted either.
    EXPECT_EQ(Cli({"cipher", cip, "--key", "ab12"}).status, 2);
    EXPECT_EQ(Cli({"decipher", dir.File("B.CIP"), "--key", "ab12"}).status, 2);
    EXPECT_EQ(test::FolderNames(dir.Path()), (std::vector<std::string>{"B.cip", "B.par"}));
    EXPECT_EQ(test::ReadBytes(cip), ciphered);
}

TEST_F(CliCipherTest, NothingIsReplacedOrDeletedBeforeTheNewFormPassedEveryCheck) {
    // As the issue found it: a data file with a blank line before its
    // declaration ciphered fine, then decipher lost both forms.
    const std::string good = test::ReadBytes(xml);
    test::WriteBytes(xml, "\n" + good);
    Result r = Cli({"--lang", "en", "cipher", xml, "--key", "ab12"});
    EXPECT_EQ(r.status, 1);
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix; the detail after "byte 0: " is left open.
    EXPECT_EQ(r.err.rfind("The database\n\"" + xml + "\"\nis incorrectly formatted.\nbyte 0: ", 0), 0u)
        << r.err;
    EXPECT_EQ(test::ReadBytes(xml), "\n" + good);
    EXPECT_EQ(test::FolderNames(dir.Path()), (std::vector<std::string>{"B.par", "B.xml"}));

    // A ciphered file that authenticates but holds no data file, beside a plain one.
    ASSERT_EQ(EncipherFile(par, cip, "ab12", kMinKdfLimits), CipherStatus::kOk);
    r = Cli({"--lang", "en", "decipher", cip, "--key", "ab12"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "The ciphered file opens with this key, but what it holds is not a Morvane data file.\nNo file "
              "has been changed.\n");
    // One that holds a damaged data file.
    test::WriteBytes(dir.File("damaged.xml"), good.substr(0, good.size() - 5));
    ASSERT_EQ(EncipherFile(dir.File("damaged.xml"), cip, "ab12", kMinKdfLimits), CipherStatus::kOk);
    // Removed so that the folder listing below shows what the command left and not the test's own
    // helper file.
    fs::remove(dir.File("damaged.xml"));
    r = Cli({"--lang", "en", "decipher", cip, "--key", "ab12"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is incorrectly formatted.\n"), std::string::npos) << r.err;
    // The plain file is still the one with the blank line written above, so neither failed
    // decipher replaced it.
    EXPECT_EQ(test::ReadBytes(xml), "\n" + good);
    EXPECT_EQ(test::FolderNames(dir.Path()), (std::vector<std::string>{"B.cip", "B.par", "B.xml"}));
    char mark = 0;
    ASSERT_EQ(ReadMark(par, Mark::Cipher, mark), FileStatus::Ok);
    EXPECT_EQ(mark, ' ');
}

TEST_F(CliCipherTest, NoPlaintextReachesTheDiskAndLeftoversAreSwept) {
    // An empty folder takes the place of the system's temporary one; a file written there by a
    // command and left behind would show up in it.
    test::TempDir tmp;
    const char* oldTmp = std::getenv("TMPDIR");
    // The text is copied because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::string savedTmp = oldTmp ? oldTmp : "";
    ::setenv("TMPDIR", tmp.Path().c_str(), 1);
    // The mark is set by hand, so the save that follows writes the ciphered form from the plain
    // one.
    ASSERT_EQ(WriteMark(par, Mark::Cipher, 'C'), FileStatus::Ok);
    ASSERT_EQ(Cli({"save", xml, "--key", "ab12"}).status, 0);
    // What interrupted commands of this and earlier versions left behind.
    test::WriteBytes(dir.File("B.xml.~Ab12Cd34"), "<?xml version=\"1.0\"?> plaintext");
    test::WriteBytes(dir.File("B.cip.~Zz99Yy88"), "MRVCIP01");
    test::WriteBytes(dir.File("B.cip.Xy12Ab"), "MRVCIP01 cut short");
    test::WriteBytes(dir.File("B.xml.q1w2e3"), "<?xml version=\"1.0\"?> plaintext");
    test::WriteBytes(dir.File("B.xml.saving"), "<?xml version=");
    // This name matches none of the leftover patterns above and must survive every command.
    test::WriteBytes(dir.File("B.xml.notes"), "someone else's");
    // The leftovers are planted once, so the first command, info, has to sweep them; the later
    // ones must keep the folder in that state and add nothing of their own.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"info", cip, "--key", "ab12"},
                                                 {"rows", cip, "--key", "ab12"},
                                                 {"save", cip, "--key", "ab12"},
                                                 {"search", cip, "jean", "--key", "ab12"}}) {
        Result r = Cli(args);
        EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
        EXPECT_EQ(test::FolderNames(dir.Path()), (std::vector<std::string>{"B.cip", "B.par", "B.xml.notes"}))
            << args[0];
        EXPECT_TRUE(fs::is_empty(tmp.Path())) << args[0];
    }
    if (oldTmp)
        ::setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

TEST_F(CliCipherTest, ReadingCommandsReadACipheredFileWithItsKey) {
    ASSERT_EQ(Cli({"cipher", xml, "--key", "ab12"}).status, 0);
    // Makes sure that no plain file is there to be read instead; removing a file that is already
    // gone is no error.
    fs::remove(xml);

    Result r = Cli({"rows", cip, "--key", "ab12"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, plainRows);
    r = Cli({"info", cip, "--key", "ab12"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("records: 2\n"), std::string::npos);
    // The lower case "jean" finds the record with "Jean", and the line printed shows its first
    // field, not the one that matched.
    EXPECT_EQ(Cli({"search", cip, "jean", "--key", "ab12"}).out, "1\tDupont\n");
    // The plaintext never appears beside the database.
    EXPECT_EQ(test::FolderNames(dir.Path()), (std::vector<std::string>{"B.cip", "B.par"}));

    // Differs from the right key in the case of one letter. No language is given here, so the
    // message is the French one.
    r = Cli({"rows", cip, "--key", "Ab12"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Mot de passe incorrect !\n");
    r = Cli({"--lang", "en", "info", cip});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kOpenKeyInvalid);
}

TEST_F(CliCipherTest, KeyFileKeepsTheKeyOffTheCommandLine) {
    ASSERT_EQ(Cli({"cipher", xml, "--key", "ab12"}).status, 0);
    const std::string keyFile = dir.File("key.txt");
    // The key is the first line without its line end, here CR and LF; the second line must be
    // ignored.
    test::WriteBytes(keyFile, "ab12\r\nnot the key\n");
    Result r = Cli({"rows", cip, "--key-file", keyFile});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, plainRows);

    test::WriteBytes(keyFile, "Ab12\n");
    r = Cli({"rows", cip, "--key-file", keyFile});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Mot de passe incorrect !\n");
    // A file that cannot be read, or both ways at once, is a usage error.
    EXPECT_EQ(Cli({"rows", cip, "--key-file", dir.File("none.txt")}).status, 2);
    EXPECT_EQ(Cli({"rows", cip, "--key-file", keyFile, "--key", "ab12"}).status, 2);
}

TEST_F(CliCipherTest, SaveFollowsTheCipherMark) {
    // Marked for ciphering while the data is still plain: the next save has to change the form,
    // and needs a key for it.
    ASSERT_EQ(WriteMark(par, Mark::Cipher, 'C'), FileStatus::Ok);
    ASSERT_EQ(WriteMark(par, Mark::SavePending, 'S'), FileStatus::Ok);
    test::WriteBytes(xml + ".bak", "copy taken at an open");
    const std::string plain = test::ReadBytes(xml);

    // Refused before anything is written.
    Result r = Cli({"--lang", "en", "save", xml});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kSaveKeyInvalid);
    EXPECT_EQ(test::ReadBytes(xml), plain);
    // The refusal leaves the backup too; it goes only with the successful save below.
    EXPECT_EQ(test::FolderNames(dir.Path()), (std::vector<std::string>{"B.par", "B.xml", "B.xml.bak"}));

    r = Cli({"save", xml, "--key", "ab12"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::FolderNames(dir.Path()), (std::vector<std::string>{"B.cip", "B.par"}));
    EXPECT_EQ(Cli({"rows", cip, "--key", "ab12"}).out, plainRows);
    char mark = 0;
    ASSERT_EQ(ReadMark(par, Mark::SavePending, mark), FileStatus::Ok);
    EXPECT_EQ(mark, ' ');

    // Saved in place: ciphered afresh, nothing plain left.
    const std::string before = test::ReadBytes(cip);
    ASSERT_EQ(Cli({"save", cip, "--key", "ab12"}).status, 0);
    // Same rows and same key, yet different bytes: a save ciphers anew and does not reproduce the
    // earlier file.
    EXPECT_NE(test::ReadBytes(cip), before);
    EXPECT_EQ(test::FolderNames(dir.Path()), (std::vector<std::string>{"B.cip", "B.par"}));
    EXPECT_EQ(Cli({"rows", cip, "--key", "ab12"}).out, plainRows);

    // The mark removed: the plain file becomes the database again.
    test::WriteBytes(cip + ".bak", test::ReadBytes(cip));
    ASSERT_EQ(WriteMark(par, Mark::Cipher, ' '), FileStatus::Ok);
    // The key is still needed, now to open B.cip; the output follows the mark and is plain.
    r = Cli({"save", cip, "--key", "ab12"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::FolderNames(dir.Path()), (std::vector<std::string>{"B.par", "B.xml"}));
    EXPECT_EQ(Cli({"rows", xml}).out, plainRows);
}

}  // namespace
