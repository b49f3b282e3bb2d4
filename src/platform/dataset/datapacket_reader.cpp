#include "platform/dataset/datapacket_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/text_codec.h"
#include "base/xml_reference.h"
#include "platform/dataset/block_reader.h"
#include "platform/dataset/dataset_error.h"
#include "platform/dataset/number_text.h"

namespace morvane::dataset {
namespace {

// A start tag of this format has a handful of attributes.
constexpr std::size_t kMaxAttributes = 64;
constexpr int kMaxDepth = 32;
constexpr int kFieldNames = 23;  // F01..F23

// Bytes that end a plain run inside an attribute value.
constexpr std::array<bool, 256> MakeSpecial() {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = c != '\t' && c != '\n' && c != '\r';
    for (int c = 0x80; c < 0x100; ++c) t[c] = true;
    t['&'] = t['<'] = true;
    return t;
}
constexpr std::array<bool, 256> kSpecial = MakeSpecial();

inline bool IsSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

constexpr std::array<bool, 256> MakeNameEnd() {
    std::array<bool, 256> t{};
    for (unsigned char c : std::string_view(" \n\r\t=/><\"'?")) t[c] = true;
    return t;
}
constexpr std::array<bool, 256> kNameEnd = MakeNameEnd();

inline bool SameBytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// 1..23 for "F01".."F23", 0 for any other name.
int FieldNumber(std::string_view name) {
    if (name.size() != 3 || name[0] != 'F' || name[1] < '0' || name[1] > '2' || name[2] < '0' ||
        name[2] > '9')
        return 0;
    int n = (name[1] - '0') * 10 + (name[2] - '0');
    return n >= 1 && n <= kFieldNames ? n : 0;
}

bool IsNumberType(std::string_view type) {
    static constexpr std::array<std::string_view, 9> numeric = {"r8",  "i1",  "i2",  "i4",   "i8",
                                                                "ui1", "ui2", "ui4", "fixed"};
    return std::find(numeric.begin(), numeric.end(), type) != numeric.end();
}

// Thrown where a piece of the file runs past the bytes read so far; the piece
// is read again once more bytes are in.
struct NeedMore {};

struct Attribute {
    std::string name;
    std::string value;
};

struct StartTag {
    std::string name;
    std::vector<Attribute> attributes;
    bool empty = false;

    const std::string* Find(std::string_view n) const {
        for (const auto& a : attributes)
            if (a.name == n) return &a.value;
        return nullptr;
    }
};

// What a reading takes beyond what our writers and the record engine write.
enum class Reading : std::uint8_t {
    Load,  // nothing: the loader
    AnyCharacters,
    AnyKeptAsWritten,
};

Reading ReadingOf(DatapacketRows::References references) {
    return references == DatapacketRows::References::Characters ? Reading::AnyCharacters
                                                                : Reading::AnyKeptAsWritten;
}

// The grammar of the datapacket over a window of its bytes: the tokens, the
// header up to the rows, the items of ROWDATA, the end of the packet. The
// loader and the rows reader read rows each their own way.
class PacketReader {
protected:
    PacketReader(std::string_view bytes, Reading reading)
        : begin_(bytes.data()),
          p_(bytes.data()),
          end_(bytes.data() + bytes.size()),
          reading_(reading),
          lenient_(reading != Reading::Load) {}

    PacketReader(BlockReader& blocks, Reading reading)
        : blocks_(&blocks), reading_(reading), lenient_(reading != Reading::Load) {
        begin_ = p_ = end_ = mark_ = blocks.Begin();
        final_ = false;
        Refill();
    }

    // ---- the window over the file ----

    // Runs a piece of the grammar that starts at p_; when it runs past the bytes
    // read so far, undo puts back what it had changed and the piece runs again
    // over a window that reaches further.
    template <typename Step, typename Undo>
    void Piece(Step step, Undo undo) {
        for (;;) {
            mark_ = p_;
            try {
                step();
                return;
            } catch (const NeedMore&) {
                undo();
                Refill();
            }
        }
    }
    template <typename Step>
    void Piece(Step step) {
        Piece(step, [] {});
    }

    // Keeps the bytes from mark_ on, moves them to the front and reads more
    // after them; p_ is back at the mark.
    void Refill() {
        blocks_->Refill(mark_);
        begin_ = p_ = mark_ = blocks_->Begin();
        end_ = blocks_->End();
        final_ = blocks_->Final();
        base_ = blocks_->Offset();
    }

    // The reason, and where: the record being read, or the byte. Within a piece
    // that may only have run out of bytes, the piece is read again first.
    [[noreturn]] void Fail(const std::string& what) const {
        if (!final_ && static_cast<std::size_t>(end_ - mark_) < kMaxPieceBytes) throw NeedMore{};
        FailNow(what);
    }
    [[noreturn]] void FailNow(const std::string& what) const {
        std::string where = "byte " + std::to_string(Position());
        if (record_ > 0) where = "record " + std::to_string(record_) + ", " + where;
        throw DatasetError(where + ": " + what);
    }

    std::uint64_t Position() const { return base_ + static_cast<std::uint64_t>(p_ - begin_); }

    // ---- tokens ----

    bool At(std::string_view s) const {
        return static_cast<std::size_t>(end_ - p_) >= s.size() && std::string_view(p_, s.size()) == s;
    }
    void Expect(std::string_view s) {
        if (!At(s)) Fail("expected \"" + std::string(s) + "\"");
        p_ += s.size();
    }
    bool SkipSpace() {
        const char* start = p_;
        while (p_ < end_ && IsSpace(*p_)) ++p_;
        return p_ != start;
    }
    // Blanks, comments and processing instructions.
    void SkipMisc() {
        for (;;) {
            SkipSpace();
            if (At("<!--")) {
                SkipPast("-->", 4);
            } else if (At("<?")) {
                if (At("<?xml") &&
                    (static_cast<std::size_t>(end_ - p_) < 6 || kNameEnd[static_cast<unsigned char>(p_[5])]))
                    Fail("a second XML declaration");
                SkipPast("?>", 2);
            } else {
                return;
            }
        }
    }
    // Between the elements of the header: what SkipMisc skips, and for the
    // lenient readings text, which other writers may leave there.
    void SkipBetweenElements() {
        for (SkipMisc(); lenient_ && p_ < end_ && *p_ != '<'; SkipMisc())
            while (p_ < end_ && *p_ != '<') ++p_;
    }
    void SkipPast(std::string_view terminator, std::size_t from) {
        std::string_view rest(p_ + from, static_cast<std::size_t>(end_ - p_) - from);
        std::size_t at = rest.find(terminator);
        if (at == std::string_view::npos) Fail("unterminated comment or processing instruction");
        if (!lenient_)
            for (char c : rest.substr(0, at))
                if (static_cast<unsigned char>(c) >= 0x80) Fail("byte above 127");
        p_ += from + at + terminator.size();
    }

    std::string_view ReadName() {
        const char* start = p_;
        while (p_ < end_ && !kNameEnd[static_cast<unsigned char>(*p_)]) ++p_;
        if (p_ == start) Fail("expected a name");
        return {start, static_cast<std::size_t>(p_ - start)};
    }

    // After a name: '=' and the raw bytes between the quotes; p_ moves past them.
    std::pair<const char*, const char*> ReadQuoted() {
        SkipSpace();
        Expect("=");
        SkipSpace();
        if (p_ == end_ || (*p_ != '"' && *p_ != '\'')) Fail("expected a quoted value");
        char quote = *p_++;
        const void* q = std::memchr(p_, quote, static_cast<std::size_t>(end_ - p_));
        if (!q) Fail("unterminated value");
        const char* b = p_;
        p_ = static_cast<const char*>(q) + 1;
        return {b, static_cast<const char*>(q)};
    }

    StartTag ReadStartTag() {
        if (p_ == end_ || *p_ != '<') Fail("expected an element");
        ++p_;
        StartTag tag;
        tag.name = ReadName();
        for (;;) {
            bool blank = SkipSpace();
            if (p_ == end_) Fail("unterminated element " + tag.name);
            if (*p_ == '>') {
                ++p_;
                return tag;
            }
            if (*p_ == '/') {
                Expect("/>");
                tag.empty = true;
                return tag;
            }
            if (!blank) Fail("expected a blank before an attribute");
            if (tag.attributes.size() == kMaxAttributes) Fail("too many attributes on " + tag.name);
            Attribute a;
            a.name = ReadName();
            // The count is bounded, so this look stays short.
            if (tag.Find(a.name)) Fail("attribute " + a.name + " given twice");
            auto [b, e] = ReadQuoted();
            if (lenient_) {
                DecodeAny(b, e, a.value);
            } else {
                a.value.resize(static_cast<std::size_t>(e - b));
                a.value.resize(static_cast<std::size_t>(DecodeInto(b, e, a.value.data()) - a.value.data()));
            }
            tag.attributes.push_back(std::move(a));
        }
    }

    void ReadEndTag(std::string_view name) {
        Expect("</");
        if (ReadName() != name) Fail("end tag does not match " + std::string(name));
        SkipSpace();
        Expect(">");
    }

    // ---- the packet ----

    // "<?xml version="1.0" [encoding="..."] [standalone="yes|no"]?>", at byte 0.
    void ReadDeclaration() {
        if (!At("<?xml version="))
            Fail("the file does not start with the XML declaration \"<?xml version=\"");
        p_ += 5;
        bool first = true, haveEncoding = false, haveStandalone = false;
        for (;;) {
            bool blank = SkipSpace();
            if (At("?>")) {
                p_ += 2;
                return;
            }
            if (!blank || p_ == end_) Fail("damaged XML declaration");
            std::string_view name = ReadName();
            auto [b, e] = ReadQuoted();
            std::string_view value(b, static_cast<std::size_t>(e - b));
            auto all = [&](auto ok) { return !value.empty() && std::all_of(value.begin(), value.end(), ok); };
            if (first && name == "version") {
                if (value.size() < 3 || value.substr(0, 2) != "1." ||
                    !std::all_of(value.begin() + 2, value.end(), [](char c) { return c >= '0' && c <= '9'; }))
                    Fail("XML version " + std::string(value) + " is not 1.x");
            } else if (!first && name == "encoding" && !haveEncoding && !haveStandalone) {
                haveEncoding = true;
                if (!all([](char c) {
                        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                               c == '.' || c == '_' || c == '-';
                    }))
                    Fail("damaged encoding in the XML declaration");
            } else if (!first && name == "standalone" && !haveStandalone) {
                haveStandalone = true;
                if (value != "yes" && value != "no") Fail("damaged standalone in the XML declaration");
            } else {
                Fail("damaged XML declaration");
            }
            first = false;
        }
    }

    // Another writer's start: a byte-order mark, a declaration or neither.
    // Only whether the file says it is UTF-8 is kept of them.
    void ReadAnyDeclaration() {
        if (!final_ && static_cast<std::size_t>(end_ - p_) < 6) Fail("damaged XML declaration");
        if (At("\xEF\xBB\xBF")) {
            p_ += 3;
            utf8_ = true;
        }
        if (!At("<?xml")) return;
        const char* start = p_;
        SkipPast("?>", 2);
        std::string prolog(start, p_);
        for (char& c : prolog) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::size_t at = prolog.find("encoding");
        if (at != std::string::npos && prolog.find("utf-8", at) != std::string::npos) utf8_ = true;
    }

    // From byte 0 up to and including the start tag of ROWDATA.
    void ReadHead() {
        fields_.clear();
        record_ = 0;
        utf8_ = false;
        if (lenient_)
            ReadAnyDeclaration();
        else
            ReadDeclaration();
        SkipMisc();
        StartTag packet = ReadStartTag();
        if (packet.name != "DATAPACKET") Fail("the document element is not DATAPACKET");
        if (packet.empty) Fail("DATAPACKET is empty");
        bool haveFields = false;
        for (;;) {
            SkipBetweenElements();
            if (At("</")) Fail(haveFields || lenient_ ? "no ROWDATA" : "no METADATA");
            StartTag child = ReadStartTag();
            if (child.name == "METADATA" && !haveFields) {
                if (!child.empty) ReadMetadata();
                if (fields_.empty() && !lenient_) Fail("no field declarations");
                haveFields = true;
            } else if (child.name == "ROWDATA" && (haveFields || lenient_)) {
                rowsEmpty_ = child.empty;
                return;
            } else if (lenient_) {
                // Other writers' elements say nothing of the rows.
                if (!child.empty) SkipContent(child.name, 1);
            } else {
                Fail("unexpected element " + child.name + " in DATAPACKET");
            }
        }
    }

    // After ROWDATA: the end of the packet.
    void ReadTail() {
        record_ = 0;
        SkipMisc();
        ReadEndTag("DATAPACKET");
    }

    // Then nothing but blanks up to the end of the file.
    void ReadEnd() {
        for (;;) {
            SkipSpace();
            if (p_ != end_) FailNow("content after the end of DATAPACKET");
            if (final_) break;
            mark_ = p_;
            Refill();
        }
        if (blocks_) blocks_->CheckWhole();
    }

    // Element content that is not ours to read (PARAMS and the like).
    void SkipContent(std::string_view name, int depth) {
        if (depth > kMaxDepth) Fail("elements nested too deep");
        for (;;) {
            SkipMisc();
            if (p_ == end_) Fail("unterminated element " + std::string(name));
            if (At("</")) return ReadEndTag(name);
            if (*p_ == '<') {
                if (At("<!")) Fail("unsupported markup");
                StartTag child = ReadStartTag();
                if (!child.empty) SkipContent(child.name, depth + 1);
                continue;
            }
            while (p_ < end_ && *p_ != '<') {
                unsigned char c = static_cast<unsigned char>(*p_);
                if (lenient_) {
                    ++p_;
                } else if (c == '&') {
                    const char* e = p_;
                    while (e < end_ && *e != '<') ++e;
                    DecodeReference(e);
                } else {
                    if (kSpecial[c]) Fail(c >= 0x80 ? "byte above 127" : "control byte in text");
                    ++p_;
                }
            }
        }
    }

    void ReadMetadata() {
        bool haveFields = false;
        for (;;) {
            SkipBetweenElements();
            if (At("</")) return ReadEndTag("METADATA");
            StartTag child = ReadStartTag();
            if (child.name == "FIELDS" && !haveFields) {
                haveFields = true;
                if (!child.empty) ReadFields();
                if (fields_.empty() && !lenient_) Fail("no field declarations");
            } else if (child.name == "FIELDS" && !lenient_) {
                Fail("FIELDS given twice");
            } else if (!child.empty) {
                SkipContent(child.name, 1);
            }
        }
    }

    void ReadFields() {
        std::array<bool, kFieldNames + 1> declared{};
        for (;;) {
            SkipBetweenElements();
            if (At("</")) return ReadEndTag("FIELDS");
            StartTag tag = ReadStartTag();
            if (tag.name != "FIELD" && !lenient_) Fail("unexpected element " + tag.name + " in FIELDS");
            if (!tag.empty) SkipContent(tag.name, 1);
            if (lenient_) {
                if (tag.name == "FIELD") DeclareAny(tag, declared);
                continue;
            }
            FieldDef def = Declaration(tag);
            const int number = FieldNumber(def.name);
            if (declared[static_cast<std::size_t>(number)]) Fail("field " + def.name + " declared twice");
            declared[static_cast<std::size_t>(number)] = true;
            fields_.push_back(std::move(def));
        }
    }

    FieldDef Declaration(const StartTag& tag) {
        FieldDef def;
        const std::string* name = tag.Find("attrname");
        const std::string* type = tag.Find("fieldtype");
        if (!name || name->empty()) Fail("FIELD without attrname");
        // Rows are matched on the raw name and saved under it: only names that
        // survive both are ours.
        if (!FieldNumber(*name)) Fail("field name \"" + *name + "\" is not one of F01 to F23");
        if (!type) Fail("FIELD " + *name + " without fieldtype");
        def.name = *name;
        const std::string* width = tag.Find("WIDTH");
        const std::string* subtype = tag.Find("SUBTYPE");
        if (IsNumberType(*type)) {
            def.kind = FieldKind::Number;
            return def;
        }
        def.kind = FieldKind::Text;
        if (*type == "string") {
            if (!width) Fail("text field " + def.name + " without WIDTH");
        } else if (*type == "bin.hex" && subtype && *subtype == "Text") {
            if (!width) {
                def.width = static_cast<int>(kMaxFieldBytes);
                return def;
            }
        } else {
            Fail("field " + def.name + " has a type this program does not hold: " + *type);
        }
        unsigned w = 0;
        auto [ptr, ec] = std::from_chars(width->data(), width->data() + width->size(), w);
        if (ec != std::errc() || ptr != width->data() + width->size() || w > kMaxFieldBytes)
            Fail("bad WIDTH for field " + def.name);
        def.width = static_cast<int>(w);
        return def;
    }

    // Another writer's declaration: a field of ours, declared first here, is
    // taken with its kind; anything else is left aside.
    void DeclareAny(const StartTag& tag, std::array<bool, kFieldNames + 1>& declared) {
        const std::string* name = tag.Find("attrname");
        const int number = name ? FieldNumber(*name) : 0;
        if (!number || declared[static_cast<std::size_t>(number)]) return;
        declared[static_cast<std::size_t>(number)] = true;
        FieldDef def;
        def.name = *name;
        const std::string* type = tag.Find("fieldtype");
        def.kind = type && IsNumberType(*type) ? FieldKind::Number : FieldKind::Text;
        def.width = def.kind == FieldKind::Text ? static_cast<int>(kMaxFieldBytes) : 0;
        fields_.push_back(std::move(def));
    }

    enum class Item : std::uint8_t { Row, Comment, End };

    // One ROW (read by readRow, just after "<ROW"), a comment, or the end tag
    // of ROWDATA. number is the record's, from 1, for the messages.
    template <typename Row>
    Item ReadRowDataItem(std::int64_t number, Row readRow) {
        SkipSpace();
        if (At("<ROW") && p_ + 4 < end_ && (IsSpace(p_[4]) || p_[4] == '/' || p_[4] == '>')) {
            p_ += 4;
            record_ = number;
            readRow();
            return Item::Row;
        }
        record_ = 0;
        if (At("</")) {
            ReadEndTag("ROWDATA");
            return Item::End;
        }
        if (At("<!--")) {
            SkipPast("-->", 4);
            return Item::Comment;
        }
        Fail(p_ == end_ ? "file ends inside ROWDATA" : "unexpected content in ROWDATA");
    }

    // ---- values ----

    // At '&' (p_), before limit: the byte the reference stands for; p_ moves past it.
    char DecodeReference(const char* limit) {
        const XmlReference r = ReadXmlReference({p_, static_cast<std::size_t>(limit - p_)});
        switch (r.kind) {
            case XmlReference::Kind::Character:
                if (r.codePoint >= 1 && r.codePoint <= 255) {
                    p_ += r.size;
                    return static_cast<char>(r.codePoint);
                }
                [[fallthrough]];
            case XmlReference::Kind::BadNumber:
                Fail("character reference out of range or malformed: &" + std::string(r.name) + ";");
            case XmlReference::Kind::UnknownEntity:
                Fail("unknown entity &" + std::string(r.name) + ";");
            case XmlReference::Kind::Unterminated:
                break;
        }
        Fail("bad character reference");
    }

    // Decodes the raw value [b, e) into out and returns the end of what was written.
    // Never writes more bytes than it reads.
    char* DecodeInto(const char* b, const char* e, char* out) {
        const char* saved = p_;
        p_ = b;
        while (p_ < e) {
            const char* run = p_;
#if defined(__SSE2__)
            // Sixteen bytes at a time; reading past e stays inside the window.
            while (end_ - p_ >= 16) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
                __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')),
                                                        _mm_cmpeq_epi8(v, _mm_set1_epi8('<'))),
                                           _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)));  // also bytes >= 0x80
                unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
                if (mask == 0) {
                    p_ += 16;
                    if (p_ >= e) break;
                    continue;
                }
                p_ += __builtin_ctz(mask);
                break;
            }
            if (p_ > e) p_ = e;
#endif
            while (p_ < e && !kSpecial[static_cast<unsigned char>(*p_)]) ++p_;
            std::size_t n = static_cast<std::size_t>(p_ - run);
            std::memcpy(out, run, n);
            out += n;
            if (p_ == e) break;
            unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '&') {
                *out++ = DecodeReference(e);
            } else if (c == '<') {
                Fail("'<' inside a value");
            } else if (c >= 0x80) {
                Fail("byte above 127 inside a value (such bytes must be written as references)");
            } else {
                Fail("control byte inside a value");
            }
        }
        p_ = saved;
        return out;
    }

    // A value as any writer may put it, [b, e), appended decoded to out: raw
    // bytes above 127 are Windows-1252, or UTF-8 in a file that says so;
    // control bytes stand for themselves.
    void DecodeAny(const char* b, const char* e, std::string& out) {
        const char* p = b;
        while (p < e) {
            const char* run = p;
            while (p < e && *p != '&' && *p != '<' && !(utf8_ && static_cast<unsigned char>(*p) >= 0x80)) ++p;
            out.append(run, p);
            if (p == e) return;
            if (*p == '<') {
                p_ = p;
                FailNow("'<' inside a value");
            }
            if (*p != '&') {
                const char* q = p;
                while (q < e && static_cast<unsigned char>(*q) >= 0x80) ++q;
                AppendUtf8AsBytes({p, static_cast<std::size_t>(q - p)}, out);
                p = q;
                continue;
            }
            const XmlReference r = ReadXmlReference({p, static_cast<std::size_t>(e - p)});
            const bool character = r.kind == XmlReference::Kind::Character && r.codePoint >= 1;
            if (character && r.codePoint <= 255) {
                out += static_cast<char>(r.codePoint);
                p += r.size;
            } else if (reading_ == Reading::AnyKeptAsWritten) {
                out += '&';
                ++p;
            } else if (character && r.codePoint <= 0x10FFFF) {
                out += AnsiFromCodePoint(r.codePoint);
                p += r.size;
            } else {
                p_ = p;
                FailNow("bad character reference");
            }
        }
    }

    BlockReader* blocks_ = nullptr;
    const char* begin_ = nullptr;  // first byte of the window
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    const char* mark_ = nullptr;  // start of the piece being read
    std::uint64_t base_ = 0;      // offset in the file of begin_
    bool final_ = true;           // end_ is the end of the file
    std::int64_t record_ = 0;     // 1-based number of the ROW being read, 0 outside one
    bool rowsEmpty_ = false;
    const Reading reading_;
    const bool lenient_;  // takes what other writers put (every reading but the loader's)
    bool utf8_ = false;   // the file says it is UTF-8 (heeded by the lenient readings)
    std::vector<FieldDef> fields_;
};

// Builds the records of the packet straight into the store.
class Loader : PacketReader {
public:
    Loader(std::string_view bytes, RecordStore& store) : PacketReader(bytes, Reading::Load), store_(store) {}
    Loader(BlockReader& blocks, RecordStore& store) : PacketReader(blocks, Reading::Load), store_(store) {}

    void Run(LoadReport* report) {
        Piece([&] { ReadHead(); });
        store_.Reset(std::move(fields_));
        notNumbers_.assign(store_.Fields().size(), 0);
        if (!rowsEmpty_) ReadRows();
        Piece([&] { ReadTail(); });
        ReadEnd();
        if (report) {
            report->notNumbers.clear();
            const auto& fields = store_.Fields();
            for (std::size_t f = 0; f < fields.size(); ++f)
                if (notNumbers_[f] > 0) report->notNumbers.push_back({fields[f].name, notNumbers_[f]});
            report->cutValues = cuts_;
        }
    }

private:
    // Decodes a text value from p_ (just after its opening quote) up to the
    // closing quote, which p_ then passes. Writes at most kMaxFieldBytes + 16
    // bytes at out and returns the end of the value.
    char* DecodeText(char quote, char* out, const FieldDef& def) {
        char* const start = out;
        for (;;) {
#if defined(__SSE2__)
            while (end_ - p_ >= 16) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
                __m128i hit =
                    _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(quote)),
                                              _mm_cmpeq_epi8(v, _mm_set1_epi8('&'))),
                                 _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')),
                                              _mm_cmplt_epi8(v, _mm_set1_epi8(0x20))));  // also bytes >= 0x80
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
                unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
                if (mask == 0) {
                    p_ += 16;
                    out += 16;
                    if (static_cast<std::size_t>(out - start) > kMaxFieldBytes)
                        return CutText(quote, start, def);
                    continue;
                }
                unsigned k = static_cast<unsigned>(__builtin_ctz(mask));
                p_ += k;
                out += k;
                break;
            }
#endif
            if (p_ == end_) Fail("unterminated value");
            char c = *p_;
            if (c == quote) {
                ++p_;
                break;
            }
            unsigned char u = static_cast<unsigned char>(c);
            if (u == '&') {
                *out++ = DecodeReference(end_);
            } else if (!kSpecial[u]) {
                *out++ = c;
                ++p_;
            } else if (u == '<') {
                Fail("'<' inside a value");
            } else if (u >= 0x80) {
                Fail("byte above 127 inside a value (such bytes must be written as references)");
            } else {
                Fail("control byte inside a value");
            }
            if (static_cast<std::size_t>(out - start) > kMaxFieldBytes) return CutText(quote, start, def);
        }
        // The last run before the quote may pass the limit too.
        if (static_cast<std::size_t>(out - start) > kMaxFieldBytes) return Cut(start, def);
        return out;
    }

    // A value longer than a field holds: its first kMaxFieldBytes bytes are
    // kept, the rest is read through to the closing quote, checked as any
    // value, and the cut is told rather than the whole database refused.
    char* CutText(char quote, char* start, const FieldDef& def) {
        for (;;) {
            const char* stop = p_;
            while (stop < end_ && *stop != quote && !kSpecial[static_cast<unsigned char>(*stop)]) ++stop;
            p_ = stop;
            if (p_ == end_) Fail("unterminated value");
            const auto u = static_cast<unsigned char>(*p_);
            if (u == static_cast<unsigned char>(quote)) {
                ++p_;
                break;
            }
            if (u == '&')
                DecodeReference(end_);
            else if (u == '<')
                Fail("'<' inside a value");
            else if (u >= 0x80)
                Fail("byte above 127 inside a value (such bytes must be written as references)");
            else
                Fail("control byte inside a value");
        }
        return Cut(start, def);
    }

    char* Cut(char* start, const FieldDef& def) {
        rowCuts_.push_back({def.name, record_});
        return start + kMaxFieldBytes;
    }

    // ---- rows ----

    void ReadRows() {
        const auto& fields = store_.Fields();
        std::size_t n = fields.size();
        lengths_.assign(n, 0);
        starts_.assign(n, 0);
        numbers_.assign(n, 0.0);
        seen_.assign(n, 0);
        patterns_.clear();
        for (const FieldDef& f : fields) patterns_.push_back(" " + f.name + "=\"");
        Arena& arena = store_.Memory();
        for (Item item = Item::Row; item != Item::End;) {
            char* rec = nullptr;
            Piece(
                [&] {
                    item = ReadRowDataItem(static_cast<std::int64_t>(store_.Slots()) + 1, [&] {
                        if (store_.Slots() == UINT32_MAX) Fail("more records than a database can hold");
                        ReadRow(&rec);
                    });
                },
                [&] {
                    // The record being built is dropped and built again.
                    if (rec) arena.SetTop(rec);
                });
        }
        record_ = 0;
    }

    // After "<ROW": the attributes up to "/>" or "></ROW>".
    void ReadRow(char** recordStart) {
        const RecordLayout& layout = store_.Layout();
        const auto& fields = store_.Fields();
        const int n = layout.FieldCount();
        Arena& arena = store_.Memory();
        std::fill(lengths_.begin(), lengths_.end(), 0);
        arena.Reserve(layout.HeaderSize() + 256);
        char*& rec = *recordStart;
        rec = arena.Top();
        char* out = rec + layout.HeaderSize();
        int expected = 0, last = -1;
        bool inOrder = true;
        ++rowStamp_;
        rowCuts_.clear();
        for (;;) {
            int f = -1;
            char quote = '"';
            // The usual case: one blank, the next field's name, '=' and '"'.
            if (expected < n) {
                const std::string& pattern = patterns_[static_cast<std::size_t>(expected)];
                if (static_cast<std::size_t>(end_ - p_) >= pattern.size() &&
                    std::memcmp(p_, pattern.data(), pattern.size()) == 0) {
                    f = expected;
                    p_ += pattern.size();
                }
            }
            if (f < 0) {
                bool blank = SkipSpace();
                if (p_ == end_) Fail("file ends inside a ROW");
                if (*p_ == '/') {
                    Expect("/>");
                    break;
                }
                if (*p_ == '>') {
                    ++p_;
                    SkipSpace();
                    ReadEndTag("ROW");
                    break;
                }
                if (!blank) Fail("expected a blank before an attribute");
                std::string_view name = ReadName();
                for (int i = 0; f < 0 && i < n; ++i)
                    if (SameBytes(fields[static_cast<std::size_t>(i)].name, name)) f = i;
                if (f < 0) Fail("ROW has an attribute that is not a declared field: " + std::string(name));
                SkipSpace();
                Expect("=");
                SkipSpace();
                if (p_ == end_ || (*p_ != '"' && *p_ != '\'')) Fail("expected a quoted value");
                quote = *p_++;
            }
            if (seen_[static_cast<std::size_t>(f)] == rowStamp_)
                Fail("attribute " + fields[static_cast<std::size_t>(f)].name + " given twice");
            seen_[static_cast<std::size_t>(f)] = rowStamp_;

            const FieldDef& def = fields[static_cast<std::size_t>(f)];
            std::size_t start;
            std::size_t len;
            if (def.kind == FieldKind::Number) {
                const void* q = std::memchr(p_, quote, static_cast<std::size_t>(end_ - p_));
                if (!q) Fail("unterminated value");
                const char* b = p_;
                const char* e = static_cast<const char*>(q);
                p_ = e + 1;
                arena.SetTop(out);
                arena.Reserve(static_cast<std::size_t>(e - b) + kMaxNumberText, &rec);
                out = arena.Top();
                start = static_cast<std::size_t>(out - rec);
                out = DecodeInto(b, e, out);
                len = static_cast<std::size_t>(out - rec) - start;
                if (len) {
                    std::string_view text(rec + start, len);
                    bool isNull = false;
                    auto v = ReadNumberValue(text, &isNull);
                    if (!v && !isNull) ++notNumbers_[static_cast<std::size_t>(f)];
                    numbers_[static_cast<std::size_t>(f)] = v.value_or(0);
                    if (!v) {
                        // Taken as empty: the open says so, and a save stores it empty.
                        len = 0;
                        out = rec + start;
                    } else if (!IsCanonicalNumberText(text)) {
                        len = FormatNumber(*v, rec + start);
                        out = rec + start + len;
                    }
                }
            } else {
                // The decoded value is no longer than its raw bytes: room for
                // those (or for the longest value, when they run past the
                // window) and for the decoder's last 16-byte store.
                const void* q = std::memchr(p_, quote, static_cast<std::size_t>(end_ - p_));
                const std::size_t raw =
                    q ? static_cast<std::size_t>(static_cast<const char*>(q) - p_) : kMaxFieldBytes;
                arena.SetTop(out);
                arena.Reserve(std::min(raw, kMaxFieldBytes) + 32, &rec);
                out = arena.Top();
                start = static_cast<std::size_t>(out - rec);
                out = DecodeText(quote, out, def);
                len = static_cast<std::size_t>(out - rec) - start;
            }
            lengths_[static_cast<std::size_t>(f)] = static_cast<std::uint16_t>(len);
            starts_[static_cast<std::size_t>(f)] = static_cast<std::uint32_t>(start);
            if (f < last) inOrder = false;
            last = f;
            expected = f + 1;
            if (p_ < end_ && !IsSpace(*p_) && *p_ != '/' && *p_ != '>')
                Fail("expected a blank after a value");
        }
        if (!inOrder) {
            // Attributes came in another order than the fields: put the bytes in field order.
            std::size_t header = layout.HeaderSize();
            scratch_.assign(rec + header, out);
            char* w = rec + header;
            for (int f = 0; f < n; ++f) {
                std::size_t len = lengths_[static_cast<std::size_t>(f)];
                if (!len) continue;
                std::memcpy(w, scratch_.data() + (starts_[static_cast<std::size_t>(f)] - header), len);
                w += len;
            }
        }
        if (const std::size_t header = HeaderSizeFor(layout, lengths_.data()); header > layout.HeaderSize()) {
            // Long values have their lengths in the header: the values move up to make room.
            const std::size_t values = static_cast<std::size_t>(out - rec) - layout.HeaderSize();
            const std::size_t grow = header - layout.HeaderSize();
            arena.SetTop(out);
            arena.Reserve(grow, &rec);
            std::memmove(rec + header, rec + layout.HeaderSize(), values);
            out = rec + header + values;
        }
        WriteHeader(layout, rec, lengths_.data(), numbers_.data());
        arena.SetTop(out);
        store_.Add(rec);
        cuts_.insert(cuts_.end(), rowCuts_.begin(), rowCuts_.end());
    }

    RecordStore& store_;
    std::vector<std::int64_t> notNumbers_;
    std::vector<LoadReport::CutValue> cuts_;
    std::vector<LoadReport::CutValue> rowCuts_;  // of the row being read, kept once it is added
    std::vector<std::uint16_t> lengths_;
    std::vector<std::uint32_t> starts_;
    std::vector<double> numbers_;
    std::vector<std::uint64_t> seen_;  // row stamp of the last row that gave the field
    std::uint64_t rowStamp_ = 0;
    std::string scratch_;
    std::vector<std::string> patterns_;  // ` F01="` for each field
};

}  // namespace

// Gives the rows one at a time, their values as views into the window or,
// where they needed decoding, into a buffer of their own.
class DatapacketRows::Reader : PacketReader {
public:
    Reader(std::string_view bytes, References references) : PacketReader(bytes, ReadingOf(references)) {
        Start();
    }
    Reader(BlockReader& blocks, References references) : PacketReader(blocks, ReadingOf(references)) {
        Start();
    }

    const std::vector<FieldDef>& Fields() const { return fields_; }
    const std::array<std::string_view, 23>& Values() const { return values_; }
    std::uint64_t Passed() const { return Position(); }

    bool Next() {
        while (!done_) {
            Item item = Item::End;
            Piece([&] { item = ReadRowDataItem(rows_ + 1, [&] { ReadRow(); }); });
            if (item == Item::Row) {
                ++rows_;
                return true;
            }
            done_ = item == Item::End;
        }
        values_.fill({});
        return false;
    }

private:
    void Start() {
        Piece([&] { ReadHead(); });
        done_ = rowsEmpty_;
    }

    // After "<ROW": the attributes up to "/>" or "></ROW>"; those of F01..F23
    // are the row's values, the others are passed over.
    void ReadRow() {
        values_.fill({});
        std::uint32_t given = 0;  // bit k: F01 + k
        for (;;) {
            const bool blank = SkipSpace();
            if (p_ == end_) Fail("file ends inside a ROW");
            if (*p_ == '/') {
                Expect("/>");
                return;
            }
            if (*p_ == '>') {
                ++p_;
                SkipSpace();
                ReadEndTag("ROW");
                return;
            }
            if (!blank) Fail("expected a blank before an attribute");
            const std::string_view name = ReadName();
            const int number = FieldNumber(name);
            if (number && (given & (1u << (number - 1))))
                FailNow("attribute " + std::string(name) + " given twice");
            given |= number ? 1u << (number - 1) : 0u;
            const auto [b, e] = ReadQuoted();
            const auto size = static_cast<std::size_t>(e - b);
            if (const void* lt = std::memchr(b, '<', size)) {
                p_ = static_cast<const char*>(lt);
                FailNow("'<' inside a value");
            }
            if (!number) continue;
            const auto k = static_cast<std::size_t>(number - 1);
            // Most values need no decoding: a view on the bytes read.
            if (!std::memchr(b, '&', size) &&
                (!utf8_ || std::all_of(b, e, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))) {
                values_[k] = {b, size};
                continue;
            }
            decoded_[k].clear();
            DecodeAny(b, e, decoded_[k]);
            values_[k] = decoded_[k];
        }
    }

    std::array<std::string_view, 23> values_{};
    std::array<std::string, 23> decoded_;
    std::int64_t rows_ = 0;
    bool done_ = false;
};

void ReadDatapacket(std::string_view bytes, RecordStore& store, LoadReport* report) {
    store.Reset({});
    try {
        Loader(bytes, store).Run(report);
        store.Shrink();
    } catch (...) {
        store.Reset({});
        throw;
    }
}

void ReadDatapacketFile(const std::string& path, RecordStore& store, LoadReport* report) {
    store.Reset({});
    try {
        BlockReader blocks(path);
        Loader(blocks, store).Run(report);
        store.Shrink();
    } catch (...) {
        store.Reset({});
        throw;
    }
}

DatapacketRows::DatapacketRows(std::unique_ptr<BlockReader> blocks, std::unique_ptr<Reader> reader,
                               std::uint64_t size)
    : blocks_(std::move(blocks)), reader_(std::move(reader)), size_(size) {}

DatapacketRows DatapacketRows::OfFile(const std::filesystem::path& file, References references) {
    auto blocks = std::make_unique<BlockReader>(file.string());
    auto reader = std::make_unique<Reader>(*blocks, references);
    const std::uint64_t size = blocks->Size();
    return DatapacketRows(std::move(blocks), std::move(reader), size);
}

DatapacketRows DatapacketRows::OfBytes(std::string_view bytes, References references) {
    return DatapacketRows(nullptr, std::make_unique<Reader>(bytes, references), bytes.size());
}

DatapacketRows::DatapacketRows(DatapacketRows&&) noexcept = default;
DatapacketRows& DatapacketRows::operator=(DatapacketRows&&) noexcept = default;
DatapacketRows::~DatapacketRows() = default;

const std::vector<FieldDef>& DatapacketRows::Fields() const {
    return reader_->Fields();
}

bool DatapacketRows::Next() {
    return reader_->Next();
}

const std::array<std::string_view, 23>& DatapacketRows::Values() const {
    return reader_->Values();
}

std::uint64_t DatapacketRows::Position() const {
    return reader_->Passed();
}

std::uint64_t DatapacketRows::Size() const {
    return size_;
}

}  // namespace morvane::dataset
