/*
 * Converts text in Windows, DOS and Macintosh code pages to UTF-8 with iconv. CodePageOfCharset
 * turns a font charset number into a code page, and DecodeCodePage appends the converted bytes to
 * the caller's string, using a converter kept for each page and thread. Pages without a converter
 * go through AnsiToUtf8 instead. Bytes that cannot be converted become replacement characters, so
 * decoding goes on to the end of the input.
 */
#include "platform/richtext/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <map>

#include "base/text_codec.h"

namespace morvane::richtext {
namespace {

// The value iconv_open returns on failure. It also stands for code pages that have no name in
// IconvName.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

const char* IconvName(int codePage) {
    switch (codePage) {
        case 437:
            return "IBM437";
        case 850:
            return "IBM850";
        case 874:
            return "CP874";
        case 932:
            return "CP932";
        case 936:
            return "CP936";
        case 949:
            return "CP949";
        case 950:
            return "CP950";
        case 1250:
            return "CP1250";
        case 1251:
            return "CP1251";
        case 1253:
            return "CP1253";
        case 1254:
            return "CP1254";
        case 1255:
            return "CP1255";
        case 1256:
            return "CP1256";
        case 1257:
            return "CP1257";
        case 1258:
            return "CP1258";
        case 1361:
            return "JOHAB";
        case 10000:
            return "MACINTOSH";
        default:
            // Not an error: 1252, for example, is not listed and so takes the AnsiToUtf8 path.
            return nullptr;
    }
}

}  // namespace

// A result of 0 means that the charset decides nothing and the caller has to supply the page.
// Passed on to DecodeCodePage, 0 has no converter and is read as ANSI.
int CodePageOfCharset(int charset) {
    switch (charset) {
        case 77:
            return 10000;
        case 128:
            return 932;
        case 129:
            return 949;
        case 130:
            return 1361;
        case 134:
            return 936;
        case 136:
            return 950;
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 163:
            return 1258;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        case 254:
            return 437;
        case 255:
            return 850;
        default:  // 0 ANSI, 1 default, 2 symbol: the document's code page
            return 0;
    }
}

void AppendUtf8(std::string& out, char32_t c) {
    // Surrogates and values above the Unicode range have no valid UTF-8 form, so U+FFFD is written
    // for them. As an example of the branches below, U+20AC takes the three-byte one and gives E2
    // 82 AC.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

namespace {

// Opening a converter loads its tables; each thread keeps those it opened.
class Converters {
public:
    Converters() = default;
    ~Converters() {
        for (auto& [page, converter] : open_) {
            if (converter != kNoConverter) iconv_close(converter);
        }
    }
    Converters(const Converters&) = delete;
    Converters& operator=(const Converters&) = delete;

    iconv_t For(int codePage) {
        auto found = open_.find(codePage);
        if (found != open_.end()) return found->second;
        const char* name = IconvName(codePage);
        iconv_t converter = name ? iconv_open("UTF-8", name) : kNoConverter;
        // Failures are stored too, so a page that cannot be opened is not tried again on each
        // call.
        open_.emplace(codePage, converter);
        return converter;
    }

private:
    std::map<int, iconv_t> open_;
};

}  // namespace

void DecodeCodePage(int codePage, std::string_view bytes, std::string& out) {
    if (bytes.empty()) return;
    // A converter carries state from call to call, so two threads must not use the same one at
    // once.
    thread_local Converters converters;
    iconv_t converter = converters.For(codePage);
    if (converter == kNoConverter) {
        out += AnsiToUtf8(bytes);
        return;
    }
    // Puts the converter back into its initial state, since an earlier text may have ended inside
    // a character.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        std::size_t done = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
        // Done before the error check, because the bytes ahead of a bad one are already converted
        // and would be lost otherwise.
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        // E2BIG only means that the buffer is full; in and inLeft have moved on, and the next
        // round continues from there.
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // An undefined byte, or a lead byte without its trail byte.
            AppendUtf8(out, 0xFFFD);
            // Skipping one byte guarantees that the loop ends. In page 932 the bytes 41 81 give
            // "A" and then one U+FFFD, as 81 lacks its second byte.
            ++in;
            --inLeft;
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

}  // namespace morvane::richtext
