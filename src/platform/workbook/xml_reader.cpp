/*
 * Reads XML one event at a time, from a document held in memory or from a byte source drawn in
 * pieces. Next first settles what the last event left pending, then has TryNext take one token at
 * pos_. When the token is not complete, pos_ stays at its start, Refill adds bytes and the same
 * token is tried again. Names, attributes and text are views into the buffer and hold only until
 * the next call of Next; references and line ends are decoded when a caller asks for the value.
 * After a failure each further call reports the error again.
 */
#include "platform/workbook/xml_reader.h"

#include <cstdint>
#include <cstring>

#include "base/text_codec.h"
#include "base/xml_reference.h"

namespace morvane::workbook {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNameEnd(char c) {
    return IsSpace(c) || c == '>' || c == '/' || c == '=';
}

void AppendUtf8(std::uint32_t cp, std::string& out) {
    // Zero, halves of surrogate pairs and numbers past U+10FFFF are not characters of XML; they
    // come out as U+FFFD so that the output stays valid UTF-8.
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
        // CR LF gives a single LF and so does a lone CR. A pair split between two calls would give
        // two, which TextUpTo avoids by its choice of where to cut.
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
    // Decoded last: a reference to a line feed, such as "&#10;", would otherwise be turned into a
    // space with the written ones.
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
        const XmlReference r = ReadXmlReference(raw.substr(amp), {.upperCaseHex = true});
        switch (r.kind) {
            case XmlReference::Kind::Character:
                AppendUtf8(r.codePoint, out);
                break;
            case XmlReference::Kind::Unterminated:
                // A bare '&': the text goes on after it.
                out += '&';
                ++amp;
                break;
            case XmlReference::Kind::UnknownEntity:
            case XmlReference::Kind::BadNumber:
                // Another program's text is shown as it wrote it.
                out.append(raw.substr(amp, r.size));
                break;
        }
        i = amp + r.size;
    }
}

namespace {

// A streamed document is read in pieces of this size; text longer than a
// piece is given in several Text events.
constexpr std::size_t kPiece = std::size_t{1} << 18;
// No tag, comment or markup declaration of a workbook comes near this.
constexpr std::size_t kMaxMarkup = std::size_t{64} << 20;

}  // namespace

// The document is viewed, not copied, so it must outlive the reader.
XmlReader::XmlReader(std::string_view document) : doc_(document) {
    // A byte order mark is not text.
    if (doc_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
}

XmlReader::XmlReader(ByteSource& source) : source_(&source) {
    // A source may give fewer bytes than asked for, so this goes on until the three bytes of the
    // mark can be compared or the source ends.
    while (buffer_.size() < 3 && Refill() && !sourceEnded_) {
    }
    if (doc_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
}

XmlReader::Event XmlReader::Fail(const char* what) {
    if (error_.empty()) error_ = std::string(what) + " at byte " + std::to_string(pos_);
    // With everything counted as read and error_ set, TryNext can only report the error from now
    // on. The first message is the one that is kept.
    pos_ = doc_.size();
    sourceEnded_ = true;
    return Event::Error;
}

bool XmlReader::Refill() {
    if (!source_ || sourceEnded_) return false;
    // Drops what has been read, which shifts the rest to the front: positions and views taken
    // before this are void, so a token is parsed anew from pos_ after each refill.
    buffer_.erase(0, pos_);
    pos_ = 0;
    if (buffer_.size() > kMaxMarkup) {
        // Stops a token that never ends from drawing the whole source into memory. Next then calls
        // Fail with its own text, but Fail keeps this one.
        error_ = "a tag or a markup declaration longer than 64 MB";
        return false;
    }
    const std::size_t kept = buffer_.size();
    buffer_.resize(kept + kPiece);
    const std::size_t got = source_->ReadSome(buffer_.data() + kept, kPiece);
    buffer_.resize(kept + got);
    doc_ = buffer_;
    // No bytes means either the end or a failure, and only Failure tells which. A plain end still
    // returns true, so that Next tries once more and the text left in the buffer is handed out.
    if (got == 0) {
        sourceEnded_ = true;
        if (std::string why = source_->Failure(); !why.empty()) {
            error_ = why;
            return false;
        }
    }
    return true;
}

void XmlReader::Bind(std::string_view prefix, std::string_view raw) {
    Binding b;
    b.prefix = prefix;
    AppendUnescaped(raw, b.uri);
    bindings_.push_back(std::move(b));
}

// Searched from the newest binding back, so an inner declaration hides an outer one for the same
// prefix. An undeclared prefix gives an empty name, the same as no namespace.
std::string_view XmlReader::Resolve(std::string_view prefix) const {
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
        if (it->prefix == prefix) return it->uri;
    return {};
}

void XmlReader::CloseScope() {
    if (scopes_.empty()) return;
    // scopes_ holds, for each open element, how many bindings there were before it. If an element
    // declares one namespace on top of two, 2 was noted, and closing cuts the list from 3 back to
    // 2.
    bindings_.resize(scopes_.back());
    scopes_.pop_back();
}

XmlReader::Step XmlReader::SkipMarkup() {
    // pos_ is on "<!" or "<?".
    if (doc_.size() - pos_ < 4) return Step::NeedMore;
    if (doc_.compare(pos_, 4, "<!--") == 0) {
        auto end = doc_.find("-->", pos_ + 4);
        if (end == std::string_view::npos) return Step::NeedMore;
        pos_ = end + 3;
        return Step::Done;
    }
    if (doc_[pos_ + 1] == '?') {
        auto end = doc_.find("?>", pos_ + 2);
        if (end == std::string_view::npos) return Step::NeedMore;
        pos_ = end + 2;
        return Step::Done;
    }
    // <!DOCTYPE ...> with an optional internal subset in brackets.
    std::size_t i = pos_ + 2;
    // A '>' inside the brackets does not end the declaration: in <!DOCTYPE a [<!ENTITY b "c">]>
    // the first one is met at bracket 1 and passed, the last one at 0.
    int bracket = 0;
    for (; i < doc_.size(); ++i) {
        char c = doc_[i];
        if (c == '[') {
            ++bracket;
        } else if (c == ']') {
            --bracket;
        } else if (c == '>' && bracket <= 0) {
            pos_ = i + 1;
            return Step::Done;
        }
    }
    return Step::NeedMore;
}

XmlReader::Step XmlReader::ParseStartTag() {
    // pos_ is on '<'.
    std::size_t i = pos_ + 1;
    while (i < doc_.size() && !IsNameEnd(doc_[i])) ++i;
    if (i >= doc_.size()) return Step::NeedMore;
    if (i == pos_ + 1) return Step::Bad;
    std::string_view prefix;
    SplitName(doc_.substr(pos_ + 1, i - pos_ - 1), prefix, name_);
    attrs_.clear();
    bool selfClosing = false;
    for (;;) {
        while (i < doc_.size() && IsSpace(doc_[i])) ++i;
        if (i >= doc_.size()) return Step::NeedMore;
        if (doc_[i] == '>') {
            ++i;
            break;
        }
        if (doc_[i] == '/') {
            if (i + 1 >= doc_.size()) return Step::NeedMore;
            if (doc_[i + 1] != '>') return Step::Bad;
            selfClosing = true;
            i += 2;
            break;
        }
        std::size_t nameStart = i;
        while (i < doc_.size() && !IsNameEnd(doc_[i])) ++i;
        if (i >= doc_.size()) return Step::NeedMore;
        if (i == nameStart) return Step::Bad;
        std::string_view qname = doc_.substr(nameStart, i - nameStart);
        while (i < doc_.size() && IsSpace(doc_[i])) ++i;
        if (i >= doc_.size()) return Step::NeedMore;
        if (doc_[i] != '=') return Step::Bad;
        ++i;
        while (i < doc_.size() && IsSpace(doc_[i])) ++i;
        if (i >= doc_.size()) return Step::NeedMore;
        if (doc_[i] != '"' && doc_[i] != '\'') return Step::Bad;
        char quote = doc_[i++];
        auto end = doc_.find(quote, i);
        if (end == std::string_view::npos) return Step::NeedMore;
        Attr a;
        SplitName(qname, a.prefix, a.local);
        a.raw = doc_.substr(i, end - i);
        attrs_.push_back(a);
        i = end + 1;
    }
    // Moved only now that the whole tag has been seen; each earlier NeedMore leaves pos_ on the
    // '<' for the next try.
    pos_ = i;
    pendingEnd_ = selfClosing;
    // Noted for every element, even one that declares nothing, since CloseScope takes one entry
    // off per end. The declarations are bound before the prefix is resolved, as they hold for the
    // element itself.
    scopes_.push_back(bindings_.size());
    for (const auto& a : attrs_) {
        if (a.prefix == "xmlns") Bind(a.local, a.raw);
        if (a.prefix.empty() && a.local == "xmlns") Bind({}, a.raw);
    }
    namespace_ = Resolve(prefix);
    return Step::Done;
}

XmlReader::Step XmlReader::TextUpTo(std::size_t lt, Event& event) {
    const bool ended = !source_ || sourceEnded_;
    if (lt == std::string_view::npos) {
        // Waits for a full piece before cutting, so text shorter than that comes in a single
        // event.
        if (!ended && doc_.size() - pos_ < kPiece) return Step::NeedMore;
        lt = doc_.size();
        if (!ended) {
            // Cut where no reference and no CR LF is split in two.
            auto amp = doc_.rfind('&', lt - 1);
            // A '&' with no ';' after it may be the first part of a reference; the cut goes before
            // it, so "&am" waits for its "p;".
            if (amp != std::string_view::npos && amp >= pos_ && doc_.find(';', amp) == std::string_view::npos)
                lt = amp;
            if (lt > pos_ && doc_[lt - 1] == '\r') --lt;
            if (lt == pos_) return Step::NeedMore;
        }
    }
    text_ = doc_.substr(pos_, lt - pos_);
    textIsRaw_ = false;
    pos_ = lt;
    if (depth_ == 0) return Step::NeedMore;  // blanks around the document element: go on
    event = Event::Text;
    return Step::Done;
}

XmlReader::Step XmlReader::TryNext(Event& event) {
    for (;;) {
        if (pos_ >= doc_.size()) {
            if (source_ && !sourceEnded_) return Step::NeedMore;
            if (!error_.empty()) {
                event = Event::Error;
                return Step::Done;
            }
            if (depth_ > 0) {
                failure_ = "document ends inside an element";
                return Step::Bad;
            }
            event = Event::End;
            return Step::Done;
        }
        if (doc_[pos_] != '<') {
            const std::size_t before = pos_;
            Step s = TextUpTo(doc_.find('<', pos_), event);
            // Outside the document element TextUpTo passes over the text and still answers
            // NeedMore; a moved pos_ shows that there was progress and no refill is needed yet.
            if (s == Step::NeedMore && pos_ != before) continue;
            return s;
        }
        if (pos_ + 1 >= doc_.size()) {
            failure_ = "document ends inside a tag";
            return source_ && !sourceEnded_ ? Step::NeedMore : Step::Bad;
        }
        char c = doc_[pos_ + 1];
        if (c == '/') {
            auto gt = doc_.find('>', pos_ + 2);
            // Noted before each return of NeedMore, because Next uses it as the message when the
            // source ends in the middle of this token.
            failure_ = "unterminated end tag";
            if (gt == std::string_view::npos) return Step::NeedMore;
            std::string_view qname = doc_.substr(pos_ + 2, gt - pos_ - 2);
            while (!qname.empty() && IsSpace(qname.back())) qname.remove_suffix(1);
            std::string_view prefix;
            SplitName(qname, prefix, name_);
            pos_ = gt + 1;
            failure_ = "end tag without a start tag";
            if (depth_ == 0) return Step::Bad;
            namespace_ = Resolve(prefix);
            --depth_;
            closeScope_ = true;
            event = Event::EndElement;
            return Step::Done;
        }
        // Nine characters are needed to tell a CDATA section from a comment or a declaration.
        if (c == '!' && doc_.size() - pos_ < 9 && source_ && !sourceEnded_) return Step::NeedMore;
        if (c == '!' && doc_.compare(pos_, 9, "<![CDATA[") == 0) {
            auto end = doc_.find("]]>", pos_ + 9);
            failure_ = "unterminated CDATA section";
            if (end == std::string_view::npos) return Step::NeedMore;
            text_ = doc_.substr(pos_ + 9, end - pos_ - 9);
            textIsRaw_ = true;
            pos_ = end + 3;
            if (depth_ == 0) continue;
            event = Event::Text;
            return Step::Done;
        }
        if (c == '!' || c == '?') {
            failure_ = "unterminated markup";
            if (Step s = SkipMarkup(); s != Step::Done) return s;
            continue;
        }
        failure_ = "malformed start tag";
        if (Step s = ParseStartTag(); s != Step::Done) return s;
        ++depth_;
        event = Event::StartElement;
        return Step::Done;
    }
}

XmlReader::Event XmlReader::Next() {
    // The scope of an ended element is closed one call late, so that its namespace still holds
    // while the caller looks at the end event.
    if (closeScope_) {
        closeScope_ = false;
        CloseScope();
    }
    // A self-closed element gives two events: the start came from the last call, the end comes
    // from here, with the name left as it was.
    if (pendingEnd_) {
        pendingEnd_ = false;
        --depth_;
        closeScope_ = true;
        return Event::EndElement;
    }
    for (;;) {
        Event event = Event::End;
        const Step step = TryNext(event);
        if (step == Step::Done) return event;
        if (step == Step::NeedMore) {
            if (source_ && !sourceEnded_ && Refill()) continue;
            if (!source_ || sourceEnded_) {
                if (!error_.empty()) return Fail(error_.c_str());
                // A streamed document that ends in the middle of a token.
                if (pos_ < doc_.size()) return Fail(failure_);
                continue;
            }
        }
        return Fail(failure_);
    }
}

bool XmlReader::Attribute(std::string_view localName, std::string& value) const {
    for (const auto& a : attrs_) {
        // Leaves out namespace declarations: xmlns:r has the local name "r" and would otherwise
        // answer for a cell's r attribute.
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
    // Must be called on a start event, when depth_ counts the element itself. For an element at
    // depth 3 the target is 2: its children end at 3 or deeper, so only its own end matches. The
    // reader is left on that end.
    int target = depth_ - 1;
    for (;;) {
        Event e = Next();
        if (e == Event::End || e == Event::Error) return false;
        if (e == Event::EndElement && depth_ == target) return true;
    }
}

}  // namespace morvane::workbook
