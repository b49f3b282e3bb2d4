#pragma once
// Read access to a saved data file for the exports: the document element, its
// children by index and attributes by name. Values come back as the
// Windows-1252 bytes that were written, line breaks included.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace morvane::xmldoc {

class Document;

// A handle on one element, valid while its document stays loaded. A null
// element (a child index out of range, no document) answers every question
// with nothing.
class Element {
public:
    Element() = default;

    bool IsNull() const { return !node_; }
    explicit operator bool() const { return bool(node_); }
    std::string Name() const;

    // Element children only; text between elements does not count.
    int ChildCount() const;
    // In document order. Walking the indexes in order costs one step each.
    Element Child(int index) const;
    Element FirstChild() const;
    Element NextSibling() const;

    bool HasAttribute(std::string_view name) const;
    // Empty when the attribute is missing. Asking for the attributes of an
    // element in their order in the file costs one step each.
    std::string Attribute(std::string_view name) const;
    int AttributeCount() const;

private:
    friend class Document;
    struct Cursor;
    pugi::xml_attribute FindAttribute(std::string_view name) const;
    Element(pugi::xml_node node, Cursor* cursor) : node_(node), cursor_(cursor) {}
    pugi::xml_node node_;
    Cursor* cursor_ = nullptr;
};

class Document {
public:
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // False when the file cannot be read or is not well-formed XML; error then
    // tells why and where.
    [[nodiscard]] bool Load(const std::filesystem::path& path, std::string* error = nullptr);
    [[nodiscard]] bool LoadBytes(std::string_view bytes, std::string* error = nullptr);
    void Clear();
    bool IsLoaded() const;

    Element DocumentElement() const;

private:
    bool Finish(const pugi::xml_parse_result& result, std::string* error);
    pugi::xml_document doc_;
    std::unique_ptr<Element::Cursor> cursor_;
};

// Turns pugixml's UTF-8 back into single bytes: a character below 256 (which
// is what a reference such as &#128; or &#233; stands for in these files) is
// that byte, any other goes through the Windows-1252 table.
std::string ToAnsi(std::string_view utf8);
void AppendAnsi(std::string_view utf8, std::string& out);

}  // namespace morvane::xmldoc
