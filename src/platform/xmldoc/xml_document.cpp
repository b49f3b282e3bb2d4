/*
 * Wraps a pugixml tree for callers that work in Windows-1252. Document owns the tree and a single
 * Cursor; the Elements it gives are light handles that hold a node and borrow that cursor, so they
 * are void after Clear, a new load or the end of the Document. Child, ChildCount and FindAttribute
 * leave their last position in the cursor to make access in order cheap. They write to it although
 * they are const, so the elements of one document belong to one thread at a time. pugixml holds
 * text as UTF-8, and Attribute converts it on the way out.
 */
#include "platform/xmldoc/xml_document.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>

#include "base/text_codec.h"

namespace morvane::xmldoc {

// Remembers the last child reached by index and the last count, so that an
// export walking a million rows by index does not walk from the first each time.
struct Element::Cursor {
    // Kept apart from countedParent, so that counting the children of one element does not lose
    // the place in another.
    pugi::xml_node parent;
    int index = -1;
    pugi::xml_node child;
    pugi::xml_node countedParent;
    int count = 0;
    // The attribute after the last one found, tried first by the next search.
    pugi::xml_node attributeOwner;
    // Only a guess: it is compared by name before use, so a wrong one costs a single comparison.
    pugi::xml_attribute nextAttribute;
};

namespace {

// Line breaks inside values must survive, so no end-of-line or attribute
// whitespace normalisation.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_escapes;

// Gives node itself when it is an element, otherwise the next sibling that is one, or null. To
// move on, callers pass the next sibling, or they would stay where they are.
pugi::xml_node NextElement(pugi::xml_node node) {
    while (node && node.type() != pugi::node_element) node = node.next_sibling();
    return node;
}

// The data file is single-byte text and carries no encoding; raw bytes above
// 127 are taken as Windows-1252 unless the file says it is UTF-8.
pugi::xml_encoding DetectEncoding(std::string_view head) {
    if (head.size() >= 3 && head.substr(0, 3) == "\xEF\xBB\xBF") return pugi::encoding_utf8;
    // A UTF-16 byte-order mark: pugixml works out the byte order itself.
    if (head.size() >= 2 && (head.substr(0, 2) == "\xFF\xFE" || head.substr(0, 2) == "\xFE\xFF"))
        return pugi::encoding_auto;
    if (head.substr(0, 5) != "<?xml") return pugi::encoding_latin1;
    auto end = head.find("?>");
    std::string prolog(head.substr(0, end == std::string_view::npos ? head.size() : end));
    std::transform(prolog.begin(), prolog.end(), prolog.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto pos = prolog.find("encoding");
    if (pos != std::string::npos && prolog.find("utf-8", pos) != std::string::npos)
        return pugi::encoding_utf8;
    // Latin-1 maps each byte to the code point of the same number, and AppendAnsi turns that back
    // into the same byte. Byte 0x80 is held as C2 80 and comes out as 0x80 again.
    return pugi::encoding_latin1;
}

}  // namespace

void AppendAnsi(std::string_view utf8, std::string& out) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        // Runs of ASCII go across whole.
        std::size_t ascii = i;
        while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80) ++ascii;
        out.append(utf8.data() + i, ascii - i);
        i = ascii;
        if (i == utf8.size()) break;
        auto c = static_cast<unsigned char>(utf8[i]);
        // Two-byte sequences C2 xx and C3 xx are the code points 0x80..0xFF.
        if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
            (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            // The low two bits of the lead byte become the top two of the result: C3 A9 gives 0xC0
            // | 0x29 = 0xE9.
            out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            i += 2;
            continue;
        }
        // Other sequences are cut out whole, the lead byte with its continuation bytes, for
        // Utf8ToAnsi. Starting at i + 1 makes the loop move on even over a stray byte.
        std::size_t j = i + 1;
        while (j < utf8.size() && (static_cast<unsigned char>(utf8[j]) & 0xC0) == 0x80) ++j;
        out += Utf8ToAnsi(utf8.substr(i, j - i));
        i = j;
    }
}

std::string ToAnsi(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    AppendAnsi(utf8, out);
    return out;
}

std::string Element::Name() const {
    return node_ ? std::string(node_.name()) : std::string();
}

int Element::ChildCount() const {
    if (!node_) return 0;
    // The remembered count holds as long as the tree does not change; Finish and Clear drop it
    // with the tree.
    if (cursor_ && cursor_->countedParent == node_) return cursor_->count;
    int count = 0;
    for (pugi::xml_node n = NextElement(node_.first_child()); n; n = NextElement(n.next_sibling())) ++count;
    if (cursor_) {
        cursor_->countedParent = node_;
        cursor_->count = count;
    }
    return count;
}

// Counts elements only, from 0, and gives an empty Element when index is out of range. After index
// 4, index 5 takes one step; index 3 starts again from the first child. Reading a million rows in
// order so takes about a million steps instead of some 500 billion.
Element Element::Child(int index) const {
    if (!node_ || index < 0) return {};
    int at = 0;
    pugi::xml_node n;
    if (cursor_ && cursor_->parent == node_ && cursor_->index >= 0 && cursor_->index <= index) {
        at = cursor_->index;
        n = cursor_->child;
    } else {
        n = NextElement(node_.first_child());
    }
    while (n && at < index) {
        n = NextElement(n.next_sibling());
        ++at;
    }
    // Returning before the cursor is written keeps the last good place.
    if (!n) return {};
    if (cursor_) {
        cursor_->parent = node_;
        cursor_->index = index;
        cursor_->child = n;
    }
    return Element(n, cursor_);
}

// Walking with FirstChild and NextSibling needs no cursor and does not disturb it; it is only
// handed on to the new element.
Element Element::FirstChild() const {
    return node_ ? Element(NextElement(node_.first_child()), cursor_) : Element();
}

Element Element::NextSibling() const {
    return node_ ? Element(NextElement(node_.next_sibling()), cursor_) : Element();
}

pugi::xml_attribute Element::FindAttribute(std::string_view name) const {
    if (!node_) return {};
    const auto named = [name](pugi::xml_attribute a) {
        const char* n = a.name();
        // name need not end in a zero byte, so its length is compared and the attribute's name
        // must end there too: "F0" does not match "F01".
        return std::strncmp(n, name.data(), name.size()) == 0 && n[name.size()] == '\0';
    };
    pugi::xml_attribute found;
    if (cursor_ && cursor_->attributeOwner == node_ && cursor_->nextAttribute &&
        named(cursor_->nextAttribute)) {
        found = cursor_->nextAttribute;
    } else {
        // Reached when attributes are asked for out of order or on another element; the search
        // then starts from the first.
        for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute()) {
            if (named(a)) {
                found = a;
                break;
            }
        }
    }
    // A missing attribute leaves the guess alone, so a gap in a row does not cost the place.
    if (cursor_ && found) {
        cursor_->attributeOwner = node_;
        cursor_->nextAttribute = found.next_attribute();
    }
    return found;
}

// Tells a missing attribute from an empty one, which Attribute does not. It also moves the guess
// past the one found, so asking for the same name next searches from the first attribute.
bool Element::HasAttribute(std::string_view name) const {
    return bool(FindAttribute(name));
}

std::string Element::Attribute(std::string_view name) const {
    const pugi::xml_attribute a = FindAttribute(name);
    return a ? ToAnsi(a.value()) : std::string();
}

int Element::AttributeCount() const {
    int count = 0;
    for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute()) ++count;
    return count;
}

Document::Document() : cursor_(std::make_unique<Element::Cursor>()) {}
// Defined here because destroying the cursor needs the full type, which only this file has.
Document::~Document() = default;

// Both loads end here. The cursor is emptied because it may refer to nodes of the earlier tree; on
// success error is left as it was.
bool Document::Finish(const pugi::xml_parse_result& result, std::string* error) {
    *cursor_ = Element::Cursor();
    if (result) return true;
    if (error) *error = std::string(result.description()) + " at offset " + std::to_string(result.offset);
    // pugixml keeps what it parsed before the fault, so the partial tree is dropped and IsLoaded()
    // gives false.
    doc_.reset();
    return false;
}

bool Document::Load(const std::filesystem::path& path, std::string* error) {
    Clear();
    std::string head(512, '\0');
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            if (error) *error = "cannot open " + path.string();
            return false;
        }
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        // A file shorter than 512 bytes must not leave zero bytes at the end of head.
        head.resize(static_cast<std::size_t>(in.gcount()));
    }
    return Finish(doc_.load_file(path.c_str(), kParseOptions, DetectEncoding(head)), error);
}

bool Document::LoadBytes(std::string_view bytes, std::string* error) {
    Clear();
    // load_buffer works on its own copy, so bytes need not outlive the call.
    return Finish(
        doc_.load_buffer(bytes.data(), bytes.size(), kParseOptions, DetectEncoding(bytes.substr(0, 512))),
        error);
}

void Document::Clear() {
    doc_.reset();
    *cursor_ = Element::Cursor();
}

bool Document::IsLoaded() const {
    // A tree without a document element counts as not loaded, as after Clear or a failed load.
    return bool(doc_.document_element());
}

Element Document::DocumentElement() const {
    return Element(doc_.document_element(), cursor_.get());
}

}  // namespace morvane::xmldoc
