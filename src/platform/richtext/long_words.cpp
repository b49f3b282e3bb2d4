/*
 * Copies a document with U+2028 put inside the words that are wider than a line. For each
 * paragraph a measuring pass first records where breaks go, as a run index and a byte offset; a
 * copying pass then walks the same runs and inserts them. The copy keeps a single index into the
 * breaks, so it depends on their being in text order. A paragraph without breaks is copied whole.
 */
#include "platform/richtext/long_words.h"

#include <cstddef>
#include <string>
#include <vector>

namespace morvane::richtext {
namespace {

// The length of the UTF-8 sequence at this byte: its lead's length when the
// bytes after it continue it, else 1 (a stray byte is a character of its own).
std::size_t SequenceLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    if (lead >= 0xF0 && lead < 0xF8)
        length = 4;
    else if (lead >= 0xE0 && lead < 0xF0)
        length = 3;
    else if (lead >= 0xC0 && lead < 0xE0)
        length = 2;
    // A sequence cut off by the end of the run counts as a stray byte, which also keeps the loop
    // below inside the text.
    if (at + length > text.size()) return 1;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
    return length;
}

char32_t Decode(std::string_view text, std::size_t at, std::size_t length) {
    const auto byte = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(text[at + i]));
    };
    switch (length) {
        case 2:
            return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
        case 3:
            return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
        case 4:
            return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
        default:
            // A stray byte is measured by its own value, 0xE9 as U+00E9; the copy still takes the
            // byte unchanged.
            return byte(0);
    }
}

bool EndsWord(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\u2028' || c == U'\n' || c == U'\r';
}

// Where a break goes: before the character at this byte of this run.
struct BreakPoint {
    std::size_t Run;
    std::size_t Byte;
};

// The breaks of one paragraph, in text order.
std::vector<BreakPoint> FindBreaks(const Paragraph& paragraph, double width, const CharAdvance& advance) {
    std::vector<BreakPoint> breaks;
    std::vector<BreakPoint> candidates;  // of the word being measured
    double wordWidth = 0;
    double lineWidth = 0;  // since the word's start or its last candidate
    // Only this resets the widths. The end of a run does not call it, so a word that changes
    // format halfway is measured as one word.
    const auto endWord = [&] {
        if (wordWidth > width) breaks.insert(breaks.end(), candidates.begin(), candidates.end());
        candidates.clear();
        wordWidth = 0;
        lineWidth = 0;
    };
    for (std::size_t r = 0; r < paragraph.Runs.size(); ++r) {
        const TextRun& run = paragraph.Runs[r];
        const std::string_view text = run.Text;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t length = SequenceLength(text, at);
            const char32_t c = Decode(text, at, length);
            if (EndsWord(c)) {
                endWord();
            } else {
                const double w = advance(run.Format, c);
                // With a width of 10 and characters 4 wide, the third finds 8 + 4 > 10: the break
                // goes before it and the new line starts at 4. A character wider than the line
                // gets no break before it when it is the first there, so no empty line arises.
                if (lineWidth > 0 && lineWidth + w > width) {
                    candidates.push_back({r, at});
                    lineWidth = 0;
                }
                lineWidth += w;
                wordWidth += w;
            }
            at += length;
        }
    }
    endWord();
    return breaks;
}

}  // namespace

RichDocument BreakLongWords(const RichDocument& document, double width, const CharAdvance& advance) {
    // Written as a negation so that a NaN width is turned away too.
    if (!(width > 0)) return document;
    RichDocument out;
    out.Paragraphs.reserve(document.Paragraphs.size());
    for (const Paragraph& paragraph : document.Paragraphs) {
        const std::vector<BreakPoint> breaks = FindBreaks(paragraph, width, advance);
        if (breaks.empty()) {
            out.Paragraphs.push_back(paragraph);
            continue;
        }
        Paragraph& copy = out.Paragraphs.emplace_back();
        copy.Align = paragraph.Align;
        std::size_t next = 0;
        for (std::size_t r = 0; r < paragraph.Runs.size(); ++r) {
            const TextRun& run = paragraph.Runs[r];
            TextRun& target = copy.Runs.emplace_back(TextRun{std::string(), run.Format});
            target.Text.reserve(run.Text.size());
            std::size_t from = 0;
            // The index next runs on from one run to the following one and is not reset.
            for (; next < breaks.size() && breaks[next].Run == r; ++next) {
                target.Text.append(run.Text, from, breaks[next].Byte - from);
                target.Text.append(kLineBreak);
                from = breaks[next].Byte;
            }
            // What follows the last break, or the whole run when it has none.
            target.Text.append(run.Text, from, std::string::npos);
        }
    }
    return out;
}

}  // namespace morvane::richtext
