// Words wider than a line are broken where the line is full, and nothing else
// changes: every character kept, in order, words that fit left whole.
#include "platform/richtext/long_words.h"

#include <gtest/gtest.h>

#include <string>

#include "../../../fuzz/long_words_harness.h"
#include "support/test_files.h"

namespace morvane::richtext {
namespace {

const CharFormat kPlain{};
const CharFormat kBold{"", 24, std::nullopt, true, false, false};

// Ten units a line; bold characters are twice as wide.
double Advance(const CharFormat& format, char32_t) {
    return format.Bold ? 2 : 1;
}

RichDocument Document(std::initializer_list<TextRun> runs) {
    RichDocument document;
    Paragraph& paragraph = document.Paragraphs.emplace_back();
    for (const TextRun& run : runs) paragraph.Runs.push_back(run);
    return document;
}

TEST(LongWords, BreakWhereTheLineIsFull) {
    struct Case {
        const char* what;
        RichDocument in;
        std::string expected;  // PlainText, a break shown as '\n'
    };
    const Case cases[] = {
        {"fits", Document({{"abc defghijklm", kPlain}}), "abc defghijklm"},
        {"exactly a line", Document({{"0123456789 x", kPlain}}), "0123456789 x"},
        {"after a space", Document({{"ab 0123456789abcdefghijKL", kPlain}}), "ab 0123456789\nabcdefghij\nKL"},
        {"across formats", Document({{"01234567", kPlain}, {"abcd", kBold}}), "01234567a\nbcd"},
        {"two-byte characters", Document({{"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", kBold}}),
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n\xC3\xA9"},
        {"a break ends a word",
         Document({{"0123456789\xE2\x80\xA8"
                    "0123456789",
                    kPlain}}),
         "0123456789\n0123456789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RichDocument out = BreakLongWords(c.in, 10, Advance);
        EXPECT_EQ(PlainText(out), c.expected);
        ASSERT_EQ(out.Paragraphs.size(), 1u);
        ASSERT_EQ(out.Paragraphs[0].Runs.size(), c.in.Paragraphs[0].Runs.size());
        for (std::size_t r = 0; r < out.Paragraphs[0].Runs.size(); ++r)
            EXPECT_EQ(out.Paragraphs[0].Runs[r].Format, c.in.Paragraphs[0].Runs[r].Format);
    }
    // No width to fill: as it was.
    const RichDocument longWord = Document({{std::string(50, 'x'), kPlain}});
    EXPECT_EQ(BreakLongWords(longWord, 0, Advance), longWord);
}

TEST(LongWordsCorpus, EveryFuzzInputKeepsItsTextAndFitsItsLines) {
    int inputs = 0;
    for (const auto& input : test::CorpusInputs("long_words")) {
        EXPECT_TRUE(fuzz::RunLongWordsInput(input.Data(), input.bytes.size())) << input.path;
        ++inputs;
    }
    EXPECT_GT(inputs, 3);
}

}  // namespace
}  // namespace morvane::richtext
