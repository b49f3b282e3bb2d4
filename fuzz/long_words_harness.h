#pragma once
// One input of the long-word fuzzer, shared with the CTest replay of its
// corpus. The first byte gives the width of a line; the rest is the text,
// '\n' ending a paragraph and 0x01 switching bold on and off.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/richtext/long_words.h"

namespace morvane::fuzz {

// Widths that differ by character and double in bold, so that runs matter.
inline double LongWordsAdvance(const richtext::CharFormat& format, char32_t c) {
    const double base = 1 + static_cast<double>(c % 3);
    return format.Bold ? 2 * base : base;
}

inline richtext::RichDocument LongWordsDocument(std::string_view text) {
    richtext::RichDocument document;
    richtext::Paragraph* paragraph = &document.Paragraphs.emplace_back();
    richtext::CharFormat format;
    std::string run;
    const auto flush = [&] {
        richtext::AppendText(*paragraph, run, format);
        run.clear();
    };
    for (const char c : text) {
        if (c == '\n') {
            flush();
            paragraph = &document.Paragraphs.emplace_back();
        } else if (c == '\x01') {
            flush();
            format.Bold = !format.Bold;
        } else {
            run += c;
        }
    }
    flush();
    return document;
}

// The text of every run, paragraphs ended by '\n', without the line breaks.
inline std::string TextWithoutLineBreaks(const richtext::RichDocument& document) {
    std::string text;
    for (const richtext::Paragraph& paragraph : document.Paragraphs) {
        for (const richtext::TextRun& run : paragraph.Runs) {
            std::string_view rest = run.Text;
            for (std::size_t at; (at = rest.find(richtext::kLineBreak)) != std::string_view::npos;) {
                text.append(rest.substr(0, at));
                rest.remove_prefix(at + richtext::kLineBreak.size());
            }
            text.append(rest);
        }
        text += '\n';
    }
    return text;
}

// True when the breaking kept the text and left nothing more to break: a
// second pass over its result, by the same measure, finds every word
// fitting its line or made of a single character.
inline bool RunLongWordsInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return true;
    const double width = 1 + data[0] % 64;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const richtext::RichDocument in = LongWordsDocument(text);
    const richtext::RichDocument out = richtext::BreakLongWords(in, width, LongWordsAdvance);
    if (TextWithoutLineBreaks(out) != TextWithoutLineBreaks(in)) return false;
    return richtext::BreakLongWords(out, width, LongWordsAdvance) == out;
}

}  // namespace morvane::fuzz
