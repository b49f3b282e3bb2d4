/*
 * Runs argument lists through the option parsers of two programs and compares what comes back with
 * a table. A row picks the program, says whether Qt has already taken its options, and gives the
 * expected exit status, database, folder and text. The loop calls the matching parser with two
 * string streams, so it can also check which stream was written to. Two smaller tests cover the
 * version string, also as the command line tool prints it, and the turning of argv into a vector
 * of strings.
 */
#include "shell/program_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/version.h"
#include "support/cli_run.h"

using namespace morvane;

namespace {

enum class Program { Morvane, Converter };

// An empty exitStatus means the program should carry on, 0 that help or version was shown, and 2
// that the line was refused. Empty database and installFolder mean the parser must report none,
// not that the test ignores them.
struct Case {
    Program program;
    QtOptions qt;
    std::vector<std::string> args;
    std::optional<int> exitStatus;
    std::optional<std::string> database;
    std::optional<std::string> installFolder;
    std::string outContains;  // or err's, after a usage error
};

const char* Name(Program p) {
    return p == Program::Morvane ? "Morvane" : "Morvane_Convert";
}

// Both readings of each line: before Qt has taken its options, only help,
// version and the folder count; after, whatever is left must be ours.
TEST(ProgramOptions, EachLineIsAcceptedOrRefusedAsDocumented) {
    using enum Program;
    using enum QtOptions;
    // The leading space and the line end pin the whole version: with version 3.4 the row looks for
    // "Morvane 3.4\n", which "Morvane 3.45\n" would not satisfy.
    const std::string version = std::string(" ") + ProjectVersion() + "\n";
    // Of two install folders the first wins, and "--" lets a database name begin with a dash.
    // Before Qt has taken its options, names and unknown options pass without an error and no
    // database is reported, since "offscreen" could not be told from a file name. A folder option
    // without its value is refused in both readings.
    const Case cases[] = {
        {Morvane, Taken, {}, {}, {}, {}, ""},
        {Morvane, Taken, {"Clients.par"}, {}, "Clients.par", {}, ""},
        {Morvane, Taken, {"--", "-odd.xml"}, {}, "-odd.xml", {}, ""},
        {Morvane, Taken, {"--register-install-folder", "/opt/m"}, {}, {}, "/opt/m", ""},
        {Morvane, Taken, {"--register-install-folder=/opt/m", "B.xml"}, {}, "B.xml", "/opt/m", ""},
        {Morvane,
         Taken,
         {"--register-install-folder", "/a", "--register-install-folder", "/b"},
         {},
         {},
         "/a",
         ""},
        {Morvane, Taken, {"--help"}, 0, {}, {}, "Usage: Morvane [OPTIONS] [DATABASE]"},
        {Morvane, Taken, {"B.xml", "-h"}, 0, {}, {}, "--register-install-folder DIR"},
        {Morvane, Taken, {"--version"}, 0, {}, {}, "Morvane" + version},
        {Morvane,
         Taken,
         {"--bogus"},
         2,
         {},
         {},
         "Morvane: The following argument was not expected: --bogus\n"},
        {Morvane, Taken, {"A.xml", "B.xml"}, 2, {}, {}, "B.xml"},
        {Morvane,
         Taken,
         {"--register-install-folder"},
         2,
         {},
         {},
         "--register-install-folder: 1 required DIR"},
        {Morvane, Taken, {"--version=1"}, 2, {}, {}, "Run 'Morvane --help' for more information.\n"},
        // Qt's options and their values are Qt's until it has taken them.
        {Morvane, NotYetTaken, {"-platform", "offscreen", "B.xml"}, {}, {}, {}, ""},
        {Morvane, NotYetTaken, {"--platform", "offscreen", "--bogus", "A.xml", "B.xml"}, {}, {}, {}, ""},
        {Morvane,
         NotYetTaken,
         {"-platform", "offscreen", "--register-install-folder", "/opt/m"},
         {},
         {},
         "/opt/m",
         ""},
        {Morvane, NotYetTaken, {"-style", "fusion", "--version"}, 0, {}, {}, "Morvane" + version},
        {Morvane, NotYetTaken, {"-reverse", "--help"}, 0, {}, {}, "Qt's own options"},
        {Morvane,
         NotYetTaken,
         {"-platform", "offscreen", "--register-install-folder"},
         2,
         {},
         {},
         "1 required DIR"},

        {Converter, Taken, {}, {}, {}, {}, ""},
        {Converter, Taken, {"Old.xml"}, {}, "Old.xml", {}, ""},
        {Converter, Taken, {"--help"}, 0, {}, {}, "Usage: Morvane_Convert [OPTIONS] [DATABASE]"},
        {Converter, Taken, {"--version"}, 0, {}, {}, "Morvane_Convert" + version},
        {Converter, Taken, {"--register-install-folder", "/opt/m"}, 2, {}, {}, "--register-install-folder"},
        {Converter, Taken, {"-x"}, 2, {}, {}, "Run 'Morvane_Convert --help'"},
        {Converter, NotYetTaken, {"-platform", "offscreen", "Old.xml"}, {}, {}, {}, ""},
        {Converter,
         NotYetTaken,
         {"-platform", "offscreen", "--version"},
         0,
         {},
         {},
         "Morvane_Convert" + version},
    };
    for (const Case& c : cases) {
        std::string line = Name(c.program);
        for (const std::string& a : c.args) line += " " + a;
        // The same arguments can appear under both readings, so the trace has to tell them apart.
        if (c.qt == NotYetTaken) line += "  (before Qt)";
        SCOPED_TRACE(line);
        std::ostringstream out, err;
        const WindowProgramOptions options = c.program == Morvane
                                                 ? ParseMorvaneOptions(c.args, c.qt, out, err)
                                                 : ParseConverterOptions(c.args, c.qt, out, err);
        EXPECT_EQ(options.exitStatus, c.exitStatus);
        EXPECT_EQ(options.database, c.database);
        EXPECT_EQ(options.installFolder, c.installFolder);
        // Help and version on out, the reason of a usage error on err; nothing else.
        const bool usageError = c.exitStatus == 2;
        const std::string& said = usageError ? err.str() : out.str();
        // The conditional yields the stream itself, so this reads the one that should have stayed
        // silent.
        EXPECT_EQ((usageError ? out : err).str(), "");
        // An empty expectation needs its own branch: find("") succeeds at position 0 in whatever
        // text was written and would hide unwanted output.
        if (c.outContains.empty())
            EXPECT_EQ(said, "");
        else
            EXPECT_NE(said.find(c.outContains), std::string::npos) << said;
    }
}

TEST(ProgramOptions, VersionIsTheProjectsAndTheCommandLineSaysIt) {
    // Groups of digits separated by single dots, at least two groups ("3.4").
    const std::string version = ProjectVersion();
    // The search for a dot comes first because it fails on an empty string, which keeps front()
    // and back() from being called on one. "3.4" passes, while "3", ".3", "3." and "3..4" fail.
    const bool wellFormed = version.find('.') != std::string::npos && version.front() != '.' &&
                            version.back() != '.' && version.find("..") == std::string::npos &&
                            version.find_first_not_of("0123456789.") == std::string::npos;
    EXPECT_TRUE(wellFormed) << version;
    const test::CliResult r = test::Cli({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("morvane-cli ") + ProjectVersion() + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(test::Cli({"--version=2"}).status, 2);
}

TEST(ProgramOptions, ArgumentsAfterNameKeepTheirBytes) {
    // The byte E9 followed by a dot is not valid UTF-8, so a conversion on the way would show. The
    // empty argument must survive as an element of its own.
    const char* argv[] = {"Morvane", "caf\xE9.xml", "", nullptr};
    EXPECT_EQ(ArgumentsAfterName(3, argv), (std::vector<std::string>{"caf\xE9.xml", ""}));
    EXPECT_EQ(ArgumentsAfterName(1, argv), std::vector<std::string>{});
    // A count of 0, without even a program name, must give an empty list just as a count of 1
    // does.
    EXPECT_EQ(ArgumentsAfterName(0, argv), std::vector<std::string>{});
}

}  // namespace
