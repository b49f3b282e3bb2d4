/*
 * Converts text both ways between Windows-1252 and UTF-8, one character at a time. Bytes 0x80 to
 * 0x9F go through one table, read by index towards UTF-8 and searched by value on the way back;
 * the other bytes equal their code points. AppendUtf8AsBytes adds a second reading, in which
 * U+0080 to U+00FF keep their value as a byte.
 */
#include "base/text_codec.h"

#include <array>
#include <cstdint>

namespace morvane {
namespace {

// Unicode code points of bytes 0x80..0x9F.
constexpr std::array<char32_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char AnsiFromCodePoint(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    // The undefined bytes stand in the table as themselves, so U+0081 comes back as 0x81, while
    // U+0080 is not in it and becomes '?'.
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == cp) return static_cast<char>(0x80 + i);
    return '?';
}

std::string AnsiToUtf8(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size() + ansi.size() / 8);
    for (unsigned char c : ansi) {
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0xA0)
            AppendUtf8(out, kHigh[c - 0x80]);
        else
            AppendUtf8(out, c);
    }
    return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
    bool lost = false;
    return Utf8ToAnsi(utf8, lost);
}

std::string Utf8ToAnsi(std::string_view utf8, bool& lost) {
    lost = false;
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // extra is the number of continuation bytes the lead byte announces; -1 marks a
        // continuation byte (0x80 to 0xBF) with no lead before it.
        int extra = (c >= 0xF0 && c < 0xF8) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : -1;
        // The second test catches a sequence cut off by the end of the text, before the loop below
        // reads past it.
        if (extra < 0 || i + extra >= utf8.size()) {
            out += '?';
            lost = true;
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 1, 2 or 3 extra bytes. E2
        // 82 AC gives 2, then 0x82, then 0x20AC, which is byte 0x80.
        char32_t cp = c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(utf8[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out += '?';
            lost = true;
            // One byte is skipped, not the whole sequence, so that the byte which broke it is read
            // afresh as a possible character.
            ++i;
            continue;
        }
        const char ansi = AnsiFromCodePoint(cp);
        lost = lost || (ansi == '?' && cp != '?');
        out += ansi;
        i += extra + 1;
    }
    return out;
}

void AppendUtf8AsBytes(std::string_view utf8, std::string& out) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        // Runs of ASCII go across whole.
        std::size_t ascii = i;
        while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80) ++ascii;
        out.append(utf8.data() + i, ascii - i);
        i = ascii;
        if (i == utf8.size()) break;
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Two-byte sequences C2 xx and C3 xx are the code points 0x80..0xFF.
        if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
            (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            // C3 A9 gives (3 << 6) | 0x29 = 0xE9, and C2 80 gives 0x80, which Utf8ToAnsi would
            // turn into '?'.
            out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            i += 2;
            continue;
        }
        std::size_t j = i + 1;
        while (j < utf8.size() && (static_cast<unsigned char>(utf8[j]) & 0xC0) == 0x80) ++j;
        // The lead byte goes over together with its continuation bytes, since Utf8ToAnsi needs the
        // whole character to decode it.
        out += Utf8ToAnsi(utf8.substr(i, j - i));
        i = j;
    }
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+20AC takes this branch: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C make E2 82 AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace morvane
