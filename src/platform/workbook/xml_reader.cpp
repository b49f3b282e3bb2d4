#include "platform/workbook/xml_reader.h"

#include <cstdint>
#include <cstring>

#include "base/text_codec.h"

namespace morvane::workbook {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNameEnd(char c) {
    return IsSpace(c) || c == '>' || c == '/' || c == '=';
}

void AppendUtf8(std::uint32_t cp, std::string& out) {
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    morvane::AppendUtf8(out, static_cast<char32_t>(cp));
}

// Splits "p:local" into its two parts.
void SplitName(std::string_view qname, std::string_view& prefix, std::string_view& local) {
    auto colon = qname.find(':');
    if (colon == std::string_view::npos) {
        prefix = {};
        local = qname;
    } else {
        prefix = qname.substr(0, colon);
        local = qname.substr(colon + 1);
    }
}

void AppendLiteral(std::string_view raw, std::string& out) {
    // Line ends written in the document are LF to a reader; a CR that is part
    // of the text is written as a reference.
    std::size_t i = 0;
    while (i < raw.size()) {
        auto cr = raw.find('\r', i);
        if (cr == std::string_view::npos) {
            out.append(raw.substr(i));
            return;
        }
        out.append(raw.substr(i, cr - i));
        out += '\n';
        i = cr + 1;
        if (i < raw.size() && raw[i] == '\n') ++i;
    }
}

// Blanks written in an attribute value are spaces to a reader; references
// keep what they stand for.
void AttributeValue(std::string_view raw, std::string& value) {
    value.clear();
    if (raw.find_first_of("\t\r\n") == std::string_view::npos) {
        AppendUnescaped(raw, value);
        return;
    }
    std::string spaced(raw);
    for (std::size_t i = 0; i < spaced.size(); ++i) {
        if (spaced[i] == '\r' && i + 1 < spaced.size() && spaced[i + 1] == '\n') spaced.erase(i, 1);
        if (spaced[i] == '\t' || spaced[i] == '\r' || spaced[i] == '\n') spaced[i] = ' ';
    }
    AppendUnescaped(spaced, value);
}

}  // namespace

void AppendUnescaped(std::string_view raw, std::string& out) {
    std::size_t i = 0;
    while (i < raw.size()) {
        auto amp = raw.find('&', i);
        if (amp == std::string_view::npos) {
            AppendLiteral(raw.substr(i), out);
            return;
        }
        AppendLiteral(raw.substr(i, amp - i), out);
        auto semi = raw.find(';', amp + 1);
        if (semi == std::string_view::npos || semi - amp > 12) {
            out += '&';
            i = amp + 1;
            continue;
        }
        std::string_view ent = raw.substr(amp + 1, semi - amp - 1);
        if (ent == "lt") {
            out += '<';
        } else if (ent == "gt") {
            out += '>';
        } else if (ent == "amp") {
            out += '&';
        } else if (ent == "quot") {
            out += '"';
        } else if (ent == "apos") {
            out += '\'';
        } else if (ent.size() >= 2 && ent[0] == '#') {
            std::uint32_t cp = 0;
            bool hex = ent[1] == 'x' || ent[1] == 'X';
            std::size_t k = hex ? 2 : 1;
            bool ok = k < ent.size();
            for (; k < ent.size() && ok; ++k) {
                char c = ent[k];
                std::uint32_t d;
                if (c >= '0' && c <= '9') {
                    d = static_cast<std::uint32_t>(c - '0');
                } else if (hex && c >= 'a' && c <= 'f') {
                    d = static_cast<std::uint32_t>(c - 'a' + 10);
                } else if (hex && c >= 'A' && c <= 'F') {
                    d = static_cast<std::uint32_t>(c - 'A' + 10);
                } else {
                    ok = false;
                    break;
                }
                cp = cp * (hex ? 16u : 10u) + d;
                if (cp > 0x10FFFF) cp = 0x110000;  // stays invalid, never wraps
            }
            if (!ok) {
                out.append(raw.substr(amp, semi - amp + 1));
            } else {
                AppendUtf8(cp, out);
            }
        } else {
            out.append(raw.substr(amp, semi - amp + 1));
        }
        i = semi + 1;
    }
}

XmlReader::XmlReader(std::string_view document) : doc_(document) {
    // A byte order mark is not text.
    if (doc_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
}

XmlReader::Event XmlReader::Fail(const char* what) {
    error_ = std::string(what) + " at byte " + std::to_string(pos_);
    pos_ = doc_.size();
    return Event::Error;
}

bool XmlReader::SkipMarkup() {
    // pos_ is on "<!" or "<?".
    if (doc_.compare(pos_, 4, "<!--") == 0) {
        auto end = doc_.find("-->", pos_ + 4);
        if (end == std::string_view::npos) return false;
        pos_ = end + 3;
        return true;
    }
    if (doc_[pos_ + 1] == '?') {
        auto end = doc_.find("?>", pos_ + 2);
        if (end == std::string_view::npos) return false;
        pos_ = end + 2;
        return true;
    }
    // <!DOCTYPE ...> with an optional internal subset in brackets.
    std::size_t i = pos_ + 2;
    int bracket = 0;
    for (; i < doc_.size(); ++i) {
        char c = doc_[i];
        if (c == '[') {
            ++bracket;
        } else if (c == ']') {
            --bracket;
        } else if (c == '>' && bracket <= 0) {
            pos_ = i + 1;
            return true;
        }
    }
    return false;
}

bool XmlReader::ParseStartTag() {
    // pos_ is just after '<'.
    std::size_t i = pos_;
    while (i < doc_.size() && !IsNameEnd(doc_[i])) ++i;
    if (i == pos_ || i >= doc_.size()) return false;
    std::string_view prefix;
    SplitName(doc_.substr(pos_, i - pos_), prefix, name_);
    attrs_.clear();
    for (;;) {
        while (i < doc_.size() && IsSpace(doc_[i])) ++i;
        if (i >= doc_.size()) return false;
        if (doc_[i] == '>') {
            pos_ = i + 1;
            return true;
        }
        if (doc_[i] == '/') {
            if (i + 1 >= doc_.size() || doc_[i + 1] != '>') return false;
            pendingEnd_ = true;
            pos_ = i + 2;
            return true;
        }
        std::size_t nameStart = i;
        while (i < doc_.size() && !IsNameEnd(doc_[i])) ++i;
        if (i == nameStart) return false;
        std::string_view qname = doc_.substr(nameStart, i - nameStart);
        while (i < doc_.size() && IsSpace(doc_[i])) ++i;
        if (i >= doc_.size() || doc_[i] != '=') return false;
        ++i;
        while (i < doc_.size() && IsSpace(doc_[i])) ++i;
        if (i >= doc_.size() || (doc_[i] != '"' && doc_[i] != '\'')) return false;
        char quote = doc_[i++];
        auto end = doc_.find(quote, i);
        if (end == std::string_view::npos) return false;
        Attr a;
        SplitName(qname, a.prefix, a.local);
        a.raw = doc_.substr(i, end - i);
        attrs_.push_back(a);
        i = end + 1;
    }
}

XmlReader::Event XmlReader::Next() {
    if (pendingEnd_) {
        pendingEnd_ = false;
        --depth_;
        return Event::EndElement;
    }
    for (;;) {
        if (pos_ >= doc_.size()) {
            if (!error_.empty()) return Event::Error;
            return depth_ > 0 ? Fail("document ends inside an element") : Event::End;
        }
        if (doc_[pos_] != '<') {
            auto lt = doc_.find('<', pos_);
            if (lt == std::string_view::npos) lt = doc_.size();
            text_ = doc_.substr(pos_, lt - pos_);
            textIsRaw_ = false;
            pos_ = lt;
            if (depth_ > 0) return Event::Text;
            continue;  // blanks around the document element
        }
        if (pos_ + 1 >= doc_.size()) return Fail("document ends inside a tag");
        char c = doc_[pos_ + 1];
        if (c == '/') {
            auto gt = doc_.find('>', pos_ + 2);
            if (gt == std::string_view::npos) return Fail("unterminated end tag");
            std::string_view qname = doc_.substr(pos_ + 2, gt - pos_ - 2);
            while (!qname.empty() && IsSpace(qname.back())) qname.remove_suffix(1);
            std::string_view prefix;
            SplitName(qname, prefix, name_);
            pos_ = gt + 1;
            if (depth_ == 0) return Fail("end tag without a start tag");
            --depth_;
            return Event::EndElement;
        }
        if (c == '!' && doc_.compare(pos_, 9, "<![CDATA[") == 0) {
            auto end = doc_.find("]]>", pos_ + 9);
            if (end == std::string_view::npos) return Fail("unterminated CDATA section");
            text_ = doc_.substr(pos_ + 9, end - pos_ - 9);
            textIsRaw_ = true;
            pos_ = end + 3;
            if (depth_ > 0) return Event::Text;
            continue;
        }
        if (c == '!' || c == '?') {
            if (!SkipMarkup()) return Fail("unterminated markup");
            continue;
        }
        ++pos_;
        if (!ParseStartTag()) return Fail("malformed start tag");
        ++depth_;
        return Event::StartElement;
    }
}

bool XmlReader::Attribute(std::string_view localName, std::string& value) const {
    for (const auto& a : attrs_) {
        if (a.local == localName && a.prefix != "xmlns") {
            AttributeValue(a.raw, value);
            return true;
        }
    }
    return false;
}

std::string XmlReader::Attribute(std::string_view localName) const {
    std::string value;
    Attribute(localName, value);
    return value;
}

bool XmlReader::PrefixedAttribute(std::string_view localName, std::string& value) const {
    for (const auto& a : attrs_) {
        if (a.local == localName && !a.prefix.empty() && a.prefix != "xmlns") {
            AttributeValue(a.raw, value);
            return true;
        }
    }
    return false;
}

void XmlReader::AppendText(std::string& out) const {
    if (textIsRaw_) {
        AppendLiteral(text_, out);
    } else {
        AppendUnescaped(text_, out);
    }
}

bool XmlReader::SkipElement() {
    int target = depth_ - 1;
    for (;;) {
        Event e = Next();
        if (e == Event::End || e == Event::Error) return false;
        if (e == Event::EndElement && depth_ == target) return true;
    }
}

}  // namespace morvane::workbook
