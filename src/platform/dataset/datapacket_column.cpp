#include "platform/dataset/datapacket_column.h"

#include <array>
#include <charconv>
#include <cstring>
#include <fstream>
#include <unordered_set>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/dataset/dataset_error.h"

namespace morvane::dataset {
namespace {

inline bool IsSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Walks the tags of a datapacket: only what finding one attribute needs, since
// values hold neither their quote nor '<'.
class Scanner {
public:
    explicit Scanner(std::string_view bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    // Moves just past the next "<name" followed by a blank, '/' or '>'; false
    // at the end.
    bool NextTag(std::string_view name) {
        for (;;) {
            const void* lt = std::memchr(p_, '<', static_cast<std::size_t>(end_ - p_));
            if (!lt) {
                p_ = end_;
                return false;
            }
            p_ = static_cast<const char*>(lt) + 1;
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
        if (p_ == end_) Fail("unterminated element");
        if (*p_ == '/' || *p_ == '>') return false;
        const char* start = p_;
        while (p_ < end_ && !IsSpace(*p_) && *p_ != '=' && *p_ != '/' && *p_ != '>') ++p_;
        name = std::string_view(start, static_cast<std::size_t>(p_ - start));
        while (p_ < end_ && IsSpace(*p_)) ++p_;
        if (p_ == end_ || *p_ != '=' || name.empty()) Fail("expected an attribute");
        ++p_;
        while (p_ < end_ && IsSpace(*p_)) ++p_;
        if (p_ == end_ || (*p_ != '"' && *p_ != '\'')) Fail("expected a quoted value");
        const char quote = *p_++;
        const void* close = std::memchr(p_, quote, static_cast<std::size_t>(end_ - p_));
        if (!close) Fail("unterminated value");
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
        p_ = close == std::string_view::npos ? end_ : p_ + close + 3;
    }
    [[noreturn]] static void Fail(const char* what) {
        throw DatasetError(std::string("Datapacket not readable: ") + what);
    }

    const char* p_;
    const char* end_;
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

}  // namespace

DistinctColumn ReadDistinctColumn(std::string_view bytes, std::string_view fieldName) {
    DistinctColumn column;
    const std::size_t fieldsAt = bytes.find("<FIELDS");
    const std::size_t fieldsEnd = bytes.find("</FIELDS", fieldsAt == std::string_view::npos ? 0 : fieldsAt);
    if (fieldsAt == std::string_view::npos || fieldsEnd == std::string_view::npos)
        throw DatasetError("Datapacket not readable: no field declarations");
    Scanner header(bytes.substr(fieldsAt + 1, fieldsEnd - fieldsAt - 1));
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
    Scanner scan(bytes.substr(fieldsEnd));
    if (!scan.NextTag("ROWDATA")) throw DatasetError("Datapacket not readable: no ROWDATA");
    if (!column.FieldDeclared) return column;

    // Most values repeat: compare raw bytes first and decode each one once.
    std::unordered_set<std::string_view> seen;
    while (scan.NextTag("ROW")) {
        while (scan.NextAttribute(name, value)) {
            if (name != fieldName) continue;
            if (!value.empty() && seen.insert(value).second) column.Values.push_back(Decode(value));
            // The rest of the row cannot hide another row: values hold no '<'.
            break;
        }
    }
    return column;
}

DistinctColumn ReadDistinctColumnFile(const std::filesystem::path& file, std::string_view fieldName) {
#if defined(__unix__) || defined(__APPLE__)
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw DatasetError("Cannot open file " + file.string());
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw DatasetError("Cannot read file " + file.string());
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    if (size == 0) {
        ::close(fd);
        return ReadDistinctColumn({}, fieldName);
    }
    // Mapped: a value is found and the rest of its row skipped, so most bytes are
    // never touched by the scan itself.
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) throw DatasetError("Cannot read file " + file.string());
    struct Unmap {
        void* p;
        std::size_t n;
        ~Unmap() { ::munmap(p, n); }
    } unmap{map, size};
    return ReadDistinctColumn(std::string_view(static_cast<const char*>(map), size), fieldName);
#else
    std::ifstream in(file, std::ios::binary);
    if (!in) throw DatasetError("Cannot open file " + file.string());
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ReadDistinctColumn(bytes, fieldName);
#endif
}

}  // namespace morvane::dataset
