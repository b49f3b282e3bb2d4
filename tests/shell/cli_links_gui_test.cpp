// Every writer meeting a symbolic link with its output's name: the link's
// target is never written, and a dangling link makes nothing appear where it leads.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/cli_command.h"
#include "reports/report_dispatch.h"
#include "reports/report_pdf_command_qt.h"
#include "support/cli_run.h"
#include "support/small_database.h"
#include "support/test_files.h"

namespace morvane::test {
namespace {

namespace fs = std::filesystem;

// One way of producing a file, with the name at which the test puts a link before run is called.
struct Writer {
    const char* name;
    const char* output;  // the file it writes, in the database's folder
    // Runs the writer on the database db/B (which it may first change).
    std::function<void(const TempDir& dir)> run;
};

void Run(const std::vector<std::string>& args) {
    (void)Cli(args);  // refusing is as good as replacing the link: only the link's target counts
}

// A new command that writes a file belongs in this table, with the exact name it writes. A wrong
// name would put the link where nobody writes, and the test would pass without testing anything.
std::vector<Writer> Writers() {
    return {
        {"export-text", "B.txt",
         [](const TempDir& d) {
             Run({"export-text", d.File("db/B.xml")});
         }},
        {"export-sheet", "B.xlsx",
         [](const TempDir& d) {
             Run({"export-sheet", d.File("db/B.xml")});
         }},
        {"export-report text", "B_EXPORT.txt",
         [](const TempDir& d) {
             Run({"export-report", d.File("db/B.xml"), "--yes"});
         }},
        {"export-report csv", "B_EXPORT.csv",
         [](const TempDir& d) {
             Run({"export-report", d.File("db/B.xml"), "--format", "csv", "--yes"});
         }},
        {"export-report html", "B_EXPORT.htm",
         [](const TempDir& d) {
             Run({"export-report", d.File("db/B.xml"), "--format", "html", "--yes"});
         }},
        {"report --pdf", "B.pdf",
         [](const TempDir& d) {
             Run({"report", d.File("db/B.xml"), "--layout", "0", "--pdf", d.File("db/B.pdf")});
         }},
        // Letters, report exports and the preview's Save as PDF of the window.
        {"window export file", "letter.rtf",
         [](const TempDir& d) {
             std::string error;
             // Called directly and not through a command. Unlike the entries that use Run, this
             // one must succeed, so it has to replace the link rather than refuse it.
             EXPECT_TRUE(reports::WriteExportFile(d.File("db/letter.rtf"), "{\\rtf1 }", false, error))
                 << error;
         }},
        {"save --to", "C.xml",
         [](const TempDir& d) {
             Run({"save", d.File("db/B.xml"), "--to", d.File("db/C.xml")});
         }},
        {"cipher", "B.cip",
         [](const TempDir& d) {
             Run({"cipher", d.File("db/B.xml"), "--key", "ab12"});
         }},
        {"decipher", "B.xml",
         [](const TempDir& d) {
             // The ciphered database is made in a folder of its own because db/B.xml is already
             // the link by now, and ciphering there would start from the link.
             fs::create_directory(d.File("ciphered"));
             WriteDatabase(d.File("ciphered/B"), {}, {Row({{0, "Dupont"}})});
             ASSERT_EQ(Cli({"cipher", d.File("ciphered/B.xml"), "--key", "ab12"}).status, 0);
             // B.par replaces the one db already has, so that its mark agrees with the ciphered
             // file copied beside it.
             for (const char* file : {"B.par", "B.cip"})
                 fs::copy_file(d.File("ciphered") + "/" + file, d.File("db") + "/" + file,
                               fs::copy_options::overwrite_existing);
             Run({"decipher", d.File("db/B.cip"), "--key", "ab12"});
         }},
        {"import-text", "T.xml",
         [](const TempDir& d) {
             ASSERT_EQ(Cli({"export-text", d.File("db/B.xml")}).status, 0);
             // The output takes its name from the text file: T.txt imported into db gives
             // db/T.xml, where the link waits. Moving the file also takes it out of the database's
             // folder.
             fs::rename(d.File("db/B.txt"), d.File("T.txt"));
             Run({"import-text", d.File("T.txt"), "--into", d.File("db"), "--install-folder", DataDir()});
         }},
    };
}

TEST(WritersAndLinks, NoWriterWritesThroughALinkWithItsOutputsName) {
    // Adds the command that can write PDF files; it must be registered before the loop reaches the
    // entry with --pdf.
    RegisterCliCommands(&reports::AddReportPdfCommand);
    for (const Writer& writer : Writers()) {
        for (const bool dangling : {false, true}) {
            SCOPED_TRACE(std::string(writer.name) + (dangling ? ", dangling link" : ", link to a file"));
            // Every writer gets a new folder for each kind of link, so no file from an earlier
            // pass can hide a failure.
            TempDir dir;
            fs::create_directory(dir.File("db"));
            fs::create_directory(dir.File("elsewhere"));
            WriteDatabase(dir.File("db/B"), {}, {Row({{0, "Dupont"}, {1, "Jean"}})});
            const std::string leadsTo = dir.File("elsewhere/victim");
            // For a dangling link the target is left out, while its folder exists: a writer that
            // followed the link could create the file there.
            if (!dangling) WriteBytes(leadsTo, "keep");
            const fs::path link = dir.File("db") + "/" + writer.output;
            // For decipher the output name is B.xml, the database's own data file, and a link
            // cannot be created under a name in use. For names not yet taken the removal does
            // nothing.
            fs::remove(link);
            fs::create_symlink(leadsTo, link);

            writer.run(dir);

            // The status is taken without following links, so even a link left at the target's
            // place would count as something written.
            if (dangling)
                EXPECT_FALSE(fs::exists(fs::symlink_status(leadsTo)));
            else
                EXPECT_EQ(ReadBytes(leadsTo), "keep");
            // Listing the whole folder also catches a temporary file left beside the target, which
            // the check of the target alone would miss.
            EXPECT_EQ(FolderNames(dir.File("elsewhere")),
                      dangling ? std::vector<std::string>{} : std::vector<std::string>{"victim"});
        }
    }
}

}  // namespace
}  // namespace morvane::test
