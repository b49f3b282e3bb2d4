#pragma once
// The code pages of dBase tables, read into Windows-1252: a character that
// Windows-1252 has no place for becomes '?', one '?' per character.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvane::dbase {

class CodePage {
public:
    // Single-byte pages (437, 850, 852, 866, 1250, 1251, 1252, 10000 for Mac
    // Roman, ...), the double-byte East Asian pages 932, 936, 949 and 950, and
    // 65001 for UTF-8. Nothing for a number we cannot read.
    static std::optional<CodePage> ForNumber(int number);

    int Number() const { return number_; }
    // Appends the Windows-1252 form of text to out; true when a character
    // had no place there and became '?'.
    bool AppendAnsi(std::string_view text, std::string& out) const;
    std::string ToAnsi(std::string_view text) const {
        std::string out;
        (void)AppendAnsi(text, out);
        return out;
    }

private:
    enum class Kind : std::uint8_t { SingleByte, DoubleByte, Utf8 };
    CodePage(int number, Kind kind, const char* high) : number_(number), kind_(kind), high_(high) {}

    int number_;
    Kind kind_;
    const char* high_;  // Windows-1252 bytes of 0x80..0xFF, single-byte pages only
};

// The code page a table's language driver byte (header byte 29) names; 0 when
// the byte names none (0, or a value we do not know).
int CodePageOfLanguageDriver(std::uint8_t id);

// The code page of a dBase 7 language driver name ("DB437US0", "DBWINWE0");
// 0 when the name tells none.
int CodePageOfDriverName(std::string_view name);

// For a table that names no code page: UTF-8 when the sample holds multibyte
// UTF-8 and nothing else beyond ASCII; a DOS page when the accented letters of
// the DOS pages outnumber those of Windows-1252; Windows-1252 otherwise.
int GuessCodePage(std::string_view sample);

}  // namespace morvane::dbase
