/*
 * Reads the references that the header's inline fast path does not settle. It finds the ';', tries
 * the five entities, then a decimal or hexadecimal number, and reports failure through kind. The
 * name is a view into the caller's text, so that text must outlive the result.
 */
#include "base/xml_reference.h"

#include <algorithm>

namespace morvane::detail {

XmlReference ReadXmlReferenceSlowly(std::string_view text, XmlReferenceRules rules) {
    XmlReference r;
    // The two extra bytes are the '&' and the ';' around the longest name.
    const std::size_t reach = std::min(text.size(), kMaxXmlReferenceName + 2);
    const std::size_t semi = text.substr(0, reach).find(';', 1);
    if (semi == std::string_view::npos) return r;
    // Set before the name is judged, so a reader can step over an unknown or malformed reference
    // too.
    r.size = semi + 1;
    r.name = text.substr(1, semi - 1);
    static constexpr struct {
        std::string_view name;
        char value;
    } kEntities[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& e : kEntities) {
        if (r.name == e.name) {
            r.kind = XmlReference::Kind::Character;
            r.codePoint = static_cast<unsigned char>(e.value);
            return r;
        }
    }
    if (r.name.size() < 2 || r.name[0] != '#') {
        r.kind = XmlReference::Kind::UnknownEntity;
        return r;
    }
    // Without upperCaseHex, "#X41" is taken as decimal and ends as BadNumber at the 'X'.
    const bool hex = r.name[1] == 'x' || (rules.upperCaseHex && r.name[1] == 'X');
    const std::string_view digits = r.name.substr(hex ? 2 : 1);
    r.kind = XmlReference::Kind::BadNumber;
    if (digits.empty()) return r;
    std::uint32_t value = 0;
    for (const char c : digits) {
        std::uint32_t d;
        if (c >= '0' && c <= '9')
            d = static_cast<std::uint32_t>(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            d = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            d = static_cast<std::uint32_t>(c - 'A' + 10);
        else
            return r;
        // Capping at every digit keeps the next product within 32 bits: 0x110000 * 16 + 15 is
        // 0x110000F. However many digits follow, the value cannot wrap.
        value = std::min<std::uint32_t>(value * (hex ? 16u : 10u) + d, 0x110000);
    }
    r.kind = XmlReference::Kind::Character;
    r.codePoint = value;
    return r;
}

}  // namespace morvane::detail
