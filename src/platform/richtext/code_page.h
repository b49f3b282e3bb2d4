#pragma once
// Bytes of a Windows code page to UTF-8, for the RTF reader: \'hh escapes and
// raw bytes are in the code page of the current font or of the document.
#include <string>
#include <string_view>

namespace morvane::richtext {

// The code page of an RTF \fcharset value; 0 when the charset names none (the
// document's code page then holds).
int CodePageOfCharset(int charset);

// Appends the UTF-8 form of bytes to out. An unknown code page reads as
// Windows-1252; a byte the code page does not define becomes U+FFFD.
void DecodeCodePage(int codePage, std::string_view bytes, std::string& out);

// Appends the UTF-8 form of one code point (U+FFFD for a surrogate or a value
// beyond U+10FFFF).
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace morvane::richtext
