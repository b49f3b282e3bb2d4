#pragma once
// A pull reader over an XML document, for the parts of a workbook: sheets of a
// million cells are read in one pass without building a tree, from memory or
// from a source that hands the document out piece by piece, so that a part
// never needs to be held whole. Names are given by their local part and their
// namespace, since writers choose their own prefixes. Entities other than the
// five predefined ones and character references are left as they stand;
// nothing is ever fetched.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::workbook {

// Where a streamed document comes from.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to size bytes into out; 0 at the end or on a failure, which Failure()
    // then names.
    virtual std::size_t ReadSome(char* out, std::size_t size) = 0;
    virtual std::string Failure() const { return {}; }
};

class XmlReader {
public:
    enum class Event { StartElement, EndElement, Text, End, Error };

    explicit XmlReader(std::string_view document);
    // The views this reader gives stay valid until the next call of Next().
    explicit XmlReader(ByteSource& source);

    // An empty element <a/> gives StartElement then EndElement.
    Event Next();

    // Local name of the element just started or ended.
    std::string_view Name() const { return name_; }
    // Namespace of the element just started or ended; empty when its name has
    // no prefix and no default namespace is declared, or its prefix is unbound.
    std::string_view Namespace() const { return namespace_; }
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
    struct Binding {
        std::string prefix;
        std::string uri;
    };
    // A step either gives an event, needs more of a streamed document, or
    // finds the document malformed.
    enum class Step { Done, NeedMore, Bad };
    Event Fail(const char* what);
    Step TryNext(Event& event);
    Step ParseStartTag();
    Step SkipMarkup();
    Step TextUpTo(std::size_t lt, Event& event);
    bool Refill();
    void Bind(std::string_view prefix, std::string_view raw);
    std::string_view Resolve(std::string_view prefix) const;
    void CloseScope();

    ByteSource* source_ = nullptr;
    std::string buffer_;  // the streamed document from what is not read yet
    bool sourceEnded_ = false;
    std::string_view doc_;
    std::size_t pos_ = 0;
    const char* failure_ = "";
    std::string_view name_;
    std::string_view namespace_;
    std::vector<Binding> bindings_;
    std::vector<std::size_t> scopes_;  // bindings_ size before each open element
    std::string_view text_;
    bool textIsRaw_ = false;
    bool pendingEnd_ = false;
    bool closeScope_ = false;  // the element just ended still names its namespace
    int depth_ = 0;
    std::vector<Attr> attrs_;
    std::string error_;
};

// Resolves &lt; &gt; &amp; &quot; &apos; and &#n; &#xh; into UTF-8; line ends
// written as CR LF or CR read as LF.
void AppendUnescaped(std::string_view raw, std::string& out);

}  // namespace morvane::workbook
