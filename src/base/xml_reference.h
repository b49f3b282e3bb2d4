#pragma once
// XML's character references (&#233; &#xE9;) and its five entities (&amp;
// &lt; &gt; &quot; &apos;), read one at a time. Every reader of XML text in
// the tree reads them here; what becomes of one its text cannot hold (beyond
// a single byte, malformed, unknown) is each reader's own choice.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace morvane {

// The longest name looked at between '&' and ';': longer than any reference
// a writer puts ("&#x10FFFF;"), short enough that a bare '&' in damaged text
// does not send a reader far ahead.
inline constexpr std::size_t kMaxXmlReferenceName = 12;

struct XmlReference {
    enum class Kind : std::uint8_t {
        Character,      // codePoint holds what it stands for, whatever its value
        Unterminated,   // no ';' within kMaxXmlReferenceName bytes of the '&'
        UnknownEntity,  // a name other than the five (or a bare "#")
        BadNumber,      // "#" or "#x" followed by no digits or by other bytes
    };
    Kind kind = Kind::Unterminated;
    // Numbers past U+10FFFF read as 0x110000, so that no value wraps into range.
    char32_t codePoint = 0;
    // From '&' through ';'; 0 when unterminated.
    std::size_t size = 0;
    // Between '&' and ';'.
    std::string_view name;
};

struct XmlReferenceRules {
    // "&#X41;" read as "&#x41;": not XML, but the workbook reader has always
    // taken it, and a sheet must read as it did.
    bool upperCaseHex = false;
};

namespace detail {
XmlReference ReadXmlReferenceSlowly(std::string_view text, XmlReferenceRules rules);
}

// text starts at the '&' and ends where the reader's text does (a value's
// closing quote, the end of the bytes read).
inline XmlReference ReadXmlReference(std::string_view text, XmlReferenceRules rules = {}) {
    // "&#" and three digits, as our writers put every byte that needs it.
    if (text.size() >= 6 && text[1] == '#' && text[5] == ';') {
        const auto d0 = static_cast<unsigned>(text[2] - '0'), d1 = static_cast<unsigned>(text[3] - '0'),
                   d2 = static_cast<unsigned>(text[4] - '0');
        if (d0 < 10 && d1 < 10 && d2 < 10)
            return {XmlReference::Kind::Character, d0 * 100 + d1 * 10 + d2, 6, text.substr(1, 4)};
    }
    return detail::ReadXmlReferenceSlowly(text, rules);
}

}  // namespace morvane
