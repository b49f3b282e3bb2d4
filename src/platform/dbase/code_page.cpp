/*
 * Turns the text of dBase tables into Windows-1252 and works out which code page a table uses. A
 * page number comes from the language driver byte, from a driver name, or from GuessCodePage's
 * look at the bytes, and CodePage::ForNumber makes a converter of it. AppendAnsi then follows the
 * kind chosen there: a table lookup, a '?' for each double-byte character, or Utf8ToAnsi. A
 * CodePage only points into the static page tables, so it owns nothing.
 */
#include "platform/dbase/code_page.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>

#include "base/text_codec.h"

namespace morvane::dbase {
namespace {

// One page's conversion table; high is indexed by the byte minus 0x80, so byte 0x80 reads its
// first entry.
struct SingleBytePage {
    int number;
    const char* high;
};

constexpr SingleBytePage kPages[] = {
#include "platform/dbase/code_page_tables.inc"
};

bool IsDoubleBytePage(int number) {
    return number == 932 || number == 936 || number == 949 || number == 950;
}

// Lead bytes of the double-byte pages; 932 also has single-byte katakana at
// 0xA1..0xDF.
bool IsLeadByte(int number, unsigned char c) {
    if (number == 932) return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    return c >= 0x81 && c <= 0xFE;
}

// Length of the well-formed UTF-8 sequence at text[i], 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = 0;
    // 0xC0 and 0xC1 could only begin overlong forms, and bytes above 0xF4 would lead past
    // U+10FFFF, so neither starts a sequence.
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4;
    else
        return 0;
    // A sequence cut off by the end of the text counts as none.
    if (i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    return n;
}

}  // namespace

// The high table is passed for single-byte pages only; the other kinds never read it.
std::optional<CodePage> CodePage::ForNumber(int number) {
    if (number == 65001) return CodePage(number, Kind::Utf8, nullptr);
    if (IsDoubleBytePage(number)) return CodePage(number, Kind::DoubleByte, nullptr);
    for (const SingleBytePage& page : kPages)
        if (page.number == number) return CodePage(number, Kind::SingleByte, page.high);
    return std::nullopt;
}

bool CodePage::AppendAnsi(std::string_view text, std::string& out) const {
    bool lost = false;
    switch (kind_) {
        case Kind::SingleByte:
            for (char ch : text) {
                const auto c = static_cast<unsigned char>(ch);
                const char ansi = c < 0x80 ? ch : high_[c - 0x80];
                // A '?' from the table for a high byte is a loss, while a '?' typed in the text is
                // below 0x80 and is not.
                lost = lost || (c >= 0x80 && ansi == '?');
                out += ansi;
            }
            return lost;
        case Kind::DoubleByte:
            for (std::size_t i = 0; i < text.size(); ++i) {
                const auto c = static_cast<unsigned char>(text[i]);
                if (c < 0x80) {
                    out += text[i];
                    continue;
                }
                // The second byte is skipped along with its lead, even when it is in the ASCII
                // range: 0x83 0x41 in page 932 gives one '?' and no 'A'. A lead byte at the very
                // end stands alone.
                if (IsLeadByte(number_, c) && i + 1 < text.size()) ++i;
                out += '?';
                lost = true;
            }
            return lost;
        case Kind::Utf8:
            out += Utf8ToAnsi(text, lost);
            return lost;
    }
    return lost;
}

// The number is not checked against ForNumber, so a caller must be ready for a page that has no
// converter.
int CodePageOfLanguageDriver(std::uint8_t id) {
    // Language driver ids of the dBase and FoxPro documentation.
    struct Driver {
        std::uint8_t id;
        int codePage;
    };
    static constexpr Driver kDrivers[] = {
        {0x01, 437},  {0x02, 850},   {0x03, 1252},  {0x04, 10000}, {0x08, 865},  {0x09, 437},  {0x0A, 850},
        {0x0B, 437},  {0x0D, 437},   {0x0E, 850},   {0x0F, 437},   {0x10, 850},  {0x11, 437},  {0x12, 850},
        {0x13, 932},  {0x14, 850},   {0x15, 437},   {0x16, 850},   {0x17, 865},  {0x18, 437},  {0x19, 437},
        {0x1A, 850},  {0x1B, 437},   {0x1C, 863},   {0x1D, 850},   {0x1F, 852},  {0x22, 852},  {0x23, 852},
        {0x24, 860},  {0x25, 850},   {0x26, 866},   {0x37, 850},   {0x40, 852},  {0x4D, 936},  {0x4E, 949},
        {0x4F, 950},  {0x50, 874},   {0x57, 1252},  {0x58, 1252},  {0x59, 1252}, {0x64, 852},  {0x65, 866},
        {0x66, 865},  {0x67, 861},   {0x68, 895},   {0x69, 620},   {0x6A, 737},  {0x6B, 857},  {0x6C, 863},
        {0x78, 950},  {0x79, 949},   {0x7A, 936},   {0x7B, 932},   {0x7C, 874},  {0x86, 737},  {0x87, 852},
        {0x88, 857},  {0x96, 10007}, {0x97, 10029}, {0x98, 10006}, {0xC8, 1250}, {0xC9, 1251}, {0xCA, 1254},
        {0xCB, 1253}, {0xCC, 1257}};
    for (const Driver& d : kDrivers)
        if (d.id == id) return d.codePage;
    return 0;
}

// Reading stops at the first character that is no digit, so "DB437US0" gives 437. Names beginning
// with "DBWIN" give 1252, and a number ForNumber does not accept gives 0.
int CodePageOfDriverName(std::string_view name) {
    if (name.size() < 3 || name.substr(0, 2) != "DB") return 0;
    name.remove_prefix(2);
    if (name.substr(0, 3) == "WIN") return 1252;
    int number = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (ec != std::errc() || end == name.data()) return 0;
    return CodePage::ForNumber(number) ? number : 0;
}

// Looks for UTF-8 first, because its bytes would also count as letters in the single-byte tally.
// One high byte outside a UTF-8 sequence rules it out.
int GuessCodePage(std::string_view sample) {
    // Accented letters of the DOS pages that Windows-1252 leaves undefined or
    // uses for signs rarely typed; the shared bytes (quotes, dashes) tell nothing.
    static constexpr unsigned char kDosLetters[] = {0x81, 0x82, 0x83, 0x87, 0x88, 0x89, 0x8A,
                                                    0x8B, 0x8C, 0x8D, 0x8F, 0x90, 0x98, 0x9D,
                                                    0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
    bool multibyte = false;
    bool strayHighByte = false;
    int windowsLetters = 0;  // 0xC0..0xFF: accented letters of Windows-1252, box drawing in DOS
    int dosLetters = 0;
    for (std::size_t i = 0; i < sample.size(); ++i) {
        const auto c = static_cast<unsigned char>(sample[i]);
        if (c < 0x80) continue;
        if (const std::size_t n = Utf8SequenceLength(sample, i); n > 0) {
            multibyte = true;
            // The loop itself adds the last step of the sequence.
            i += n - 1;
            continue;
        }
        strayHighByte = true;
        break;
    }
    if (multibyte && !strayHighByte) return 65001;
    // Three DOS letters against two Windows ones give 850; two against two give 1252, as does a
    // sample of pure ASCII.
    for (char ch : sample) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0xC0)
            ++windowsLetters;
        else if (std::find(std::begin(kDosLetters), std::end(kDosLetters), c) != std::end(kDosLetters))
            ++dosLetters;
    }
    // Without a sign either way the table is taken as a Windows one.
    return dosLetters > windowsLetters ? 850 : 1252;
}

}  // namespace morvane::dbase
