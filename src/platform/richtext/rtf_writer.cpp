/*
 * Builds an RTF text from a RichDocument in two parts. The body is written first, run by run, and
 * each run looks up the numbers of its font and colour, which adds new ones to two lists. The
 * header comes second, because its tables need the finished lists, and the body is then put behind
 * it. Text and font names pass through one escaping step that reads UTF-8 a character at a time,
 * so the result holds ASCII bytes only.
 */
#include "platform/richtext/rtf_writer.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/text_codec.h"
#include "platform/richtext/code_page.h"

namespace morvane::richtext {
namespace {

// Decodes one UTF-8 character at text[at]; a byte that starts no valid
// sequence reads as U+FFFD and moves on by one.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    // The top bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes. A stray
    // continuation byte such as 0xA9 matches no case and gives 0.
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    if (length == 0 || at + static_cast<std::size_t>(length) > text.size()) {
        ++at;
        return 0xFFFD;
    }
    // The shifted mask keeps 5, 4 or 3 bits for lengths 2, 3 and 4. For C3 A9 the lead gives 3,
    // and (3 << 6) | 0x29 is 0xE9.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        unsigned char next = byte(at + static_cast<std::size_t>(i));
        if ((next & 0xC0) != 0x80) {
            // Skips the lead only, so the byte that broke the sequence is decoded on its own: C3
            // 41 gives U+FFFD and then "A".
            ++at;
            return 0xFFFD;
        }
        c = (c << 6) | (next & 0x3F);
    }
    at += static_cast<std::size_t>(length);
    return c;
}

void AppendHex(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\'";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

void AppendUnicode(std::string& out, char32_t c) {
    auto unit = [&](std::uint32_t u) {
        // RTF writes the 16-bit value as a signed number.
        out +=
            "\\u" + std::to_string(u >= 0x8000 ? static_cast<long>(u) - 65536 : static_cast<long>(u)) + "?";
    };
    if (c >= 0x10000) {
        std::uint32_t v = static_cast<std::uint32_t>(c) - 0x10000;
        unit(0xD800 + (v >> 10));
        unit(0xDC00 + (v & 0x3FF));
    } else {
        unit(static_cast<std::uint32_t>(c));
    }
}

// Text in the document's code page, escaped.
void AppendEscaped(std::string& out, std::string_view utf8) {
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t c = NextCodePoint(utf8, at);
        switch (c) {
            case '\\':
            case '{':
            case '}':
                out += '\\';
                out += static_cast<char>(c);
                continue;
            case '\t':
                // The blank ends the control word and is not part of the text.
                out += "\\tab ";
                continue;
            case 0x2028:
                out += "\\line ";
                continue;
            default:
                break;
        }
        if (c >= 0x20 && c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        if (c < 0x20) {
            AppendHex(out, static_cast<unsigned char>(c));
            continue;
        }
        // A character of Windows-1252 as its byte, any other as \uN.
        std::string piece;
        AppendUtf8(piece, c);
        std::string converted = Utf8ToAnsi(piece);
        if (converted.size() == 1 && converted[0] != '?' && AnsiToUtf8(converted) == piece) {
            AppendHex(out, static_cast<unsigned char>(converted[0]));
        } else {
            AppendUnicode(out, c);
        }
    }
}

// Gives the position in the font table, adding a new name at the end. WriteRtf starts the list
// with kDefaultFont, so an empty name gives 0.
int FontNumber(std::vector<std::string>& fonts, const std::string& name) {
    const std::string& wanted = name.empty() ? std::string(kDefaultFont) : name;
    auto found = std::find(fonts.begin(), fonts.end(), wanted);
    if (found != fonts.end()) return static_cast<int>(found - fonts.begin());
    fonts.push_back(wanted);
    return static_cast<int>(fonts.size() - 1);
}

// The list holds no entry for the automatic colour, so numbers are one above the index: the first
// colour sits at 0 and gets number 1.
int ColourNumber(std::vector<Rgb>& colours, const std::optional<Rgb>& colour) {
    if (!colour) return 0;  // entry 0 is the automatic colour
    auto found = std::find(colours.begin(), colours.end(), *colour);
    if (found != colours.end()) return static_cast<int>(found - colours.begin()) + 1;
    colours.push_back(*colour);
    return static_cast<int>(colours.size());
}

const char* AlignmentWord(Alignment align) {
    switch (align) {
        case Alignment::Right:
            return "\\qr";
        case Alignment::Centre:
            return "\\qc";
        case Alignment::Justify:
            return "\\qj";
        case Alignment::Left:
            break;
    }
    return "\\ql";
}

}  // namespace

std::string WriteRtf(const RichDocument& document) {
    std::vector<std::string> fonts{kDefaultFont};
    std::vector<Rgb> colours;
    std::string body;
    bool first = true;
    for (const Paragraph& paragraph : document.Paragraphs) {
        // \par stands between paragraphs, so three paragraphs get two and the last one is not
        // followed by an empty one.
        if (!first) body += "\\par\n";
        first = false;
        // Paragraph settings carry over in RTF, so each paragraph resets them before naming its
        // own alignment.
        body += "\\pard";
        body += AlignmentWord(paragraph.Align);
        body += ' ';
        for (const TextRun& run : paragraph.Runs) {
            const CharFormat& format = run.Format;
            body += "{\\f" + std::to_string(FontNumber(fonts, format.Font));
            body += "\\fs" + std::to_string(std::clamp(format.HalfPoints, 1, 3276));
            if (format.Colour) body += "\\cf" + std::to_string(ColourNumber(colours, format.Colour));
            if (format.Bold) body += "\\b";
            if (format.Italic) body += "\\i";
            if (format.Underline) body += "\\ul";
            // Ends the last control word. Without it a bold run "old" would read as the word
            // \bold.
            body += ' ';
            AppendEscaped(body, run.Text);
            body += '}';
        }
    }

    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset0 ";
        AppendEscaped(out, fonts[i]);
        out += ";}";
    }
    // The lone ";" is the empty entry 0, which keeps the table in step with ColourNumber.
    out += "}\n{\\colortbl ;";
    for (const Rgb& colour : colours) {
        out += "\\red" + std::to_string(colour.Red) + "\\green" + std::to_string(colour.Green) + "\\blue" +
               std::to_string(colour.Blue) + ";";
    }
    out += "}\n\\viewkind4\n";
    out += body;
    out += "}\n";
    return out;
}

}  // namespace morvane::richtext
