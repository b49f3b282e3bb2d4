#pragma once
// Our own RTF reader: the text with its fonts, sizes, colours, bold, italic,
// underline and paragraph alignment. Everything else (style sheets, pictures,
// objects, headers, fields' instructions, unknown \* destinations) is skipped.
// Never fails: damaged input gives what could be read.
#include <string_view>

#include "platform/richtext/rich_document.h"

namespace morvane::richtext {

// True when the bytes start like an RTF document ("{\rtf", blanks allowed before).
bool LooksLikeRtf(std::string_view bytes);

RichDocument ReadRtf(std::string_view bytes);

}  // namespace morvane::richtext
