#pragma once
// A pull reader over an XML document held in memory, for the parts of a
// workbook: sheets of a million cells are read in one pass without building a
// tree. Names are matched by their local part, since writers choose their own
// namespace prefixes. Entities other than the five predefined ones and
// character references are left as they stand; nothing is ever fetched.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::workbook {

class XmlReader {
public:
    enum class Event { StartElement, EndElement, Text, End, Error };

    explicit XmlReader(std::string_view document);

    // An empty element <a/> gives StartElement then EndElement.
    Event Next();

    // Local name of the element just started or ended.
    std::string_view Name() const { return name_; }
    // Depth of the current element, 1 for the document element.
    int Depth() const { return depth_; }

    // Attribute of the element just started, by local name; entities resolved.
    bool Attribute(std::string_view localName, std::string& value) const;
    std::string Attribute(std::string_view localName) const;
    // As Attribute, but the attribute must carry a namespace prefix (r:id, ns:id
    // rather than id).
    bool PrefixedAttribute(std::string_view localName, std::string& value) const;

    // Appends the current text (entities resolved, CDATA as it stands).
    void AppendText(std::string& out) const;

    // Skips to the end of the element just started; its EndElement is consumed.
    // False when the document ends or fails first.
    bool SkipElement();

    // Why Next() gave Error.
    const std::string& ErrorText() const { return error_; }

private:
    struct Attr {
        std::string_view prefix;
        std::string_view local;
        std::string_view raw;
    };
    Event Fail(const char* what);
    bool ParseStartTag();
    bool SkipMarkup();

    std::string_view doc_;
    std::size_t pos_ = 0;
    std::string_view name_;
    std::string_view text_;
    bool textIsRaw_ = false;
    bool pendingEnd_ = false;
    int depth_ = 0;
    std::vector<Attr> attrs_;
    std::string error_;
};

// Resolves &lt; &gt; &amp; &quot; &apos; and &#n; &#xh; into UTF-8; line ends
// written as CR LF or CR read as LF.
void AppendUnescaped(std::string_view raw, std::string& out);

}  // namespace morvane::workbook
