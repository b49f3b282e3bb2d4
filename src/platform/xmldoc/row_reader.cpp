/*
 * Reads the ROW elements of a file through a sliding buffer, one row for each call of Next. Open
 * has to succeed first: it settles the encoding, notes the declared fields and leaves at_ just
 * after the ROWDATA start tag. The bytes between at_ and end_ are read but not yet passed; Fill
 * moves them to the front and adds more of the file. A row cut off by the end of the buffer is
 * parsed again from its start after a Fill. Values are views into the buffer or into decoded_, so
 * they last only until the next call of Next.
 */
#include "platform/xmldoc/row_reader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <system_error>

#include "base/text_codec.h"
#include "platform/xmldoc/xml_document.h"

namespace morvane::xmldoc {
namespace {

// The starting size of the buffer, 4 MiB; Fill doubles it when a single row or comment does not
// fit.
constexpr std::size_t kBlockBytes = 4 << 20;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The file says it is UTF-8 (a byte-order mark, or encoding="UTF-8" in its
// declaration); otherwise its bytes are Windows-1252.
bool DeclaresUtf8(std::string_view head) {
    if (head.substr(0, 3) == "\xEF\xBB\xBF") return true;
    if (head.substr(0, 5) != "<?xml") return false;
    // When "?>" lies beyond head, find gives npos and min takes the whole of head instead.
    std::string prolog(head.substr(0, std::min(head.find("?>"), head.size())));
    for (char& c : prolog) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto at = prolog.find("encoding");
    // The search starts at "encoding", so a "utf-8" standing earlier does not count.
    return at != std::string::npos && prolog.find("utf-8", at) != std::string::npos;
}

// "F01".."F23" -> 0..22; -1 for any other name.
int FieldIndex(std::string_view name) {
    if (name.size() != 3 || name[0] != 'F' || name[1] < '0' || name[1] > '2' || name[2] < '0' ||
        name[2] > '9')
        return -1;
    // "F10" gives 1 * 10 + 0 = 10, so index 9. F00 and F24 to F29 pass the character tests above
    // and are turned away by the range.
    const int n = (name[1] - '0') * 10 + (name[2] - '0');
    return n >= 1 && n <= 23 ? n - 1 : -1;
}

// Code points below 256 become the byte of the same number. Higher ones are written as UTF-8
// first, since Utf8ToAnsi takes that: 0x20AC becomes E2 82 AC.
void AppendCodePoint(std::uint32_t cp, std::string& out) {
    if (cp < 256) {
        out += static_cast<char>(cp);
        return;
    }
    std::string utf8;
    if (cp < 0x800) {
        utf8 += static_cast<char>(0xC0 | (cp >> 6));
    } else if (cp < 0x10000) {
        utf8 += static_cast<char>(0xE0 | (cp >> 12));
        utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    } else {
        utf8 += static_cast<char>(0xF0 | (cp >> 18));
        utf8 += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    // The last six bits are laid out alike for the two-, three- and four-byte forms, so the
    // branches share this byte.
    utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    out += Utf8ToAnsi(utf8);
}

}  // namespace

// The whole state is reset first, so one reader can open several files in turn. Values and
// positions of an earlier file are gone even when the new one fails to open.
bool RowReader::Open(const std::filesystem::path& path, std::string* error) {
    *this = RowReader();
    const auto fail = [&](const std::string& what) {
        error_ = what;
        if (error) *error = what;
        return false;
    };
    std::error_code ec;
    fileSize_ = std::filesystem::file_size(path, ec);
    file_.open(path, std::ios::binary);
    if (ec || !file_) return fail("cannot open " + path.string());
    buffer_.resize(kBlockBytes);
    // An empty file passes here, since Fill fails only on a read error; it is reported below as
    // having no ROWDATA element.
    if (!Fill(1)) return fail("cannot read " + path.string());
    // Taken while the buffer still starts at the first byte of the file; later fills drop the
    // head.
    utf8_ = DeclaresUtf8(std::string_view(buffer_.data(), std::min<std::size_t>(end_, 512)));
    // The rows begin after the start tag of ROWDATA.
    for (;;) {
        // The window is searched again after each fill. MarkDeclared may then see the kept tail
        // twice, which does no harm because it only sets flags.
        const std::string_view seen(buffer_.data() + at_, end_ - at_);
        const auto tag = seen.find("<ROWDATA");
        MarkDeclared(seen.substr(0, tag));
        const auto close = tag == std::string_view::npos ? tag : seen.find('>', tag);
        if (close != std::string_view::npos) {
            at_ += close + 1;
            noRows_ = seen[close - 1] == '/';  // <ROWDATA/>
            return true;
        }
        // Tested after the search, so that the last block of the file is searched too.
        if (eof_) return fail("no ROWDATA element in " + path.string());
        // Keep the tail that may hold the start of the tag.
        at_ = end_ > at_ + 64 ? end_ - 64 : at_;
        // One byte more than is held forces a read. The sum is worked out before Fill moves the
        // tail and resets at_.
        if (!Fill(end_ - at_ + 1)) return fail("cannot read " + path.string());
    }
}

void RowReader::MarkDeclared(std::string_view head) {
    constexpr std::string_view kName = "attrname=";
    for (auto at = head.find(kName); at != std::string_view::npos; at = head.find(kName, at + 1)) {
        const std::string_view value = head.substr(at + kName.size());
        // Five characters hold a quote, a three-letter name and the same quote. For attrname="F07"
        // value[4] is the closing quote and index 6 is marked; shorter and longer names are passed
        // over.
        if (value.size() < 5 || (value[0] != '"' && value[0] != '\'') || value[4] != value[0]) continue;
        if (const int k = FieldIndex(value.substr(1, 3)); k >= 0)
            declared_[static_cast<std::size_t>(k)] = true;
    }
}

// Makes need bytes available from at_, or as many as the file still has: the end of the file is
// not a failure, so callers look at eof_. Views and pointers into buffer_ are void afterwards.
// With at_ 4194000 and end_ 4194304, the 304 unread bytes move to the front and up to 4194000 more
// are read behind them.
bool RowReader::Fill(std::size_t need) {
    if (at_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + at_, end_ - at_);
        // Position() stays the same, as consumed_ gains what at_ loses.
        consumed_ += at_;
        end_ -= at_;
        at_ = 0;
    }
    while (end_ < need && !eof_) {
        if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
        file_.read(buffer_.data() + end_, static_cast<std::streamsize>(buffer_.size() - end_));
        const auto got = static_cast<std::size_t>(file_.gcount());
        // A short last block sets the stream's fail and end flags as well, so only bad() counts as
        // an error here.
        if (file_.bad()) return false;
        end_ += got;
        if (got == 0 || file_.eof()) eof_ = true;
    }
    return true;
}

RowReader::Step RowReader::Fail(const std::string& what) {
    // The offset is that of at_, where the last finished row or comment ended or where a restarted
    // row begins, not that of the faulty character.
    error_ = what + " at offset " + std::to_string(Position());
    return Step::Failed;
}

// Copies the text between references and resolves each reference in turn; an unknown name or a '&'
// without ';' gives false. For A&amp;B it appends "A", then '&', goes on at index 6 and appends
// "B".
bool RowReader::DecodeValue(std::string_view raw, std::string& out) {
    out.clear();
    std::size_t i = 0;
    while (i < raw.size()) {
        const std::size_t amp = raw.find('&', i);
        const std::string_view plain = raw.substr(i, amp == std::string_view::npos ? raw.npos : amp - i);
        if (utf8_)
            AppendAnsi(plain, out);
        else
            out.append(plain);
        if (amp == std::string_view::npos) break;
        const std::size_t semi = raw.find(';', amp);
        if (semi == std::string_view::npos) return false;
        const std::string_view name = raw.substr(amp + 1, semi - amp - 1);
        if (name == "quot")
            out += '"';
        else if (name == "amp")
            out += '&';
        else if (name == "apos")
            out += '\'';
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name.size() >= 2 && name[0] == '#') {
            const bool hex = name[1] == 'x';
            std::uint32_t cp = 0;
            const std::string_view digits = name.substr(hex ? 2 : 1);
            // Eight digits at most keep cp within 32 bits, in hex as in decimal.
            if (digits.empty() || digits.size() > 8) return false;
            for (char c : digits) {
                const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                              : hex && std::isxdigit(static_cast<unsigned char>(c))
                                  ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                                  : -1;
                if (d < 0) return false;
                // For &#x41; this gives 4, then 4 * 16 + 1 = 65, the letter A.
                cp = cp * (hex ? 16u : 10u) + static_cast<std::uint32_t>(d);
            }
            if (cp == 0 || cp > 0x10FFFF) return false;
            AppendCodePoint(cp, out);
        } else {
            return false;
        }
        i = semi + 1;
    }
    return true;
}

RowReader::Step RowReader::Next() {
    // Fields the next row does not carry must read as empty, and the old views may not outlive the
    // coming Fill.
    values_.fill(std::string_view());
    if (noRows_) return Step::End;
    for (;;) {
        // Taken anew on each round, because Fill moves the bytes and may move the whole buffer.
        const char* const begin = buffer_.data();
        const char* p = begin + at_;
        const char* const end = begin + end_;
        // False once the end of the file was reached earlier. A call that itself meets the end
        // gives true, and the next round parses what is there.
        const auto more = [&]() -> bool {
            if (eof_) return false;
            return Fill(end_ - at_ + 1);
        };
        while (p < end && IsSpace(*p)) ++p;
        // Whatever comes next, "</ROWDATA>" is still to come: 10 bytes at least.
        if (end - p < 10) {
            if (!more()) return Fail("the file ends inside ROWDATA");
            continue;
        }
        if (std::memcmp(p, "</ROWDATA>", 10) == 0) {
            at_ = static_cast<std::size_t>(p + 10 - begin);
            return Step::End;
        }
        if (std::memcmp(p, "<!--", 4) == 0) {
            // Searching from 4 keeps the dashes of the opening "<!--" from counting as part of the
            // close.
            const auto close = std::string_view(p, static_cast<std::size_t>(end - p)).find("-->", 4);
            if (close == std::string_view::npos) {
                if (!more()) return Fail("a comment is not closed");
                continue;
            }
            at_ = static_cast<std::size_t>(p - begin) + close + 3;
            continue;
        }
        // The character after "<ROW" is tested so that a longer name such as ROWS is not taken for
        // a row. The 10 bytes ensured above make p[4] readable.
        if (std::memcmp(p, "<ROW", 4) != 0 || !(IsSpace(p[4]) || p[4] == '/' || p[4] == '>'))
            return Fail("ROWDATA holds something other than ROW elements");

        // The attributes, up to "/>" or ">" then "</ROW>".
        const char* q = p + 4;
        bool complete = false;
        bool needMore = false;
        for (;;) {
            while (q < end && IsSpace(*q)) ++q;
            if (q >= end) {
                needMore = true;
                break;
            }
            if (*q == '/') {
                if (q + 1 >= end) {
                    needMore = true;
                    break;
                }
                if (q[1] != '>') return Fail("a ROW element is not closed");
                q += 2;
                complete = true;
                break;
            }
            if (*q == '>') {
                const char* r = q + 1;
                while (r < end && IsSpace(*r)) ++r;
                // Six bytes are the length of "</ROW>"; with fewer the comparison below could read
                // past the end.
                if (static_cast<std::size_t>(end - r) < 6) {
                    needMore = true;
                    break;
                }
                if (std::memcmp(r, "</ROW", 5) != 0) return Fail("a ROW element holds more than attributes");
                r += 5;
                while (r < end && IsSpace(*r)) ++r;
                if (r >= end) {
                    needMore = true;
                    break;
                }
                if (*r != '>') return Fail("a ROW element is not closed");
                q = r + 1;
                complete = true;
                break;
            }
            const char* nameEnd = q;
            while (nameEnd < end && *nameEnd != '=' && !IsSpace(*nameEnd) && *nameEnd != '>' &&
                   *nameEnd != '/')
                ++nameEnd;
            const char* eq = nameEnd;
            while (eq < end && IsSpace(*eq)) ++eq;
            // The name itself may be cut off here, so nothing is judged before a character after
            // it is seen.
            if (eq >= end) {
                needMore = true;
                break;
            }
            if (*eq != '=' || nameEnd == q) return Fail("an attribute of a ROW element has no value");
            const char* quote = eq + 1;
            while (quote < end && IsSpace(*quote)) ++quote;
            if (quote >= end) {
                needMore = true;
                break;
            }
            if (*quote != '"' && *quote != '\'') return Fail("an attribute value is not quoted");
            // The close must be the same kind of quote, so a value in double quotes may hold
            // apostrophes, '/' and '>'.
            const char* close = static_cast<const char*>(
                std::memchr(quote + 1, *quote, static_cast<std::size_t>(end - quote - 1)));
            if (!close) {
                needMore = true;
                break;
            }
            const std::string_view raw(quote + 1, static_cast<std::size_t>(close - quote - 1));
            if (raw.find('<') != std::string_view::npos) return Fail("an attribute value holds '<'");
            // Attributes other than F01 to F23 are checked for form and then passed over. If a
            // field comes twice in a row, the later value stays.
            const int k = FieldIndex(std::string_view(q, static_cast<std::size_t>(nameEnd - q)));
            if (k >= 0) {
                const auto slot = static_cast<std::size_t>(k);
                // Without references, and with ASCII alone in a UTF-8 file, the raw bytes are
                // already the value, so a view into the buffer saves a copy.
                const bool plain = raw.find('&') == std::string_view::npos &&
                                   (!utf8_ || std::all_of(raw.begin(), raw.end(), [](char c) {
                                       return static_cast<unsigned char>(c) < 0x80;
                                   }));
                if (plain) {
                    values_[slot] = raw;
                } else {
                    if (!DecodeValue(raw, decoded_[slot]))
                        return Fail("an attribute value holds a bad reference");
                    // Each field has its own string, so decoding one does not disturb the view of
                    // another.
                    values_[slot] = decoded_[slot];
                }
            }
            q = close + 1;
        }
        if (complete) {
            // Only at_ moves; the bytes stay in place until the next Fill, which keeps the views
            // in values_ good for the caller.
            at_ = static_cast<std::size_t>(q - begin);
            return Step::Row;
        }
        if (needMore) {
            // Start the row again with more of the file in the buffer.
            at_ = static_cast<std::size_t>(p - begin);
            // The views gathered so far point into the buffer that Fill is about to shift.
            values_.fill(std::string_view());
            if (!more()) return Fail("the file ends inside a ROW element");
        }
    }
}

}  // namespace morvane::xmldoc
