// morvane-cli report and export-report on a copy of the demo database.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/cli_command.h"
#include "reports/report_pdf_command_qt.h"
#include "support/cli_run.h"
#include "support/test_files.h"

namespace morvane::test {
namespace {

class ReportCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the first Cli call, which needs the report commands to be known. SetUp
        // runs for each test, so within one process the registration is repeated.
        RegisterCliCommands(&reports::AddReportPdfCommand);
        std::filesystem::copy_file(DataDir() + "/Demo.par", dir_.File("Demo.par"));
        std::filesystem::copy_file(DataDir() + "/Demo.xml", dir_.File("Demo.xml"));
        // Without the recursive option this copies the files directly inside the folder, not those
        // in subfolders.
        std::filesystem::copy(DataDir() + "/demo_photos", dir_.File("demo_photos"));
    }

    // The text of a PDF through poppler's pdftotext; empty when it is not installed.
    std::string PdfText(const std::string& pdf) {
        const std::string text = dir_.File("text.txt");
        const std::string command = "pdftotext -layout " + pdf + " " + text + " 2> /dev/null";
        // A shell that cannot find pdftotext exits with a nonzero status, which becomes the empty
        // string that callers check for.
        if (std::system(command.c_str()) != 0) return {};
        return ReadBytes(text);
    }

    TempDir dir_;
};

TEST_F(ReportCommandsTest, ReportWritesEachLayoutAsPdf) {
    const std::string db = dir_.File("Demo.xml");
    for (int layout = 0; layout <= 6; ++layout) {
        const std::string pdf = dir_.File("out" + std::to_string(layout) + ".pdf");
        CliResult r =
            Cli({"report", db, "--layout", std::to_string(layout), "--pdf", pdf, "--titles", "A", "B"});
        ASSERT_EQ(r.status, 0) << layout << r.err;
        // rfind with position 0 can match only at the start, so this tests for a prefix without
        // searching the whole output.
        EXPECT_EQ(r.out.rfind("pages: ", 0), 0u);
        EXPECT_EQ(ReadBytes(pdf).substr(0, 5), "%PDF-");
    }
    // One letter a page, for the filtered records only, with the body given.
    const std::string body = dir_.File("body.txt");
    WriteBytes(body, "Madame, Monsieur,\nBonne année.");
    const std::string letters = dir_.File("letters.pdf");
    CliResult r =
        Cli({"report", db, "--layout", "6", "--pdf", letters, "--filter", "F01 like 'B%'", "--letter", body});
    ASSERT_EQ(r.status, 0) << r.err;
    // The expected page count comes from the rows command under the same filter, so the demo data
    // can change without an edit here. One line of the listing is not a record: four newlines mean
    // three records and "pages: 3".
    CliResult rows = Cli({"rows", db, "--filter", "F01 like 'B%'", "--format", "tsv"});
    const long records = std::count(rows.out.begin(), rows.out.end(), '\n') - 1;
    EXPECT_EQ(r.out, "pages: " + std::to_string(records) + "\n");
    const std::string text = PdfText(letters);
    // The skip comes after the page count checks, so those still run on a machine without the
    // tool.
    if (text.empty()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    EXPECT_NE(text.find("Bonne année."), std::string::npos);
    EXPECT_NE(text.find("Barbier"), std::string::npos);
    // The demo database does hold a Dupont, as the export test below relies on, so its absence
    // shows that the filter reached the printed pages.
    EXPECT_EQ(text.find("Dupont"), std::string::npos);
}

// The images a PDF holds, by their object dictionaries (kept uncompressed).
long PdfImageCount(const std::string& pdf) {
    // The search text must match the PDF writer's spacing exactly. With other spacing the count
    // would fall to 0, which the caller's check for more than 0 would catch.
    const std::string bytes = ReadBytes(pdf);
    long count = 0;
    for (std::size_t at = bytes.find("/Subtype /Image"); at != std::string::npos;
         at = bytes.find("/Subtype /Image", at + 1))
        ++count;
    return count;
}

// The pictures lie beside the database however it is named: given as a bare
// name from its own folder, it prints the same pictures as by its full path.
TEST_F(ReportCommandsTest, ReportFindsPicturesOfADatabaseNamedRelatively) {
    const std::filesystem::path here = std::filesystem::current_path();
    for (const char* layout : {"1", "3"}) {
        const std::string full = dir_.File("full.pdf");
        ASSERT_EQ(Cli({"report", dir_.File("Demo.xml"), "--layout", layout, "--pdf", full}).status, 0);
        const long expected = PdfImageCount(full);
        // Without this check, two PDFs with no pictures at all would compare as equal and pass.
        EXPECT_GT(expected, 0) << layout;
        std::filesystem::current_path(dir_.Path());
        CliResult r = Cli({"report", "Demo.xml", "--layout", layout, "--pdf", "bare.pdf"});
        // The working directory belongs to the whole process. It is put back before the ASSERT
        // below, because a failing ASSERT leaves the function at once and later tests would then
        // run in the wrong folder.
        std::filesystem::current_path(here);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(PdfImageCount(dir_.File("bare.pdf")), expected) << layout;
    }
}

TEST_F(ReportCommandsTest, ReportRefusesWhatItCannotDo) {
    const std::string db = dir_.File("Demo.xml");
    // Status 2 answers a command line that is wrong in itself: a layout beyond 6, or no --pdf.
    // Status 1 answers a well-formed command that fails in its work, such as a bad filter or a
    // folder that does not exist.
    EXPECT_EQ(Cli({"report", db, "--layout", "7", "--pdf", dir_.File("x.pdf")}).status, 2);
    EXPECT_EQ(Cli({"report", db, "--layout", "0"}).status, 2);
    CliResult bad = Cli({"report", db, "--layout", "0", "--pdf", dir_.File("x.pdf"), "--filter", "F01=="});
    EXPECT_EQ(bad.status, 1);
    // Neither the refused layout nor the bad filter may leave a file behind.
    EXPECT_FALSE(std::filesystem::exists(dir_.File("x.pdf")));
    CliResult folder = Cli({"report", db, "--layout", "0", "--pdf", dir_.File("no/such/x.pdf")});
    EXPECT_EQ(folder.status, 1);
    EXPECT_NE(folder.err.find("no/such/x.pdf"), std::string::npos);
}

TEST_F(ReportCommandsTest, ExportReportWritesBesideTheDatabaseAndAsksBeforeReplacing) {
    const std::string db = dir_.File("Demo.xml");
    // The filter makes this first export smaller than the full one, so the contents tell later
    // whether the file was replaced.
    CliResult r = Cli({"export-report", db, "--format", "csv", "--filter", "F01='Dupont'"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string csv = dir_.File("Demo_EXPORT.csv");
    EXPECT_EQ(r.out, csv + "\n");
    const std::string first = ReadBytes(csv);
    EXPECT_NE(first.find("\r\nDupont,"), std::string::npos);
    CliResult again = Cli({"export-report", db, "--format", "csv"});
    // Status 3 means the file exists and --yes was not given; the earlier export must stay byte
    // for byte the same.
    EXPECT_EQ(again.status, 3);
    EXPECT_EQ(ReadBytes(csv), first);
    EXPECT_EQ(Cli({"export-report", db, "--format", "csv", "--yes"}).status, 0);
    EXPECT_NE(ReadBytes(csv), first);  // every record this time
    EXPECT_EQ(Cli({"export-report", db, "--format", "xls"}).status, 2);
}

TEST_F(ReportCommandsTest, WhatComesFromACipheredDatabaseIsForItsOwnerOnly) {
    ASSERT_EQ(Cli({"cipher", dir_.File("Demo.xml"), "--key", "ab12"}).status, 0);
    const std::string cip = dir_.File("Demo.cip");
    const std::vector<std::pair<std::vector<std::string>, std::string>> writers = {
        {{"export-report", cip, "--key", "ab12", "--format", "txt"}, "Demo_EXPORT.txt"},
        {{"export-report", cip, "--key", "ab12", "--format", "csv"}, "Demo_EXPORT.csv"},
        {{"export-report", cip, "--key", "ab12", "--format", "html"}, "Demo_EXPORT.htm"},
        {{"report", cip, "--key", "ab12", "--layout", "0", "--pdf", dir_.File("list.pdf")}, "list.pdf"},
    };
    for (const auto& [args, written] : writers) {
        CliResult r = Cli(args);
        ASSERT_EQ(r.status, 0) << written << r.err;
        const auto perms = std::filesystem::status(dir_.File(written)).permissions();
        // The mask keeps only the group and other bits: mode 0600 leaves 0 and passes, while 0640
        // leaves 040 and fails.
        EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
                  std::filesystem::perms::none)
            << written;
    }
}

}  // namespace
}  // namespace morvane::test
