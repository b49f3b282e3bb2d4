// The export table written as text, CSV and HTML, the file names of the
// exports and the letter, and the captions each layout takes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "reports/record_rows.h"
#include "reports/report_dispatch.h"
#include "support/test_files.h"

namespace morvane::reports {
namespace {

using test::Records;

// Fills the labels from the front and leaves the rest as they are by default, so a test names only
// the columns it uses.
FieldLabels Labels(std::vector<std::string> first) {
    FieldLabels labels;
    for (std::size_t i = 0; i < first.size(); ++i) labels[i] = first[i];
    return labels;
}

// Three fields used, the others empty; Windows-1252 text with accents, a
// comma, quotes, a line break and markup.
Records Sample() {
    // Each row stops after three texts; Records reads the fields beyond them as empty.
    return Records({{"Dupont", "Andr\xE9", "12,5"},
                    {"O'Hara", "Say \"hi\"", "<b>&</b>"},
                    {"Martin", "line 1\r\nline 2", ""}});
}

// Ends each line with CR LF, the last one included, so an expected text also fixes the final line
// break.
std::string Join(std::vector<std::string> lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out;
}

TEST(ReportExportTest, TextIsAFixedColumnTable) {
    std::string text = ExportContent(report::ExportFormat::Text, Sample(),
                                     Labels({"Nom", "Pr\xE9nom", "Note"}), "Clients", 'F');
    // 22 columns; the empty ones after the third leave no trailing blanks.
    EXPECT_EQ(text, Join({"Nom     Prénom         Note", "Dupont  André          12,5",
                          "O'Hara  Say \"hi\"       <b>&</b>", "Martin  line 1 line 2"}));
}

TEST(ReportExportTest, CsvFollowsRfc4180) {
    std::string csv = ExportContent(report::ExportFormat::Csv, Sample(), Labels({"Nom", "Pr\xE9nom", "Note"}),
                                    "Clients", 'F');
    // The heading's own 2 commas and these 19 make 21 separators, hence 22 cells. Only cells with
    // a comma, a quote or a line break are quoted, so the markup cell stays bare.
    const std::string empties(19, ',');
    EXPECT_EQ(csv, "\xEF\xBB\xBF" + Join({"Nom,Prénom,Note" + empties, "Dupont,André,\"12,5\"" + empties,
                                          "O'Hara,\"Say \"\"hi\"\"\",<b>&</b>" + empties,
                                          "Martin,\"line 1\r\nline 2\"," + empties}));
}

TEST(ReportExportTest, CsvReadsBackInPythonWithTheSameCells) {
    if (std::system("python3 -c 'import csv' > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed";
    test::TempDir dir;
    std::string csv = ExportContent(report::ExportFormat::Csv, Sample(), Labels({"Nom", "Pr\xE9nom", "Note"}),
                                    "Clients", 'F');
    test::WriteBytes(dir.File("e.csv"), csv);
    const std::string script = dir.File("read.py");
    // The utf-8-sig codec drops the byte order mark, which would otherwise stick to the first
    // heading, and newline='' keeps the CR LF inside the quoted cell. Each row is reduced to its
    // first three cells and its cell count.
    test::WriteBytes(
        script,
        "import csv, json, sys\n"
        "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')))\n"
        "open(sys.argv[2], 'w', encoding='utf-8').write(json.dumps([r[:3] + [len(r)] for r in rows], "
        "ensure_ascii=False))\n");
    const std::string command = "python3 " + script + " " + dir.File("e.csv") + " " + dir.File("out.json");
    ASSERT_EQ(std::system(command.c_str()), 0);
    // In these raw strings \r\n stands for the backslash escapes that JSON writes, not for real
    // line breaks.
    EXPECT_EQ(test::ReadBytes(dir.File("out.json")),
              R"([["Nom", "Prénom", "Note", 22], ["Dupont", "André", "12,5", 22], )"
              R"(["O'Hara", "Say \"hi\"", "<b>&</b>", 22], ["Martin", "line 1\r\nline 2", "", 22]])");
}

TEST(ReportExportTest, HtmlIsOneEscapedDocument) {
    // The title has an ampersand so that escaping is checked in the head as well as in the cells.
    std::string html = ExportContent(report::ExportFormat::Html, Sample(),
                                     Labels({"Nom", "Pr\xE9nom", "Note"}), "Clients & co", 'F');
    EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html lang=\"fr\">", 0), 0u);
    EXPECT_NE(html.find("<meta charset=\"utf-8\" />"), std::string::npos);
    EXPECT_NE(html.find("<title>Clients &amp; co</title>"), std::string::npos);
    EXPECT_NE(html.find("<tr><th>Nom</th><th>Prénom</th><th>Note</th><th></th>"), std::string::npos);
    EXPECT_NE(html.find("<td>O&#39;Hara</td><td>Say &quot;hi&quot;</td><td>&lt;b&gt;&amp;&lt;/b&gt;</td>"),
              std::string::npos);
    // A CR LF pair gives one break, not two.
    EXPECT_NE(html.find("<td>line 1<br />line 2</td>"), std::string::npos);

    // Well formed, with the heading row and one body row per record.
    pugi::xml_document document;
    // The page is parsed as XML, so tags without content must close themselves, as <br /> does.
    // The extra flag keeps the doctype as a node, which the default options drop.
    pugi::xml_parse_result parsed =
        document.load_string(html.c_str(), pugi::parse_default | pugi::parse_doctype);
    ASSERT_TRUE(parsed) << parsed.description();
    pugi::xml_node table = document.child("html").child("body").child("table");
    EXPECT_EQ(
        std::distance(table.child("thead").children("tr").begin(), table.child("thead").children("tr").end()),
        1);
    EXPECT_EQ(
        std::distance(table.child("tbody").children("tr").begin(), table.child("tbody").children("tr").end()),
        3);
    EXPECT_EQ(std::string(table.child("tbody").first_child().first_child().text().get()), "Dupont");
}

TEST(ReportExportTest, AnEmptyRecordSetExportsTheHeadingLine) {
    Records none({});
    // With no records the headings alone set the widths: "Nom" takes 3 + 2 = 5 columns before
    // "Ville".
    EXPECT_EQ(ExportContent(report::ExportFormat::Text, none, Labels({"Nom", "Ville"}), "x", 'E'),
              Join({"Nom  Ville"}));
    std::string html = ExportContent(report::ExportFormat::Html, none, Labels({"Nom"}), "x", 'E');
    // The table body is left out altogether when there are no records, so a reader of the page
    // cannot count on finding one.
    EXPECT_EQ(html.find("<tbody>"), std::string::npos);
    EXPECT_NE(html.find("lang=\"en\""), std::string::npos);
}

TEST(ReportExportTest, FileNames) {
    EXPECT_EQ(ExportFileName("/d/Clients.xml", "/d/Clients.xml", OutputChoice::ExportText),
              "/d/Clients_EXPORT.txt");
    EXPECT_EQ(ExportFileName("/d/Clients.xml", "/d/Clients.xml", OutputChoice::ExportCsv),
              "/d/Clients_EXPORT.csv");
    EXPECT_EQ(ExportFileName("/d/Clients.xml", "/d/Clients.cip", OutputChoice::ExportHtml),
              "/d/Clients_EXPORT.htm");
    // The letter's name keeps the dot of the extension it replaces, unlike the export names above.
    // The path uses backslashes, which must come through unchanged on any platform.
    EXPECT_EQ(LetterFileName("C:\\Data\\Clients.xml"), "C:\\Data\\Clients._LETTER.rtf");
    EXPECT_EQ(LetterFileName(""), "_LETTER.rtf");
}

TEST(ReportExportTest, WritingReplacesTheFileWhole) {
    test::TempDir dir;
    const std::string path = dir.File("B_EXPORT.txt");
    // The old text is longer than the new, so writing over it without truncating would leave a
    // tail that the comparison shows.
    test::WriteBytes(path, "old content that is longer than the new one");
    std::string error;
    ASSERT_TRUE(WriteExportFile(path, "new", false, error)) << error;
    EXPECT_EQ(test::ReadBytes(path), "new");
    // From a ciphered database only its owner may read what is written.
    ASSERT_TRUE(WriteExportFile(path, "private", true, error)) << error;
    // The file already exists from the ordinary write above, so the owner-only mode must also take
    // hold when a file is replaced, not just when one is created.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_FALSE(WriteExportFile(dir.File("missing/B_EXPORT.txt"), "x", false, error));
    EXPECT_FALSE(error.empty());
}

TEST(ReportCaptionsTest, EachLayoutTakesItsCaptions) {
    Captions captions;
    // Each label carries its field number, so a caption shows which field it came from: index 0
    // gives "L1", index 21 gives "L22".
    for (int k = 0; k < 22; ++k) captions.Labels[static_cast<std::size_t>(k)] = "L" + std::to_string(k + 1);
    captions.DataFilePath = "/d/B.xml";
    captions.BulletinTitle1 = "T1";
    captions.BulletinTitle2 = "T2";
    LayoutContext none;

    report::ReportLayout list = BuildLayout(LayoutId::SixteenFields, none);
    ApplyCaptions(list, LayoutId::SixteenFields, captions);
    EXPECT_EQ(list.FindElement("QRLabel1")->Caption, "/d/B.xml");
    EXPECT_EQ(list.FindElement("QRLabel2")->Caption, "L1");
    EXPECT_EQ(list.FindElement("QRLabel12")->Caption, "L11");
    // The fixed photo caption shifts the numbering. Up to QRLabel12, label n shows field n - 1;
    // from QRLabel14 on it shows field n - 2, so QRLabel18 shows L16.
    EXPECT_EQ(list.FindElement("QRLabel13")->Caption, "Photo");
    EXPECT_EQ(list.FindElement("QRLabel14")->Caption, "L12");
    EXPECT_EQ(list.FindElement("QRLabel18")->Caption, "L16");

    report::ReportLayout bulletin = BuildLayout(LayoutId::Bulletin, none);
    ApplyCaptions(bulletin, LayoutId::Bulletin, captions);
    EXPECT_EQ(bulletin.FindElement("QRLabel1")->Caption, "T1");
    EXPECT_EQ(bulletin.FindElement("QRLabel2")->Caption, "T2");

    report::ReportLayout letter = BuildLayout(LayoutId::Letter, none);
    ApplyCaptions(letter, LayoutId::Letter, captions);
    // The letter's first two labels take fields 5 and 6, not the first fields.
    EXPECT_EQ(letter.FindElement("QRLabel1")->Caption, "L5");
    EXPECT_EQ(letter.FindElement("QRLabel2")->Caption, "L6");

    for (LayoutId id : {LayoutId::LargePicture, LayoutId::TenPictures}) {
        report::ReportLayout sheet = BuildLayout(id, none);
        ApplyCaptions(sheet, id, captions);
        EXPECT_EQ(sheet.FindElement("QRLabel_File")->Caption, "/d/B.xml");
        EXPECT_EQ(sheet.FindElement("QRLabel22")->Caption, "L22");
        EXPECT_EQ(sheet.FindElement("QRDBText22")->Border.LineColour, report::kRed);
        Captions noMemo = captions;
        noMemo.Labels[21].clear();
        // Captions are applied again to the same sheet, whose border is already red. Clearing the
        // label of field 22 must therefore set the colour back to white; leaving it untouched
        // would fail.
        ApplyCaptions(sheet, id, noMemo);
        EXPECT_EQ(sheet.FindElement("QRDBText22")->Border.LineColour, report::kWhite);
    }
}

}  // namespace
}  // namespace morvane::reports
