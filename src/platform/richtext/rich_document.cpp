/*
 * Flattens formatted paragraphs to plain text, and builds paragraphs piece by piece, merging
 * neighbours of equal format.
 */
#include "platform/richtext/rich_document.h"

namespace morvane::richtext {

std::string PlainText(const RichDocument& document) {
    std::string text;
    bool first = true;
    for (const Paragraph& paragraph : document.Paragraphs) {
        // The newline goes between paragraphs: "a" and "b" give "a\nb", with none at the end.
        if (!first) text += '\n';
        first = false;
        for (const TextRun& run : paragraph.Runs) {
            // U+2028, the line break inside a paragraph
            std::string_view rest = run.Text;
            for (std::size_t at; (at = rest.find("\xE2\x80\xA8")) != std::string_view::npos;) {
                text.append(rest.substr(0, at));
                text += '\n';
                // U+2028 takes three bytes in UTF-8.
                rest.remove_prefix(at + 3);
            }
            text.append(rest);
        }
    }
    return text;
}

void AppendText(Paragraph& paragraph, std::string_view text, const CharFormat& format) {
    // Empty text opens no run, even in a new format.
    if (text.empty()) return;
    if (!paragraph.Runs.empty() && paragraph.Runs.back().Format == format) {
        paragraph.Runs.back().Text.append(text);
    } else {
        paragraph.Runs.push_back(TextRun{std::string(text), format});
    }
}

}  // namespace morvane::richtext
