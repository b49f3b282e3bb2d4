// The RTF codec of the letter editor: files written by other programs read to
// the text their oracles give, formatting read as written, and our own files
// read back to the same document, through QTextDocument too.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../../../fuzz/rtf_harness.h"
#include "platform/richtext/long_words.h"
#include "platform/richtext/rich_text_qt.h"
#include "platform/richtext/rtf_reader.h"
#include "platform/richtext/rtf_writer.h"
#include "support/test_files.h"

namespace morvane::richtext {
namespace {

namespace fs = std::filesystem;

// Gives an empty string when the external data is not there; the tests that call it skip
// themselves before that.
std::string External(const std::string& relative) {
    std::string dir = test::ExternalDir();
    if (dir.empty()) return {};
    return test::ReadBytes((fs::path(dir) / "rtf" / relative).string());
}

// The runs of a document that hold this text.
const TextRun* FindRun(const RichDocument& document, std::string_view text) {
    // Gives the first match in reading order. Text spread over two runs is not found, and the
    // pointer is into the document, which has to outlive it.
    for (const Paragraph& paragraph : document.Paragraphs) {
        for (const TextRun& run : paragraph.Runs) {
            if (run.Text.find(text) != std::string::npos) return &run;
        }
    }
    return nullptr;
}

TEST(RtfReaderTest, ExternalFilesReadToTheirPlainTextOracles) {
    if (test::ExternalDir().empty()) GTEST_SKIP() << "../shared/testdata/external is not there";
    // Counted so that the test cannot pass by comparing nothing, for instance when the folder is
    // empty or the oracles are named otherwise.
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(test::ExternalDir()) / "rtf" / "striprtf")) {
        if (entry.path().extension() != ".rtf") continue;
        fs::path oracle = entry.path();
        oracle.replace_extension(".txt");
        if (!fs::exists(oracle)) continue;
        RichDocument document = ReadRtf(test::ReadBytes(entry.path().string()));
        EXPECT_EQ(PlainText(document), test::ReadBytes(oracle.string())) << entry.path();
        ++compared;
    }
    EXPECT_GE(compared, 8);
}

TEST(RtfReaderTest, ExternalFilesKeepTheFormattingTheirRenderingsShow) {
    if (test::ExternalDir().empty()) GTEST_SKIP() << "../shared/testdata/external is not there";

    // \fcharset128 inside an \ansicpg1252 document: the bytes are code page 932.
    RichDocument japanese = ReadRtf(External("rtfpipe/RtfParserTest_4.rtf"));
    const TextRun* title = FindRun(japanese, "バージョンアップ注文書（銀行振込）");
    ASSERT_NE(title, nullptr) << PlainText(japanese);
    EXPECT_EQ(title->Format.Font, "MS Gothic");
    // Sizes are in half-points: 40 is 20 points.
    EXPECT_EQ(title->Format.HalfPoints, 40);
    EXPECT_TRUE(title->Format.Bold);
    EXPECT_TRUE(title->Format.Underline);

    // Colour table starting with the automatic colour.
    RichDocument policy = ReadRtf(External("rtfpipe/Issue42.rtf"));
    const TextRun* heading = FindRun(policy, "Overview of Policy/Claims");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->Format.Font, "Arial");
    EXPECT_EQ(heading->Format.HalfPoints, 32);
    EXPECT_TRUE(heading->Format.Bold);
    // Black is expected as a colour of its own, not as nullopt, which stands for no colour given.
    EXPECT_EQ(heading->Format.Colour, (Rgb{0, 0, 0}));

    // Unicode with and without fallbacks, \upr, skipped unknown destinations, nesting.
    RichDocument mixed = ReadRtf(External("rtfpipe/Test01.rtf"));
    std::string text = PlainText(mixed);
    EXPECT_NE(text.find("different ways: [A] == [A] == [A] == [A]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Unicode: [Γ] - ANSI-fallback: [G]\n"), std::string::npos);
    EXPECT_NE(text.find("same but different: \"[Γ]\"\n"), std::string::npos);
    EXPECT_NE(text.find("something to ignore: visible."), std::string::npos);
    // Text in an unknown destination marked as ignorable must not leak into the letter.
    EXPECT_EQ(text.find("should not appear"), std::string::npos);
    const TextRun* red = FindRun(mixed, "bold");
    ASSERT_NE(red, nullptr);
    EXPECT_TRUE(FindRun(mixed, "bold+italic")->Format.Italic);
    const Paragraph& further = mixed.Paragraphs.at(10);
    // Makes sure the right run was reached before its font is compared, since the paragraph is
    // picked by position.
    ASSERT_EQ(further.Runs.back().Text, ", normal");
    EXPECT_EQ(further.Runs.back().Format.Font, "Verdana");  // \plain falls back to \deff1
    EXPECT_EQ(FindRun(mixed, "Hellou RTF World")->Format.HalfPoints, 36);

    // An old rich-edit file: colour table without the automatic entry, \qc.
    RichDocument overview = ReadRtf(External("fpc-fcl-base/overview.rtf"));
    ASSERT_FALSE(overview.Paragraphs.empty());
    // rfind with position 0 can only match at the start, so this means "begins with".
    EXPECT_EQ(PlainText(overview).rfind("Rich Edit Control Overview", 0), 0u);
    EXPECT_EQ(overview.Paragraphs.front().Align, Alignment::Centre);
    // No zero character from the file may end up in the text.
    EXPECT_EQ(PlainText(overview).find('\0'), std::string::npos);
}

TEST(RtfReaderTest, SmallDocuments) {
    struct Case {
        const char* Rtf;
        const char* Text;
    };
    const Case cases[] = {
        {R"({\rtf1 a\par b})", "a\nb"},
        {R"({\rtf1 a\line b\tab c})", "a\nb\tc"},
        {R"({\rtf1\ansicpg1252 caf\'e9})", "café"},
        // The font's charset wins over the document's code page.
        {R"({\rtf1\ansicpg1252{\fonttbl{\f0\fcharset0 A;}{\f1\fcharset204 B;}}\f1 \'c0\f0 \'c0})", "АÀ"},
        {R"({\rtf1\ansicpg1250 \'9a})", "š"},
        {R"({\rtf1\uc2 \u233xx!})", "é!"},
        {R"({\rtf1\uc1 \u-10179\u-8704?!})", "😀!"},
        {R"({\rtf1 {\*\unknown hidden}{\pict 0102}{\stylesheet{x;}}shown})", "shown"},
        {R"({\rtf1 \bin4 {}}}x})", "x"},
        {R"({\rtf1 \{\}\\ \~\emdash\lquote\rquote})", "{}\\ \u00A0\u2014\u2018\u2019"},
        {R"({\rtf1 {\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}}})", "link"},
        {R"({\rtf1 unbalanced {\b bold)", "unbalanced bold"},
        {R"({\rtf1 a}} after)", "a after"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PlainText(ReadRtf(c.Rtf)), c.Text) << c.Rtf;
}

TEST(RtfReaderTest, DeepNestingIsReadWithoutGrowingWithoutBound) {
    // One group inside another, 100000 deep: a reader that called itself for each would run out of
    // stack.
    std::string rtf = "{\\rtf1 a";
    for (int i = 0; i < 100000; ++i) rtf += '{';
    rtf += "hidden";
    for (int i = 0; i < 100000; ++i) rtf += '}';
    rtf += "b}";
    // "hidden" is missing because text nested this deep is dropped. The "b" is there because the
    // braces are still counted on the way out, so the reader knows when it is back at the first
    // level.
    EXPECT_EQ(PlainText(ReadRtf(rtf)), "ab");
}

TEST(RtfReaderTest, FormattingAndAlignment) {
    RichDocument document =
        ReadRtf(R"({\rtf1\deff0{\fonttbl{\f0 Arial;}{\f1 Verdana;}}{\colortbl ;\red255\green0\blue0;})"
                R"(\pard\qc{\f1\fs28\cf1\b\i\ul Title}\par\pard\qr right\par\pard\qj just})");
    // One paragraph for each piece of text: the \par after the group ends the first, and the last
    // needs none.
    ASSERT_EQ(document.Paragraphs.size(), 3u);
    EXPECT_EQ(document.Paragraphs[0].Align, Alignment::Centre);
    EXPECT_EQ(document.Paragraphs[1].Align, Alignment::Right);
    EXPECT_EQ(document.Paragraphs[2].Align, Alignment::Justify);
    const TextRun& title = document.Paragraphs[0].Runs.at(0);
    // The colour table opens with an empty entry, the automatic colour, so \cf1 is the red that
    // follows it.
    EXPECT_EQ(title.Format, (CharFormat{"Verdana", 28, Rgb{255, 0, 0}, true, true, true}));
    // The font, size and colour of the title end with its group: this run is back to font 0 from
    // \deff0, the default 24 half-points and no colour.
    EXPECT_EQ(document.Paragraphs[1].Runs.at(0).Format,
              (CharFormat{"Arial", 24, std::nullopt, false, false, false}));
}

// A letter made to be hard to carry over: mixed fonts, colours and alignments, and a paragraph
// without runs. The writer test and the editor test share it, so both must keep the same things.
RichDocument SampleLetter() {
    RichDocument document;
    Paragraph& first = document.Paragraphs.emplace_back();
    first.Align = Alignment::Centre;
    AppendText(first, "Chère Madame, ", CharFormat{"Verdana", 22, std::nullopt, false, false, false});
    AppendText(first, "rouge", CharFormat{"Verdana", 22, Rgb{255, 0, 0}, true, false, false});
    Paragraph& second = document.Paragraphs.emplace_back();
    // Braces and the backslash are syntax in RTF and have to be escaped. The dash and the euro
    // exist in Windows-1252, while ≤, Ω and the emoji do not, and the emoji needs two UTF-16
    // units.
    AppendText(second, "{braces} \\ tab\there\u2028next line — ≤ € 😀 Ω",
               CharFormat{"Liberation Sans", 28, Rgb{0, 0, 255}, false, true, true});
    document.Paragraphs.emplace_back();  // an empty paragraph
    Paragraph& last = document.Paragraphs.emplace_back();
    last.Align = Alignment::Right;
    AppendText(last, "Fin", CharFormat{"Times New Roman", 24, Rgb{0, 128, 0}, false, false, true});
    return document;
}

TEST(RtfWriterTest, WhatWeWriteReadsBackTheSame) {
    RichDocument document = SampleLetter();
    std::string rtf = WriteRtf(document);
    EXPECT_TRUE(LooksLikeRtf(rtf));
    EXPECT_NE(rtf.find("\\ansicpg1252"), std::string::npos);
    EXPECT_NE(rtf.find("Ch\\'e8re"), std::string::npos);  // Windows-1252 as \'hh, not \u
    // Compares the whole document, so a lost colour, font or empty paragraph fails as well as lost
    // text.
    EXPECT_EQ(ReadRtf(rtf), document);
}

TEST(RtfWriterTest, ExternalFilesSurviveOurWriter) {
    if (test::ExternalDir().empty()) GTEST_SKIP() << "../shared/testdata/external is not there";
    int files = 0;
    // Goes through all the subfolders, since no oracle is needed: the harness run by the fuzzer
    // makes its own checks on each file.
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(test::ExternalDir()) / "rtf")) {
        if (entry.path().extension() != ".rtf") continue;
        std::string bytes = test::ReadBytes(entry.path().string());
        EXPECT_TRUE(fuzz::RunRtfInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
            << entry.path();
        ++files;
    }
    EXPECT_GE(files, 20);
}

TEST(RtfCorpusTest, EveryFuzzInputRoundTrips) {
    int inputs = 0;
    for (const auto& input : test::CorpusInputs("rtf")) {
        EXPECT_TRUE(fuzz::RunRtfInput(input.Data(), input.bytes.size())) << input.path;
        ++inputs;
    }
    // Guards against a corpus folder that is missing or nearly empty, where the loop would check
    // nothing.
    EXPECT_GT(inputs, 50);
}

TEST(RichTextQtTest, TextDocumentHoldsWhatTheCodecReads) {
    RichDocument document = SampleLetter();
    QTextDocument editor;
    ToTextDocument(document, editor);
    // One block for each paragraph, the empty one included. The line separator in the second
    // paragraph stays inside its block.
    EXPECT_EQ(editor.blockCount(), 4);
    // Filling the editor must not look like a change made by the user.
    EXPECT_FALSE(editor.isModified());
    EXPECT_EQ(FromTextDocument(editor), document);

    // The whole way: editor → RTF → editor.
    QTextDocument reloaded;
    // Compares with the first document again afterwards, so neither the RTF nor the second editor
    // may add or lose anything.
    LoadIntoTextDocument(WriteRtf(FromTextDocument(editor)), reloaded);
    EXPECT_EQ(reloaded.toPlainText(), editor.toPlainText());
    EXPECT_EQ(FromTextDocument(reloaded), document);
}

TEST(RichTextQtTest, PlainTextFilesLoadAsText) {
    QTextDocument editor;
    // The same editor is loaded three times, and each load replaces the text before it. RTF is
    // recognised by its content; other bytes are taken as UTF-8 when they are valid as such.
    LoadIntoTextDocument("Caf\xC3\xA9\nligne 2", editor);
    EXPECT_EQ(editor.toPlainText(), QString::fromUtf8("Café\nligne 2"));
    // E9 opens a sequence of three bytes in UTF-8 and nothing follows it, so the text cannot be
    // UTF-8.
    LoadIntoTextDocument("Caf\xE9", editor);  // not UTF-8: Windows-1252
    EXPECT_EQ(editor.toPlainText(), QString::fromUtf8("Café"));
    LoadIntoTextDocument("{\\rtf1 {\\b gras}}", editor);
    EXPECT_EQ(editor.toPlainText(), QString("gras"));
}

// Plain text in one paragraph, the line breaks put in taken out again.
RichDocument OneParagraph(const std::string& text) {
    RichDocument document;
    AppendText(document.Paragraphs.emplace_back(), text, CharFormat{});
    return document;
}

std::string WithoutBreaks(std::string text) {
    // Each pass removes one break and searches again from the start, until none is left.
    for (std::size_t at; (at = text.find(kLineBreak)) != std::string::npos;)
        text.erase(at, kLineBreak.size());
    return text;
}

// Through the layout that prints the letters: a word much longer than a line
// comes out on many lines, none wider than the page, with every character.
TEST(RichTextQtTest, LongWordIsLaidOutOnLinesWithinTheWidth) {
    std::string word;
    // The running alphabet makes a lost, doubled or swapped character visible in the final
    // comparison.
    for (int i = 0; i < 20000; ++i) word += static_cast<char>('a' + i % 26);
    RichDocument body = OneParagraph("Madame, " + word + " fin");
    QTextDocument document;
    // Without a margin the full width belongs to the text, so the line widths can be compared with
    // it directly.
    document.setDocumentMargin(0);
    constexpr double kWidth = 400;
    // The breaks are worked out for the same width that the layout is then given; with a wider one
    // the lines would not fit.
    ToTextDocument(body, document, kWidth);
    document.setTextWidth(kWidth);
    // The lines counted below exist only after a layout, and asking for the size forces one.
    document.documentLayout()->documentSize();  // lays it out

    std::string text;
    int lines = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        text += block.text().toStdString();
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            // The natural width is that of the text itself, so a word running over the edge would
            // show here.
            EXPECT_LE(layout->lineAt(i).naturalTextWidth(), kWidth) << i;
            ++lines;
        }
    }
    EXPECT_GT(lines, 20);
    // Only the breaks put in for the layout may differ from the original text.
    EXPECT_EQ(WithoutBreaks(text), "Madame, " + word + " fin");
}

// A body far taller than the letter's box, at the printer's resolution: past
// the reach of Qt's layout (about 8 million pixels) when laid out whole. Every
// paragraph is kept, in order, and the top of the body is drawn.
TEST(RichTextQtTest, BodyTallerThanTheLayoutReachKeepsEveryParagraph) {
    constexpr int kMarks = 20000;
    CharFormat large;
    // 144 half-points are 72 points, one inch, or 600 pixels at this resolution.
    large.HalfPoints = 144;
    RichDocument body;
    AppendText(body.Paragraphs.emplace_back(), "Madame,", large);
    // Keeps "Madame," and adds 20000 empty paragraphs after it; with "fin" there are 20002.
    body.Paragraphs.resize(kMarks + 1);
    AppendText(body.Paragraphs.emplace_back(), "fin", large);

    QImage page(4000, 800, QImage::Format_RGB32);
    // 600 dots an inch divided by 0.0254 metres an inch is about 23622.
    constexpr int kDotsPerMetre = 23622;  // 600 dpi
    page.setDotsPerMeterX(kDotsPerMetre);
    page.setDotsPerMeterY(kDotsPerMetre);
    page.fill(Qt::white);
    QTextDocument document;
    document.setDocumentMargin(0);
    // Set before the document is filled, so that text is measured at the printer's resolution and
    // not the screen's.
    document.documentLayout()->setPaintDevice(&page);
    ToTextDocument(body, document, page.width());
    document.setTextWidth(page.width());
    QPainter painter(&page);
    // Draws only the top of the body, the part that falls on the page.
    document.drawContents(&painter, QRectF(0, 0, page.width(), page.height()));
    painter.end();

    ASSERT_EQ(document.blockCount(), kMarks + 2);
    EXPECT_EQ(document.firstBlock().text(), "Madame,");
    EXPECT_EQ(document.lastBlock().text(), "fin");
    // A newline stands between two blocks, so 20002 blocks give 20001, and no paragraph holds one
    // of its own.
    EXPECT_EQ(document.toPlainText().count(QLatin1Char('\n')), kMarks + 1);
    EXPECT_EQ(FromTextDocument(document).Paragraphs.size(), body.Paragraphs.size());
    // "Madame," in ink on the first line, which is about 700 pixels high.
    bool inked = false;
    // Stops at the first pixel that is not white: any ink will do, as fonts differ between
    // machines.
    for (int y = 0; y < 700 && !inked; ++y)
        for (int x = 0; x < page.width() && !inked; ++x) inked = page.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_TRUE(inked);
}

}  // namespace
}  // namespace morvane::richtext
