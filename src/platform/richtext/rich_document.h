#pragma once
// Formatted text as the letter editor holds it, without Qt, so that the RTF
// reader and writer can be tested and fuzzed on their own. Text is UTF-8.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::richtext {

struct Rgb {
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct CharFormat {
    std::string Font;  // empty: the document's default font
    int HalfPoints = 24;
    std::optional<Rgb> Colour;  // none: the automatic (text) colour
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    friend bool operator==(const CharFormat&, const CharFormat&) = default;
};

enum class Alignment { Left, Right, Centre, Justify };

struct TextRun {
    std::string Text;  // may hold '\t', and U+2028 for a line break inside the paragraph
    CharFormat Format;
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

struct Paragraph {
    Alignment Align = Alignment::Left;
    std::vector<TextRun> Runs;
    friend bool operator==(const Paragraph&, const Paragraph&) = default;
};

struct RichDocument {
    std::vector<Paragraph> Paragraphs;
    friend bool operator==(const RichDocument&, const RichDocument&) = default;
};

// The text alone: paragraphs ended by '\n', line breaks as '\n'.
std::string PlainText(const RichDocument& document);

// Appends text to the paragraph, joining it to the last run when the format is the same.
void AppendText(Paragraph& paragraph, std::string_view text, const CharFormat& format);

}  // namespace morvane::richtext
