#pragma once
// One input of the RTF fuzzer, shared with the CTest replay of its corpus: the
// reader takes any bytes, and what it read survives our writer and a second read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/richtext/rtf_reader.h"
#include "platform/richtext/rtf_writer.h"

namespace morvane::fuzz {

// The writer names a run without a font by the default font.
inline richtext::RichDocument WithFontsNamed(const richtext::RichDocument& document) {
    richtext::RichDocument named;
    for (const richtext::Paragraph& paragraph : document.Paragraphs) {
        richtext::Paragraph& copy = named.Paragraphs.emplace_back();
        copy.Align = paragraph.Align;
        for (richtext::TextRun run : paragraph.Runs) {
            if (run.Format.Font.empty()) run.Format.Font = richtext::kDefaultFont;
            richtext::AppendText(copy, run.Text, run.Format);
        }
    }
    return named;
}

// True when the round trip kept the document.
inline bool RunRtfInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    richtext::RichDocument first = WithFontsNamed(richtext::ReadRtf(bytes));
    (void)richtext::PlainText(first);
    std::string written = richtext::WriteRtf(first);
    if (!richtext::LooksLikeRtf(written)) return false;
    return richtext::ReadRtf(written) == first;
}

}  // namespace morvane::fuzz
