#pragma once
// Words too wide for a line. A text layout that measures a whole word for
// every line it fills takes time in the square of that word's length; a body
// holding one very long word (a pasted link, a run of characters without a
// space) would stop the printing. Breaking such words here, where a line of
// the given width is full, leaves the layout only words that fit a line, and
// costs one pass over the text.
#include <functional>

#include "platform/richtext/rich_document.h"

namespace morvane::richtext {

// The advance of one character (a Unicode code point) in a format, in the
// same unit as the width of a line.
using CharAdvance = std::function<double(const CharFormat& format, char32_t character)>;

// The line break put inside a word (U+2028, UTF-8).
inline constexpr std::string_view kLineBreak = "\xE2\x80\xA8";

// The document with a line break inside every word wider than `width`, after
// the last character that still fits the line it starts. Words end at a
// space, a tab, a line break or the end of the paragraph, and may run across
// formats. Every character is kept, in order; a word that fits is not touched.
// A width that is not positive leaves the document as it is.
RichDocument BreakLongWords(const RichDocument& document, double width, const CharAdvance& advance);

}  // namespace morvane::richtext
