#pragma once
// Core text is single-byte Windows-1252; the rest of the world speaks UTF-8.
// These two conversions are the only place where the two meet.
#include <string>
#include <string_view>

namespace morvane {

// Every byte maps to a character; the five bytes that Windows-1252 leaves
// undefined map to the C1 control of the same value.
std::string AnsiToUtf8(std::string_view ansi);
// One code point (at most U+10FFFF) as UTF-8 at the end of out.
void AppendUtf8(std::string& out, char32_t cp);

// Characters that Windows-1252 cannot hold become '?'; invalid UTF-8 bytes too.
std::string Utf8ToAnsi(std::string_view utf8);
// The same, and lost tells whether any '?' stands for something else.
std::string Utf8ToAnsi(std::string_view utf8, bool& lost);
// One character: '?' when Windows-1252 cannot hold it.
char AnsiFromCodePoint(char32_t cp);

// UTF-8 read into a data file's text: a character below U+0100 is the byte of
// the same value, as the reference &#128; stands for byte 0x80 there; any
// other goes through the Windows-1252 table.
void AppendUtf8AsBytes(std::string_view utf8, std::string& out);

}  // namespace morvane
