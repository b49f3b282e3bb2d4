/*
 * Reads RTF in one forward pass into a RichDocument. Each step takes a brace, a control sequence
 * or a byte; braces push and pop group states, and the destination of the top state decides
 * whether text goes to the document, a font name or nowhere. Text bytes wait in a buffer and are
 * decoded and appended before a control word or brace can change the format they belong to. Fonts
 * and colours are looked up in what has been read so far, so their tables have to come before the
 * text that uses them.
 */
#include "platform/richtext/rtf_reader.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/richtext/code_page.h"

namespace morvane::richtext {
namespace {

// Deeper groups are read as one skipped group: hostile input cannot make the
// state stack grow without bound.
constexpr std::size_t kMaxDepth = 256;
constexpr int kMaxFallback = 16;
// The byte limit holds while a name is being collected; the character limit cuts the finished
// name.
constexpr std::size_t kMaxFontNameBytes = 4096;
constexpr std::size_t kMaxFontNameCharacters = 128;

enum class Destination { Text, Skip, FontTable, ColourTable, Upr };

// A group starts with a copy of its parent's state and loses it at the closing brace, so a change
// made inside does not reach the text after it.
struct GroupState {
    Destination Dest = Destination::Text;
    CharFormat Format;
    int Font = -1;  // -1: the document's default font
    Alignment Align = Alignment::Left;
    int FallbackCount = 1;   // \uc
    bool Ignorable = false;  // after \*, until the next control word
};

struct FontEntry {
    std::string NameBytes;  // not yet decoded
    std::string Name;       // UTF-8
    int Charset = -1;
    int CodePage = 0;
};

// Control words that open a destination whose content is not text.
bool IsSkippedDestination(std::string_view word) {
    static constexpr std::string_view kWords[] = {
        "annotation", "atnauthor",  "atndate",   "atnicn",     "atnid",
        "atnparent",  "atnref",     "atntime",   "atrfend",    "atrfstart",
        "author",     "bkmkend",    "bkmkstart", "buptim",     "category",
        "comment",    "company",    "creatim",   "datastore",  "do",
        "doccomm",    "docvar",     "fldinst",   "filetbl",    "footer",
        "footerf",    "footerl",    "footerr",   "footnote",   "ftncn",
        "ftnsep",     "ftnsepc",    "generator", "header",     "headerf",
        "headerl",    "headerr",    "info",      "keywords",   "listoverridetable",
        "listtable",  "nonshppict", "object",    "operator",   "pict",
        "pn",         "printim",    "private",   "revtbl",     "revtim",
        "rsidtbl",    "rxe",        "shp",       "stylesheet", "subject",
        "tc",         "template",   "themedata", "title",      "txe",
        "xe"};
    return std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}

// Returns 0 when the word does not stand for a character. A table cell ends in a tab, so that the
// cells of a row stay apart.
char32_t SpecialCharacter(std::string_view word) {
    if (word == "emdash") return 0x2014;
    if (word == "endash") return 0x2013;
    if (word == "bullet") return 0x2022;
    if (word == "lquote") return 0x2018;
    if (word == "rquote") return 0x2019;
    if (word == "ldblquote") return 0x201C;
    if (word == "rdblquote") return 0x201D;
    if (word == "emspace") return 0x2003;
    if (word == "enspace") return 0x2002;
    if (word == "qmspace") return 0x2005;
    if (word == "tab" || word == "cell") return '\t';
    if (word == "line") return 0x2028;
    return 0;
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Gives -1 for anything but a hex digit.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Clamps, because a plain cast would wrap: 300 becomes 255 and not 44.
std::uint8_t Component(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// The constructor makes one state and one paragraph, and CloseGroup keeps the first state, so the
// back of either vector can be used without a test. Read moves the document out, so a Reader
// serves for one call; the bytes must outlive it.
class Reader {
public:
    explicit Reader(std::string_view bytes) : in_(bytes) {
        document_.Paragraphs.emplace_back();
        states_.emplace_back();
    }

    RichDocument Read() {
        while (pos_ < in_.size()) Step();
        // A file cut short has no closing brace to flush its last text.
        FlushBytes();
        FinishFontEntry();
        return std::move(document_);
    }

private:
    GroupState& State() { return states_.back(); }

    void Step() {
        char c = in_[pos_++];
        // Past the depth limit only braces are counted. For "{a{b}c}" the count goes 1, 2, 1, 0,
        // and normal reading resumes after the last brace, in the group at the limit.
        if (overflow_ > 0) {
            if (c == '{') ++overflow_;
            if (c == '}') --overflow_;
            if (c == '\\' && pos_ < in_.size()) ++pos_;  // an escaped brace does not count
            return;
        }
        switch (c) {
            case '{':
                OpenGroup();
                return;
            case '}':
                CloseGroup();
                return;
            case '\\':
                ControlSequence();
                return;
            case '\t':
                Character('\t');
                return;
            default:
                // Line ends and other control bytes of the file are not text.
                if (static_cast<unsigned char>(c) >= 0x20) TextByte(static_cast<unsigned char>(c));
        }
    }

    void OpenGroup() {
        FlushBytes();
        skip_ = 0;
        if (states_.size() >= kMaxDepth) {
            overflow_ = 1;
            return;
        }
        GroupState copy = State();
        copy.Ignorable = false;
        states_.push_back(copy);
    }

    void CloseGroup() {
        // Has to come before the pop: waiting text takes its format from the state on top.
        FlushBytes();
        skip_ = 0;
        Destination closing = State().Dest;
        // Closes an entry such as "{\f0 Arial}" that lacks its semicolon. A \* group inside an
        // entry has turned to Skip by now, so its end leaves the entry open.
        if (closing == Destination::FontTable) FinishFontEntry();
        // A brace too many is dropped: some writers leave one, and text follows it.
        if (states_.size() > 1) states_.pop_back();
    }

    void ControlSequence() {
        if (pos_ >= in_.size()) return;
        char c = in_[pos_];
        if (IsLetter(c)) {
            // A word is cut at 32 letters; letters beyond that are read as text.
            std::size_t start = pos_;
            while (pos_ < in_.size() && IsLetter(in_[pos_]) && pos_ - start < 32) ++pos_;
            std::string_view word = in_.substr(start, pos_ - start);
            bool hasParameter = false;
            std::int64_t parameter = 0;
            bool negative = false;
            // The minus sign belongs to the word only when a digit follows; otherwise it is text.
            if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && IsDigit(in_[pos_ + 1])) {
                negative = true;
                ++pos_;
            }
            std::size_t digits = 0;
            while (pos_ < in_.size() && IsDigit(in_[pos_])) {
                // Digits past the tenth are passed over but not added, so the 64-bit value cannot
                // overflow; the clamp below then fits it into an int, 9999999999 becoming
                // 2147483647.
                if (digits < 10) parameter = parameter * 10 + (in_[pos_] - '0');
                ++digits;
                ++pos_;
            }
            hasParameter = digits > 0;
            // One space ends the control word and is not text; a second one is.
            if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
            parameter = std::clamp<std::int64_t>(negative ? -parameter : parameter, -2147483647, 2147483647);
            ControlWord(word, hasParameter, static_cast<int>(parameter));
            return;
        }
        ++pos_;
        switch (c) {
            case '\'': {
                int high = pos_ < in_.size() ? HexValue(in_[pos_]) : -1;
                int low = pos_ + 1 < in_.size() ? HexValue(in_[pos_ + 1]) : -1;
                // Without two hex digits only the \' is dropped, and what follows is read as
                // usual.
                if (high < 0 || low < 0) return;
                pos_ += 2;
                // Escapes share the buffer with raw bytes, so a double-byte character written as
                // two escapes is decoded whole.
                TextByte(static_cast<unsigned char>(high * 16 + low));
                return;
            }
            case '*':
                State().Ignorable = true;
                return;
            case '\\':
            case '{':
            case '}':
                TextByte(static_cast<unsigned char>(c));
                return;
            case '~':
                Character(0x00A0);
                return;
            case '_':
                Character(0x2011);
                return;
            // Of a CR LF pair only the CR is taken here. Step drops the LF, so one paragraph ends
            // and not two.
            case '\r':
            case '\n':
                ControlWord("par", false, 0);
                return;
            case '\t':
                Character('\t');
                return;
            default:  // \- optional hyphen, \: index sub-entry, \| formula: nothing to show
                // A symbol that shows nothing still uses up one fallback character.
                if (skip_ > 0) --skip_;
                return;
        }
    }

    void ControlWord(std::string_view word, bool hasParameter, int parameter) {
        GroupState& state = State();
        if (state.Ignorable) {
            state.Ignorable = false;
            // The Unicode text of an \upr group is the one destination we read after \*.
            FlushBytes();
            state.Dest =
                (word == "ud" && state.Dest != Destination::Skip) ? Destination::Text : Destination::Skip;
            return;
        }
        if (state.Dest == Destination::Skip) {
            // Binary data can hold braces and backslashes; unless it is stepped over, the end of
            // the skipped group would be misread.
            if (word == "bin" && hasParameter) SkipBinary(parameter);
            return;
        }
        // Only words that stand for a character or a paragraph end are counted; others, such as
        // \b, act as usual and leave the count alone.
        if (skip_ > 0 && (SpecialCharacter(word) != 0 || word == "par")) {
            // A control word standing as a fallback character of \u.
            --skip_;
            return;
        }
        if (state.Dest == Destination::FontTable) {
            if (word == "u" && hasParameter) {
                Unicode(parameter);
            } else if (word == "uc") {
                state.FallbackCount = std::clamp(parameter, 0, kMaxFallback);
            } else if (char32_t special = SpecialCharacter(word); special != 0) {
                Character(special);
            } else {
                FontTableWord(word, hasParameter, parameter);
            }
            return;
        }
        if (state.Dest == Destination::ColourTable) {
            std::uint8_t* component = word == "red"     ? &colour_.Red
                                      : word == "green" ? &colour_.Green
                                      : word == "blue"  ? &colour_.Blue
                                                        : nullptr;
            if (component) {
                *component = Component(parameter);
                colourSet_ = true;
            }
            return;
        }
        // In "a\b b" the "a" must be appended before the word makes the format bold.
        FlushBytes();
        if (word == "fonttbl") {
            state.Dest = Destination::FontTable;
        } else if (word == "colortbl") {
            state.Dest = Destination::ColourTable;
        } else if (word == "upr") {
            state.Dest = Destination::Upr;
        } else if (IsSkippedDestination(word)) {
            state.Dest = Destination::Skip;
        } else if (word == "bin") {
            SkipBinary(hasParameter ? parameter : 0);
        } else if (word == "u" && hasParameter) {
            Unicode(parameter);
        } else if (word == "uc") {
            state.FallbackCount = std::clamp(parameter, 0, kMaxFallback);
        } else if (word == "par" || word == "sect" || word == "page" || word == "row") {
            EndParagraph();
        } else if (char32_t special = SpecialCharacter(word); special != 0) {
            Character(special);
        } else {
            FormatWord(word, hasParameter, parameter);
        }
    }

    void FormatWord(std::string_view word, bool hasParameter, int parameter) {
        GroupState& state = State();
        CharFormat& format = state.Format;
        // \b and \b1 switch on, \b0 switches off.
        bool on = !hasParameter || parameter != 0;
        if (word == "ansicpg") {
            documentCodePage_ = parameter;
        } else if (word == "ansi") {
            documentCodePage_ = 1252;
        } else if (word == "mac") {
            documentCodePage_ = 10000;
        } else if (word == "pc") {
            documentCodePage_ = 437;
        } else if (word == "pca") {
            documentCodePage_ = 850;
        } else if (word == "deff") {
            defaultFont_ = parameter;
        } else if (word == "plain") {
            // The alignment belongs to the paragraph and is kept outside CharFormat, so \plain
            // leaves it alone.
            format = CharFormat{};
            state.Font = -1;
        } else if (word == "f" && hasParameter) {
            // Only the number is kept; CurrentFormat looks up the name when text is appended.
            state.Font = parameter;
        } else if (word == "fs") {
            // Without a parameter, or with 0 or less, the size is 24 half-points (12 pt); the most
            // is 3276, or 1638 pt.
            format.HalfPoints = parameter > 0 ? std::min(parameter, 3276) : 24;
        } else if (word == "b") {
            format.Bold = on;
        } else if (word == "i") {
            format.Italic = on;
        } else if (word == "ul" || word == "uld" || word == "uldash" || word == "uldashd" ||
                   word == "uldashdd" || word == "uldb" || word == "ulth" || word == "ulw" ||
                   word == "ulwave" || word == "ulhair" || word == "ulthd" || word == "ulthdash" ||
                   word == "ulldash" || word == "ulthldash" || word == "ulthdashd" || word == "ulthdashdd" ||
                   word == "ululdbwave") {
            format.Underline = on;
        } else if (word == "ulnone") {
            format.Underline = false;
        } else if (word == "cf") {
            // A negative index reads as entry 0, and one beyond the table gives the automatic
            // colour.
            std::size_t index = static_cast<std::size_t>(std::max(parameter, 0));
            format.Colour = index < colours_.size() ? colours_[index] : std::nullopt;
        } else if (word == "pard") {
            SetAlignment(Alignment::Left);
        } else if (word == "ql") {
            SetAlignment(Alignment::Left);
        } else if (word == "qr") {
            SetAlignment(Alignment::Right);
        } else if (word == "qc") {
            SetAlignment(Alignment::Centre);
        } else if (word == "qj") {
            SetAlignment(Alignment::Justify);
        }
    }

    void FontTableWord(std::string_view word, bool hasParameter, int parameter) {
        if (word == "f" && hasParameter) {
            // The next \f also ends an entry that had no semicolon.
            FinishFontEntry();
            fontNumber_ = parameter;
            fontOpen_ = true;
            entry_ = FontEntry{};
        } else if (word == "fcharset") {
            entry_.Charset = parameter;
        } else if (word == "cpg") {
            entry_.CodePage = parameter;
        }
    }

    // \cpg goes before \fcharset, and that before the document's code page. The bytes are cleared
    // once decoded, so a further call adds nothing twice.
    void DecodeFontName() {
        int codePage = entry_.CodePage != 0 ? entry_.CodePage
                       : entry_.Charset >= 0 && CodePageOfCharset(entry_.Charset) != 0
                           ? CodePageOfCharset(entry_.Charset)
                           : documentCodePage_;
        DecodeCodePage(codePage, entry_.NameBytes, entry_.Name);
        entry_.NameBytes.clear();
    }

    // A semicolon, the end of a group, the next \f and the end of the input all lead here;
    // fontOpen_ lets only the first of them store the entry.
    void FinishFontEntry() {
        if (!fontOpen_) return;
        fontOpen_ = false;
        // Stored in the entry because CurrentCodePage reads it later for text in this font.
        if (entry_.CodePage == 0 && entry_.Charset >= 0) entry_.CodePage = CodePageOfCharset(entry_.Charset);
        DecodeFontName();
        std::string name = std::move(entry_.Name);
        std::size_t characters = 0;
        for (std::size_t at = 0; at < name.size(); ++at) {
            // Counts the bytes that start a character, so a long name is cut before its 129th
            // character and not inside a sequence.
            if ((static_cast<unsigned char>(name[at]) & 0xC0) != 0x80 &&
                ++characters > kMaxFontNameCharacters) {
                name.resize(at);
                break;
            }
        }
        while (!name.empty() && name.back() == ' ') name.pop_back();
        while (!name.empty() && name.front() == ' ') name.erase(name.begin());
        entry_.Name = std::move(name);
        // A font number defined twice keeps its last entry.
        fonts_[fontNumber_] = std::move(entry_);
        entry_ = FontEntry{};
    }

    void SkipBinary(int count) {
        std::size_t n = static_cast<std::size_t>(std::max(count, 0));
        // A count beyond the end of the input stops there, and a negative one skips nothing.
        pos_ = std::min(in_.size(), pos_ + n);
    }

    // A byte of text in the current font's code page.
    void TextByte(unsigned char byte) {
        GroupState& state = State();
        switch (state.Dest) {
            case Destination::Skip:
            case Destination::Upr:
                return;
            case Destination::FontTable:
                if (skip_ > 0) {
                    --skip_;
                } else if (byte == ';') {
                    FinishFontEntry();
                } else if (fontOpen_ && entry_.NameBytes.size() + entry_.Name.size() < kMaxFontNameBytes) {
                    entry_.NameBytes += static_cast<char>(byte);
                }
                return;
            case Destination::ColourTable:
                if (byte == ';') {
                    // An entry without components still takes a place, so the numbers of \cf fit:
                    // "{\colortbl;\red255\green0\blue0;}" has no colour at 0 and red at 1.
                    colours_.push_back(colourSet_ ? std::optional<Rgb>(colour_) : std::nullopt);
                    colour_ = Rgb{};
                    colourSet_ = false;
                }
                return;
            case Destination::Text:
                break;
        }
        if (skip_ > 0) {
            --skip_;
            return;
        }
        int codePage = CurrentCodePage();
        // The buffer is decoded with a single code page, so bytes of another one go out first.
        if (!pending_.empty() && codePage != pendingCodePage_) FlushBytes();
        pendingCodePage_ = codePage;
        pending_ += static_cast<char>(byte);
    }

    // The font's code page goes before the document's, which also serves a font that is not in the
    // table.
    int CurrentCodePage() const {
        int font = states_.back().Font >= 0 ? states_.back().Font : defaultFont_;
        auto found = fonts_.find(font);
        if (found != fonts_.end() && found->second.CodePage != 0) return found->second.CodePage;
        return documentCodePage_;
    }

    CharFormat CurrentFormat() const {
        const GroupState& state = states_.back();
        CharFormat format = state.Format;
        int font = state.Font >= 0 ? state.Font : defaultFont_;
        auto found = fonts_.find(font);
        // A number missing from the table gives an empty name, the document's default font.
        format.Font = found != fonts_.end() ? found->second.Name : std::string();
        return format;
    }

    void FlushBytes() {
        if (pending_.empty()) return;
        std::string text;
        DecodeCodePage(pendingCodePage_, pending_, text);
        pending_.clear();
        Append(text);
    }

    void Unicode(int value) {
        skip_ = 0;  // a \u is never the fallback of the one before it
        // A negative value is the 16-bit unsigned one written as signed.
        long wide = value < 0 ? static_cast<long>(value) + 65536 : value;
        char32_t c = wide < 0 ? char32_t{0xFFFD} : static_cast<char32_t>(wide);
        if (c >= 0xD800 && c <= 0xDBFF) {
            highSurrogate_ = c;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            if (highSurrogate_ != 0) Character(0x10000 + ((highSurrogate_ - 0xD800) << 10) + (c - 0xDC00));
            highSurrogate_ = 0;
        } else {
            Character(c);
        }
        skip_ = State().FallbackCount;
    }

    void Character(char32_t c) {
        Destination dest = State().Dest;
        if (skip_ > 0 && dest != Destination::Skip && dest != Destination::Upr) {
            --skip_;
            return;
        }
        if (dest == Destination::FontTable && fontOpen_ &&
            entry_.NameBytes.size() + entry_.Name.size() < kMaxFontNameBytes) {
            DecodeFontName();
            AppendUtf8(entry_.Name, c);
            return;
        }
        if (dest != Destination::Text) return;
        // The waiting bytes stand before this character in the text, so they are appended first.
        FlushBytes();
        std::string text;
        AppendUtf8(text, c);
        Append(text);
    }

    void Append(const std::string& text) {
        if (text.empty()) return;
        AppendText(document_.Paragraphs.back(), text, CurrentFormat());
    }

    // Paragraph properties in force at its end are those of the paragraph.
    void SetAlignment(Alignment align) {
        State().Align = align;
        // Set on the open paragraph at once as well, since the last one may have no \par to end
        // it.
        document_.Paragraphs.back().Align = align;
    }

    void EndParagraph() {
        if (State().Dest != Destination::Text) return;
        document_.Paragraphs.back().Align = State().Align;
        document_.Paragraphs.emplace_back();
        // The next paragraph keeps the alignment until a word such as \pard or \ql changes it.
        document_.Paragraphs.back().Align = State().Align;
    }

    std::string_view in_;
    std::size_t pos_ = 0;
    // Open braces beyond the depth limit; 0 during normal reading.
    int overflow_ = 0;
    std::vector<GroupState> states_;
    RichDocument document_;

    int documentCodePage_ = 1252;
    int defaultFont_ = 0;
    std::map<int, FontEntry> fonts_;
    FontEntry entry_;
    int fontNumber_ = 0;
    bool fontOpen_ = false;
    std::vector<std::optional<Rgb>> colours_;
    Rgb colour_;
    bool colourSet_ = false;

    // Text bytes not yet decoded, all in pendingCodePage_.
    std::string pending_;
    int pendingCodePage_ = 1252;
    int skip_ = 0;
    // The first half of a surrogate pair waiting for its second; 0 when there is none.
    char32_t highSurrogate_ = 0;
};

}  // namespace

bool LooksLikeRtf(std::string_view bytes) {
    std::size_t at = bytes.find_first_not_of(" \t\r\n");
    // White space is passed over before a byte order mark but not after it. Blank or empty input
    // gives npos, which has to be tested before substr, as that throws on a position past the end.
    if (at != std::string_view::npos && bytes.substr(at, 3) == "\xEF\xBB\xBF") at += 3;
    return at != std::string_view::npos && bytes.substr(at, 5) == "{\\rtf";
}

RichDocument ReadRtf(std::string_view bytes) {
    return Reader(bytes).Read();
}

}  // namespace morvane::richtext
