#include "platform/dataset/datapacket_column.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <unordered_set>

#include "platform/dataset/block_reader.h"
#include "platform/dataset/dataset_error.h"

namespace morvane::dataset {
namespace {

inline bool IsSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Thrown where a piece runs past the bytes read so far; it is read again once
// more bytes are in.
struct NeedMore {};

// Walks the tags of a datapacket: only what finding one attribute needs, since
// values hold neither their quote nor '<'. Over a window of a file that is not
// final, running out of bytes throws NeedMore, and Mark() tells where the
// piece being read starts.
class Scanner {
public:
    explicit Scanner(std::string_view bytes, bool final = true) {
        Reset(bytes.data(), bytes.data() + bytes.size(), final);
    }
    void Reset(const char* begin, const char* end, bool final) {
        p_ = mark_ = begin;
        end_ = end;
        final_ = final;
    }
    const char* Position() const { return p_; }
    void MoveTo(const char* p) { p_ = p; }
    const char* Mark() const { return mark_; }
    const char* End() const { return end_; }
    bool Final() const { return final_; }

    // Moves just past the next "<name" followed by a blank, '/' or '>'; false
    // at the end.
    bool NextTag(std::string_view name) {
        for (;;) {
            mark_ = p_;
            const void* lt = std::memchr(p_, '<', static_cast<std::size_t>(end_ - p_));
            if (!lt) {
                p_ = mark_ = end_;
                if (final_) return false;
                throw NeedMore{};
            }
            mark_ = static_cast<const char*>(lt);
            p_ = mark_ + 1;
            if (!final_ && static_cast<std::size_t>(end_ - p_) <= std::max<std::size_t>(3, name.size()))
                throw NeedMore{};
            if (At("!--")) {
                SkipComment();
                continue;
            }
            if (static_cast<std::size_t>(end_ - p_) > name.size() &&
                std::memcmp(p_, name.data(), name.size()) == 0) {
                const char after = p_[name.size()];
                if (IsSpace(after) || after == '/' || after == '>') {
                    p_ += name.size();
                    return true;
                }
            }
        }
    }

    // Inside a start tag: the next attribute, or false at the tag's end.
    bool NextAttribute(std::string_view& name, std::string_view& value) {
        while (p_ < end_ && IsSpace(*p_)) ++p_;
        if (p_ == end_) RanOut("unterminated element");
        if (*p_ == '/' || *p_ == '>') return false;
        const char* start = p_;
        while (p_ < end_ && !IsSpace(*p_) && *p_ != '=' && *p_ != '/' && *p_ != '>') ++p_;
        name = std::string_view(start, static_cast<std::size_t>(p_ - start));
        while (p_ < end_ && IsSpace(*p_)) ++p_;
        if (p_ == end_) RanOut("expected an attribute");
        if (*p_ != '=' || name.empty()) Fail("expected an attribute");
        ++p_;
        while (p_ < end_ && IsSpace(*p_)) ++p_;
        if (p_ == end_) RanOut("expected a quoted value");
        if (*p_ != '"' && *p_ != '\'') Fail("expected a quoted value");
        const char quote = *p_++;
        const void* close = std::memchr(p_, quote, static_cast<std::size_t>(end_ - p_));
        if (!close) RanOut("unterminated value");
        value = std::string_view(p_, static_cast<std::size_t>(static_cast<const char*>(close) - p_));
        p_ = static_cast<const char*>(close) + 1;
        return true;
    }

private:
    bool At(std::string_view s) const {
        return static_cast<std::size_t>(end_ - p_) >= s.size() && std::memcmp(p_, s.data(), s.size()) == 0;
    }
    void SkipComment() {
        const std::string_view rest(p_, static_cast<std::size_t>(end_ - p_));
        const std::size_t close = rest.find("-->");
        if (close == std::string_view::npos && !final_) throw NeedMore{};
        p_ = close == std::string_view::npos ? end_ : p_ + close + 3;
    }
    [[noreturn]] void RanOut(const char* what) const {
        if (!final_) throw NeedMore{};
        Fail(what);
    }
    [[noreturn]] static void Fail(const char* what) {
        throw DatasetError(std::string("Datapacket not readable: ") + what);
    }

    const char* p_ = nullptr;
    const char* end_ = nullptr;
    const char* mark_ = nullptr;
    bool final_ = true;
};

bool IsNumberType(std::string_view type) {
    static constexpr std::array<std::string_view, 9> numeric = {"r8",  "i1",  "i2",  "i4",   "i8",
                                                                "ui1", "ui2", "ui4", "fixed"};
    for (std::string_view n : numeric)
        if (type == n) return true;
    return false;
}

// Character references as the data files hold them; an unknown one stays as written.
std::string Decode(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out += raw[i];
            continue;
        }
        const std::size_t semi = raw.find(';', i);
        if (semi == std::string_view::npos || semi - i > 12) {
            out += raw[i];
            continue;
        }
        const std::string_view body = raw.substr(i + 1, semi - i - 1);
        int value = -1;
        if (body == "amp") {
            value = '&';
        } else if (body == "lt") {
            value = '<';
        } else if (body == "gt") {
            value = '>';
        } else if (body == "quot") {
            value = '"';
        } else if (body == "apos") {
            value = '\'';
        } else if (body.size() > 1 && body[0] == '#') {
            const bool hex = body[1] == 'x';
            const std::string_view digits = body.substr(hex ? 2 : 1);
            unsigned v = 0;
            const auto [ptr, ec] =
                std::from_chars(digits.data(), digits.data() + digits.size(), v, hex ? 16 : 10);
            if (!digits.empty() && ec == std::errc() && ptr == digits.data() + digits.size() && v >= 1 &&
                v <= 255)
                value = static_cast<int>(v);
        }
        if (value < 0) {
            out += raw[i];
            continue;
        }
        out += static_cast<char>(value);
        i = semi;
    }
    return out;
}

// Raw values seen so far, looked up by views into the window.
struct ViewHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
};
using SeenValues = std::unordered_set<std::string, ViewHash, std::equal_to<>>;

// The bytes in memory, or a file read in blocks: the same scan over both.
class ColumnReader {
public:
    explicit ColumnReader(std::string_view bytes) : scan_(bytes) {}
    explicit ColumnReader(BlockReader& blocks) : blocks_(&blocks), scan_({}, false) {
        Refill(blocks.Begin());
    }

    DistinctColumn Read(std::string_view fieldName) {
        DistinctColumn column;
        Scanner header(Declarations());
        std::string_view name, value;
        while (header.NextTag("FIELD")) {
            std::string_view attrname, type;
            while (header.NextAttribute(name, value)) {
                if (name == "attrname") attrname = value;
                if (name == "fieldtype") type = value;
            }
            if (attrname == fieldName) {
                column.FieldDeclared = true;
                column.Kind = IsNumberType(type) ? FieldKind::Number : FieldKind::Text;
            }
        }
        Piece([&] {
            if (!scan_.NextTag("ROWDATA")) throw DatasetError("Datapacket not readable: no ROWDATA");
        });
        if (!column.FieldDeclared) return column;

        // Most values repeat: compare raw bytes first and decode each one once.
        SeenValues seen;
        for (bool more = true; more;) {
            Piece([&] {
                if (!scan_.NextTag("ROW")) {
                    more = false;
                    return;
                }
                while (scan_.NextAttribute(name, value)) {
                    if (name != fieldName) continue;
                    if (!value.empty() && seen.find(value) == seen.end()) {
                        seen.emplace(value);
                        column.Values.push_back(Decode(value));
                    }
                    // The rest of the row cannot hide another row: values hold no '<'.
                    break;
                }
            });
        }
        if (blocks_) blocks_->CheckWhole();
        return column;
    }

private:
    // Runs a piece of the scan again over a window that reaches further, as
    // long as it runs out of bytes.
    template <typename Step>
    void Piece(Step step) {
        for (;;) {
            try {
                step();
                return;
            } catch (const NeedMore&) {
                if (static_cast<std::size_t>(scan_.End() - scan_.Mark()) > kMaxPieceBytes)
                    throw DatasetError("Datapacket not readable: a row longer than a data file holds");
                Refill(scan_.Mark());
            }
        }
    }
    void Refill(const char* keepFrom) {
        blocks_->Refill(keepFrom);
        scan_.Reset(blocks_->Begin(), blocks_->End(), blocks_->Final());
    }

    // What lies between "<FIELDS" and "</FIELDS"; the scan then goes on from there.
    std::string_view Declarations() {
        static constexpr std::string_view kOpen = "<FIELDS", kClose = "</FIELDS";
        const auto noFields = [] { return DatasetError("Datapacket not readable: no field declarations"); };
        const char* at = scan_.Position();
        for (;;) {
            const std::string_view rest(at, static_cast<std::size_t>(scan_.End() - at));
            if (const std::size_t found = rest.find(kOpen); found != std::string_view::npos) {
                at += found;
                break;
            }
            if (scan_.Final()) throw noFields();
            // An opening cut by the block's end is found whole in the next window.
            Refill(scan_.End() - std::min(rest.size(), kOpen.size() - 1));
            at = scan_.Position();
        }
        for (std::size_t searched = 0;;) {
            const std::string_view rest(at, static_cast<std::size_t>(scan_.End() - at));
            if (const std::size_t found = rest.find(kClose, searched); found != std::string_view::npos) {
                scan_.MoveTo(at + found);
                return rest.substr(1, found - 1);
            }
            if (scan_.Final() || rest.size() > kMaxPieceBytes) throw noFields();
            searched = rest.size() - std::min(rest.size(), kClose.size() - 1);
            Refill(at);
            at = scan_.Position();
        }
    }

    BlockReader* blocks_ = nullptr;
    Scanner scan_;
};

}  // namespace

DistinctColumn ReadDistinctColumn(std::string_view bytes, std::string_view fieldName) {
    return ColumnReader(bytes).Read(fieldName);
}

DistinctColumn ReadDistinctColumnFile(const std::filesystem::path& file, std::string_view fieldName) {
    BlockReader blocks(file.string());
    return ColumnReader(blocks).Read(fieldName);
}

}  // namespace morvane::dataset
