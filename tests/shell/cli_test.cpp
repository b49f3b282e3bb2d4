/*
 * Runs the command-line program on a small database and checks exit status, output, error text and
 * the files left behind. Each test starts from the fixture's three records and often changes a
 * mark, the data file's bytes or its permissions before the command runs, so the steps inside a
 * test depend on those before them. The expected status is 0 for success, 1 when the files or data
 * stop a command, and 2 for wrong usage. Messages are expected in French unless --lang asks for
 * English.
 */
#include "shell/cli.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "storage/data_file.h"
#include "storage/parameter_file.h"
#include "support/cli_run.h"
#include "support/small_database.h"
#include "support/test_files.h"

using namespace morvane;
using namespace morvane::storage;

namespace {

namespace fs = std::filesystem;
using test::Cli;
using Result = test::CliResult;

// A database "B" with F03 "Ville" (text) and F05 "Age" (number).
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Values are indexed from zero while field names count from one: index 4 is F05 and index
        // 21 is F22.
        std::vector<RowValues> rows(3);
        // Stored text uses one byte per accented letter, while the program prints UTF-8, so \xC9
        // here is expected as \xC3\x89 in the output.
        rows[0][0] = "\xC9mile";  // Émile
        rows[0][1] = "Zola";
        rows[0][4] = "100";
        rows[0][21] = "a\r\nb";
        rows[1][0] = "Dupont";
        rows[1][1] = "Jean";
        rows[1][2] = "Lyon";
        // 9 and 100 tell the two ways of sorting apart: as text "100" comes before "9", as numbers
        // it comes after. The third record has no F05 at all, which covers the null case.
        rows[1][4] = "9";
        rows[2][0] = "emile";
        rows[2][1] = "Arnaud";
        test::WriteDatabase(dir.File("B"), {{2, "Ville"}, {4, "Age", true}}, rows);
        // Only the mark changes. B.xml itself stays plain, so the tests can read it without a key
        // and edit its bytes directly.
        ASSERT_EQ(WriteMark(dir.File("B.par"), Mark::Cipher, 'C'), FileStatus::Ok);
    }
    test::TempDir dir;
};

TEST_F(CliTest, InfoShowsMarksFieldsAndCount) {
    Result r = Cli({"info", dir.File("B.xml")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("identifier: Morvane V2.7\n"), std::string::npos);
    EXPECT_NE(r.out.find("cipher mark: 'C'\n"), std::string::npos);
    EXPECT_NE(r.out.find("read-only mark: ' '\n"), std::string::npos);
    EXPECT_NE(r.out.find("F02\tPr\xC3\xA9nom\ttext\t145\n"), std::string::npos);
    EXPECT_NE(r.out.find("F05\tAge\tnumber\t145\n"), std::string::npos);
    EXPECT_NE(r.out.find("records: 3\n"), std::string::npos);
}

TEST_F(CliTest, RowsInOrderAsJsonAndTsv) {
    Result r = Cli({"rows", dir.File("B.xml")});
    ASSERT_EQ(r.status, 0) << r.err;
    // F01;F02 with the French collation: Dupont, then the two Emile by F02.
    std::istringstream lines(r.out);
    std::string l1, l2, l3;
    std::getline(lines, l1);
    std::getline(lines, l2);
    std::getline(lines, l3);
    // rfind with position 0 can only match at the start of the line, so this is a "starts with"
    // check. The number is printed bare and the missing F04 as null, not as an empty string.
    EXPECT_EQ(l1.rfind("{\"F01\":\"Dupont\",\"F02\":\"Jean\",\"F03\":\"Lyon\",\"F04\":null,\"F05\":9,", 0),
              0u)
        << l1;
    EXPECT_EQ(l2.rfind("{\"F01\":\"emile\",\"F02\":\"Arnaud\"", 0), 0u) << l2;
    EXPECT_EQ(l3.rfind("{\"F01\":\"\xC3\x89mile\",\"F02\":\"Zola\"", 0), 0u) << l3;
    EXPECT_NE(l3.find("\"F05\":100,"), std::string::npos);
    // The line break inside F22 must come out as the escapes \r\n. A raw one would split the
    // record over two lines and upset the getline calls above.
    EXPECT_NE(l3.find("\"F22\":\"a\\r\\nb\",\"F23\":null}"), std::string::npos);

    // F05 decides first here and F01 only breaks ties. Unlike JSON, the TSV output begins with a
    // header line, which has to be read off before the records.
    r = Cli({"rows", dir.File("B.xml"), "--order", "F05;F01", "--format", "tsv"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream tsv(r.out);
    std::string header, a, b, c;
    std::getline(tsv, header);
    std::getline(tsv, a);
    std::getline(tsv, b);
    std::getline(tsv, c);
    EXPECT_EQ(header.rfind("F01\tF02\tF03", 0), 0u);
    EXPECT_EQ(a.rfind("emile\t", 0), 0u);   // null number first
    EXPECT_EQ(b.rfind("Dupont\t", 0), 0u);  // 9 before 100: by value
    EXPECT_EQ(c.rfind("\xC3\x89mile\t", 0), 0u);
}

// --to makes a second database: the records and the source's parameter file
// with its marks (the save-pending one consumed); the cipher mark it carries
// decides how the copy is stored. A parameter file already at the target is
// another database's: nothing is written.
TEST_F(CliTest, SaveToWritesACompleteDatabaseElsewhere) {
    // The copies are compared through the output of rows and not byte by byte, because a ciphered
    // copy is stored differently from its plain source.
    const std::string before = Cli({"rows", dir.File("B.xml")}).out;
    ASSERT_EQ(WriteMark(dir.File("B.par"), Mark::SavePending, 'S'), FileStatus::Ok);
    Result r = Cli({"save", dir.File("B.xml"), "--to", dir.File("C.xml"), "--key", "ab12"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The target was named C.xml, but the source carries the cipher mark 'C', so the data must
    // land in C.cip and no plain file may appear beside it.
    EXPECT_FALSE(fs::exists(dir.File("C.xml")));
    EXPECT_EQ(Cli({"rows", dir.File("C.cip"), "--key", "ab12"}).out, before);
    std::string par = test::ReadBytes(dir.File("B.par"));
    // A Mark's value is also its byte offset in the parameter file. Blanking this one byte in the
    // source's content gives what the target must hold, so a difference in any other byte fails
    // the test.
    par.at(static_cast<std::size_t>(Mark::SavePending)) = ' ';
    EXPECT_EQ(test::ReadBytes(dir.File("C.par")), par);

    // With a blank cipher mark the same command keeps the .xml name and needs no key, either to
    // save or to read back.
    ASSERT_EQ(WriteMark(dir.File("B.par"), Mark::Cipher, ' '), FileStatus::Ok);
    r = Cli({"save", dir.File("B.xml"), "--to", dir.File("D.xml")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Cli({"rows", dir.File("D.xml")}).out, before);
    // Saving the copy onto itself shows that it works as a database of its own, with its own
    // parameter file, and that a second save loses nothing.
    ASSERT_EQ(Cli({"save", dir.File("D.xml")}).status, 0);
    EXPECT_EQ(Cli({"rows", dir.File("D.xml")}).out, before);

    // At this point C.par exists from the first save but C.xml does not, so the parameter file
    // alone must be enough to cause the refusal.
    const std::string otherPar = test::ReadBytes(dir.File("C.par"));
    r = Cli({"--lang", "en", "save", dir.File("B.xml"), "--to", dir.File("C.xml")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("already exist"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.File("C.xml")));
    EXPECT_EQ(test::ReadBytes(dir.File("C.par")), otherPar);
}

TEST_F(CliTest, ErrorsUseTheProgramsMessages) {
    // Neither none.xml nor its parameter file exists. The message names the PAR file, so that is
    // the absence reported first.
    Result r = Cli({"info", dir.File("none.xml")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Le fichier PAR est introuvable\n");
    r = Cli({"--lang", "en", "info", dir.File("none.xml")});
    EXPECT_EQ(r.err, "The PAR file cannot be found\n");

    test::WriteBytes(dir.File("D.par"), test::ReadBytes(dir.File("B.par")));
    // The text stops inside the opening tag. The declaration takes 21 bytes and "<DATAPACKET" 11,
    // so the input ends at byte 32, the position the message must give.
    test::WriteBytes(dir.File("D.xml"), "<?xml version=\"1.0\"?><DATAPACKET");
    // The form --lang=en must work as well as the two separate words used elsewhere.
    r = Cli({"--lang=en", "rows", dir.File("D.xml")});
    EXPECT_EQ(r.status, 1);
    // The reader's reason on a second line, with where it was found.
    EXPECT_EQ(r.err, "The database\n\"" + dir.File("D.xml") +
                         "\"\nis incorrectly formatted.\nbyte 32: "
                         "unterminated element DATAPACKET\n");

    std::string sixteen = test::ReadBytes(dir.File("B.par"));
    // The new identifier has the same 12 characters as the old one, so everything after it keeps
    // its offset and only the version differs.
    sixteen.replace(0, 12, "Morvane V2.3");
    test::WriteBytes(dir.File("D.par"), sixteen);
    r = Cli({"--lang", "en", "info", dir.File("D.xml")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("This is a 16 fields database", 0), 0u);

    // The cut keeps the identifier at the start, so the refusal has to come from the length. The
    // next line gives D a good data file, which leaves the parameter file as the only thing wrong.
    test::WriteBytes(dir.File("D.par"), test::ReadBytes(dir.File("B.par")).substr(0, 1855));
    test::WriteBytes(dir.File("D.xml"), test::ReadBytes(dir.File("B.xml")));
    r = Cli({"--lang", "en", "info", dir.File("D.xml")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "The parameter file\n\"" + dir.File("D.par") +
                  "\"\nis damaged: it is shorter than a Morvane parameter file.\n\nThe database is not "
                  "opened.\n");

    // Wrong usage gives status 2 even though B is a good database: an unknown command, an unknown
    // format, and a field beyond the last one, F23.
    EXPECT_EQ(Cli({"frobnicate"}).status, 2);
    EXPECT_EQ(Cli({"rows", dir.File("B.xml"), "--format", "xml"}).status, 2);
    EXPECT_EQ(Cli({"rows", dir.File("B.xml"), "--order", "F99"}).status, 2);
}

}  // namespace

namespace {

TEST_F(CliTest, NumbersThatAreNotNumbersOpenEmptyAndAreTold) {
    // As a retype answered Yes leaves it: F05 a number field holding typed text.
    const std::string xml = dir.File("B.xml");
    std::string bytes = test::ReadBytes(xml);
    // The values are changed in the raw file. "abc" is no number at all, while "12,5" is one
    // written with a decimal comma. The new text may be longer than the old, so replace takes the
    // length of the old one.
    for (const auto& [from, to] :
         {std::pair{"F05=\"100\"", "F05=\"abc\""}, std::pair{"F05=\"9\"", "F05=\"12,5\""}}) {
        const std::size_t at = bytes.find(from);
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at, std::string(from).size(), to);
    }
    test::WriteBytes(xml, bytes);
    Result r = Cli({"--lang", "en", "info", xml});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("records: 3\n"), std::string::npos);
    // Only "abc" is counted. "12,5" is accepted as 12.5, and the record that never had an F05 is
    // not reported. The command still succeeds, since the loss is only announced.
    EXPECT_EQ(
        r.err,
        "Some values of numeric fields are not numbers; they have been read as empty:\n\n\"Age\" (F05): 1 "
        "value(s)\n\nThe next save will store them empty.\n");
    r = Cli({"info", xml});
    EXPECT_NE(r.err.find("\"Age\" (F05) : 1 valeur(s)\n"), std::string::npos) << r.err;
    r = Cli({"rows", xml, "--format", "tsv", "--order", "F01"});
    // Dupont has no F04, hence the two tabs in a row before 12.5.
    EXPECT_NE(r.out.find("Dupont\tJean\tLyon\t\t12.5\t"), std::string::npos) << r.out;
}

TEST_F(CliTest, SaveRefusesAReadOnlyFile) {
    // With the blank mark the save goes to B.xml itself, the file made read-only below.
    ASSERT_EQ(WriteMark(dir.File("B.par"), Mark::Cipher, ' '), FileStatus::Ok);
    const std::string xml = dir.File("B.xml");
    const std::string before = test::ReadBytes(xml);
    std::filesystem::permissions(xml,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    Result r = Cli({"--lang", "en", "save", xml});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Write error on file :\n\n " + xml + "\n\nthe file is read-only: Permission denied\n");
    EXPECT_EQ(test::ReadBytes(xml), before);
    // The folder listing shows that the failed save leaves no temporary or backup file behind.
    EXPECT_EQ(test::FolderNames(dir.Path()), (std::vector<std::string>{"B.par", "B.xml"}));
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Sanitizers reserve a huge address space when a program starts, so the limit used here would stop
// it before it reached the database; hence the condition around this test.
TEST_F(CliTest, NotEnoughMemoryIsToldWithTheFileName) {
    // A database larger than the memory the command may take, above what the
    // program and its libraries need to start.
    ASSERT_EQ(WriteMark(dir.File("B.par"), Mark::Cipher, ' '), FileStatus::Ok);
    // 40000 records of 2000 characters make 80 million bytes of F22 text alone. ulimit -v counts
    // in units of 1024 bytes, so 150000 allows about 154 million bytes for the whole process.
    std::vector<RowValues> rows(40000);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i][21] = std::string(2000, static_cast<char>('a' + i % 26));
    const std::string xml = dir.File("B.xml");
    // The fixture's data file makes way for the large one under the same name, while B.par stays
    // and serves the new file.
    std::filesystem::remove(xml);
    ASSERT_EQ(BuildDataFile(test::DataDir() + "/Morvane_xml.ref", xml, RowsFrom(rows)), FileStatus::Ok);
    const std::string before = test::ReadBytes(xml);
    const std::string err = dir.File("err.txt");
    for (const char* command : {"info", "save"}) {
        // The limit is set in the shell that std::system starts, so it binds that shell and the
        // command but not the test process. Error text goes to a file so that it can be compared
        // exactly.
        const std::string line = "ulimit -v 150000; '" + test::BinDir() + "/morvane-cli' --lang en " +
                                 command + " '" + xml + "' 2>'" + err + "' >/dev/null";
        const int status = std::system(line.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << command << " ended by a signal";
        EXPECT_EQ(WEXITSTATUS(status), 1) << command;
        EXPECT_EQ(test::ReadBytes(err),
                  "Not enough memory for the file\n\"" + xml + "\"\n\nNothing has been changed.\n")
            << command;
        // Checked after each command, because save must not have touched the data before it ran
        // out of memory.
        EXPECT_EQ(test::ReadBytes(xml), before);
    }
}
#endif

TEST_F(CliTest, FilterLocateAndSearchFollowTheRecordSet) {
    // Of the values 100, 9 and null only 100 passes; a null does not satisfy the comparison.
    Result r = Cli({"rows", dir.File("B.xml"), "--filter", "F05>50", "--format", "tsv"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Skips the header line. Six bytes are taken for five letters because the accented one takes
    // two in UTF-8.
    EXPECT_EQ(r.out.substr(r.out.find('\n') + 1, 6), "\xC3\x89mile");
    // Two line ends mean the header and exactly one record.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2);
    EXPECT_EQ(Cli({"rows", dir.File("B.xml"), "--pictures-only"}).out, "");

    // The apostrophe in l'ami closes the quoted text early, so the filter cannot be read. This
    // counts as a failed command with status 1, not as wrong usage.
    r = Cli({"--lang", "en", "rows", dir.File("B.xml"), "--filter", "F02='l'ami'"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Filter argument not valid !\n");

    // locate ignores case, matches the start of F01 and prints the record's position in the
    // current order.
    EXPECT_EQ(Cli({"locate", dir.File("B.xml"), "dup"}).out, "1\tDupont\n");
    EXPECT_EQ(Cli({"locate", dir.File("B.xml"), "EMI"}).out, "2\temile\n");
    // By F02 the order is Arnaud, Jean, Zola. The unaccented emile now comes first, yet the third
    // record is found, so the accent counts.
    EXPECT_EQ(Cli({"locate", dir.File("B.xml"), "\xC3\x89mi", "--order", "F02;F01"}).out,
              "3\t\xC3\x89mile\n");
    // "pont" occurs inside Dupont but not at its start, so locate finds nothing where search
    // would.
    r = Cli({"--lang", "en", "locate", dir.File("B.xml"), "pont"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "No record of colomn 1\nstart with \"pont\"\n");

    // search looks in other fields too: LYON is found in F03, whatever its case.
    EXPECT_EQ(Cli({"search", dir.File("B.xml"), "LYON"}).out, "1\tDupont\n");
    EXPECT_EQ(Cli({"search", dir.File("B.xml"), "MILE zola"}).out, "3\t\xC3\x89mile\n");  // F01, blank, F02
    // An empty text matches every record, listed in the current order.
    EXPECT_EQ(Cli({"search", dir.File("B.xml"), ""}).out, "1\tDupont\n2\temile\n3\t\xC3\x89mile\n");
    // Positions are counted within the filtered set: emile is second among all records but first
    // here.
    EXPECT_EQ(Cli({"search", dir.File("B.xml"), "e", "--filter", "F05 IS NULL"}).out, "1\temile\n");
}

}  // namespace

namespace {

// One parser for every command: each has its help, refuses what it does not
// know, and reads --lang before or after its name.
TEST_F(CliTest, EveryCommandHasHelpAndRefusesUnknownOptions) {
    const std::string commands[] = {"info",     "rows",   "locate",      "search", "save",  "cipher",
                                    "decipher", "create", "restructure", "retype", "delete"};
    const Result all = Cli({"help"});
    ASSERT_EQ(all.status, 0);
    for (const std::string& command : commands) {
        // The line breaks on both sides require the name alone on its line, so a mention inside a
        // sentence does not count.
        EXPECT_NE(all.out.find("\n" + command + "\n"), std::string::npos) << command;
        Result r = Cli({command, "--help"});
        EXPECT_EQ(r.status, 0) << command;
        EXPECT_NE(r.out.find("Usage: morvane-cli " + command + " "), std::string::npos) << r.out;
        std::vector<std::string> args = {command, dir.File("B.xml"), "--colour", "red"};
        if (command == "retype") args.insert(args.end(), {"--type", "F05=number"});  // required
        r = Cli(args);
        EXPECT_EQ(r.status, 2) << command;
        EXPECT_NE(r.err.find("--colour"), std::string::npos) << r.err;
    }
    // Options are checked for each command separately: one that save accepts is still refused by
    // info, and no file may appear.
    EXPECT_EQ(Cli({"info", dir.File("B.xml"), "--to", dir.File("C.xml")}).status, 2);  // save's option
    EXPECT_FALSE(std::filesystem::exists(dir.File("C.xml")));

    // Without arguments the usage text goes to the error output with status 2, while asking for
    // help prints it normally with status 0.
    Result r = Cli({});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Usage: morvane-cli"), std::string::npos);
    r = Cli({"frobnicate"});
    EXPECT_EQ(r.err.rfind("morvane-cli: unknown command frobnicate\n", 0), 0u) << r.err;

    r = Cli({"info", dir.File("none.xml"), "--lang", "en"});
    EXPECT_EQ(r.err, "The PAR file cannot be found\n");
    EXPECT_EQ(Cli({"info", dir.File("B.xml"), "--lang", "de"}).status, 2);
}

}  // namespace
