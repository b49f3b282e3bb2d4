#pragma once
// Our own RTF writer: Windows-1252 document code page, characters outside it as
// \uN with a "?" fallback, one group per run. What ReadRtf reads back is the
// same document, and word processors open it with its text and formatting.
#include <string>

#include "platform/richtext/rich_document.h"

namespace morvane::richtext {

// A run without a font name is written in this font.
inline constexpr const char* kDefaultFont = "Arial";

std::string WriteRtf(const RichDocument& document);

}  // namespace morvane::richtext
