/*
 * Turns the attribute name F17 into F23 inside ROW tags with a small state machine. The state, the
 * held name and the open quote live in members, so each Feed goes on where the last chunk ended.
 * Bytes are written as they are taken, apart from a ROW attribute name, which waits until it is
 * known whether to rename it. Finish has to follow the last chunk, or a name still waiting would
 * be lost.
 */
#include "converter/row_picture_renamer.h"

#include <cstring>

namespace morvane::converter {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Longer names are never compared, so they need not be held.
constexpr std::size_t kHeldName = 4;

// Copies up to and including the next c, or everything; found tells which.
const char* CopyThrough(const char* p, const char* end, char c, std::string& out, bool& found) {
    const void* hit = std::memchr(p, c, static_cast<std::size_t>(end - p));
    const char* stop = hit ? static_cast<const char*>(hit) + 1 : end;
    out.append(p, stop);
    found = hit != nullptr;
    return stop;
}

}  // namespace

// Only the exact name ROW counts: ROWDATA overflows the held name and an end tag is read as /ROW,
// so both go to OtherTag.
void RowPictureRenamer::EndTagName() {
    state_ = (!nameOverflow_ && name_ == "ROW") ? State::RowBetween : State::OtherTag;
}

// After an overflow InRowName has already written the name, so only a short one is still owed to
// out.
void RowPictureRenamer::EndRowName(std::string& out) {
    if (!nameOverflow_) {
        if (name_ == "F17") {
            out += "F23";
            ++renamed_;
        } else {
            out += name_;
        }
    }
    name_.clear();
    nameOverflow_ = false;
    state_ = State::RowBeforeValue;
}

// A step may leave p unmoved only when it changes the state. After a name, a closing bracket
// passes through RowBeforeValue to RowBetween, which always takes a byte, so the loop cannot
// stall.
void RowPictureRenamer::Feed(std::string_view chunk, std::string& out) {
    const char* p = chunk.data();
    const char* const end = p + chunk.size();
    // Each step takes what its state can and says where the next one starts.
    while (p < end) {
        switch (state_) {
            case State::Text:
                p = InText(p, end, out);
                break;
            case State::TagName:
                p = InTagName(p, out);
                break;
            case State::Comment:
                p = InComment(p, out);
                break;
            case State::OtherTag:
                p = InOtherTag(p, out);
                break;
            case State::OtherQuoted:
                p = InQuoted(p, end, out, State::OtherTag);
                break;
            case State::RowBetween:
                p = BetweenRowAttributes(p, end, out);
                break;
            case State::RowName:
                p = InRowName(p, out);
                break;
            case State::RowBeforeValue:
                p = BeforeRowValue(p, out);
                break;
            case State::RowValue:
                p = InQuoted(p, end, out, State::RowBetween);
                break;
        }
    }
}

const char* RowPictureRenamer::InText(const char* p, const char* end, std::string& out) {
    bool found = false;
    p = CopyThrough(p, end, '<', out, found);
    if (found) {
        state_ = State::TagName;
        name_.clear();
        nameOverflow_ = false;
    }
    return p;
}

const char* RowPictureRenamer::InQuoted(const char* p, const char* end, std::string& out, State after) {
    bool found = false;
    p = CopyThrough(p, end, quote_, out, found);
    if (found) state_ = after;
    return p;
}

// Unlike a ROW attribute name, the tag name is written at once; name_ is only a copy for
// recognising it.
const char* RowPictureRenamer::InTagName(const char* p, std::string& out) {
    const char c = *p;
    // '/' right after '<' belongs to an end tag's name.
    if (IsBlank(c) || c == '>' || (c == '/' && !name_.empty())) {
        EndTagName();
        return p;  // c again, in the new state
    }
    out += c;
    if (name_.size() < kHeldName)
        name_ += c;
    else
        nameOverflow_ = true;
    if (!nameOverflow_ && name_ == "!--") {
        state_ = State::Comment;
        commentDashes_ = 0;
    }
    return p + 1;
}

// The dash count is a member, so an ending split between chunks is still seen. It starts at 0, so
// the opening dashes do not count towards the end.
const char* RowPictureRenamer::InComment(const char* p, std::string& out) {
    const char c = *p;
    out += c;
    if (c == '-') {
        ++commentDashes_;
    } else {
        if (c == '>' && commentDashes_ >= 2) state_ = State::Text;
        commentDashes_ = 0;
    }
    return p + 1;
}

const char* RowPictureRenamer::InOtherTag(const char* p, std::string& out) {
    const char c = *p;
    out += c;
    if (c == '"' || c == '\'') {
        quote_ = c;
        state_ = State::OtherQuoted;
    } else if (c == '>') {
        state_ = State::Text;
    }
    return p + 1;
}

const char* RowPictureRenamer::BetweenRowAttributes(const char* p, const char* end, std::string& out) {
    const char c = *p;
    // The usual attribute, ` Fnn="`, in one step.
    if (end - p >= 6 && IsBlank(c) && p[1] == 'F' && IsDigit(p[2]) && IsDigit(p[3]) && p[4] == '=' &&
        (p[5] == '"' || p[5] == '\'')) {
        // For F17 the blank and F go out first, then 23, then the equals sign and quote: six bytes
        // in, six out. With fewer than six bytes left in the chunk, the path through RowName gives
        // the same result.
        const bool picture = p[2] == '1' && p[3] == '7';
        out.append(p, 2);
        out.append(picture ? "23" : std::string_view(p + 2, 2));
        out.append(p + 4, 2);
        renamed_ += picture ? 1 : 0;
        quote_ = p[5];
        state_ = State::RowValue;
        return p + 6;
    }
    if (IsBlank(c) || c == '/') {
        out += c;
    } else if (c == '>') {
        out += c;
        state_ = State::Text;
    } else if (c == '"' || c == '\'') {
        // A value without a name: pass it over whole all the same.
        out += c;
        quote_ = c;
        state_ = State::RowValue;
    } else {
        name_.assign(1, c);
        nameOverflow_ = false;
        state_ = State::RowName;
    }
    return p + 1;
}

const char* RowPictureRenamer::InRowName(const char* p, std::string& out) {
    const char c = *p;
    if (IsBlank(c) || c == '=' || c == '/' || c == '>') {
        EndRowName(out);
        return p;  // c again
    }
    if (nameOverflow_) {
        out += c;
    } else if (name_.size() < kHeldName) {
        name_ += c;
    } else {
        // A fifth byte rules out F17: for RowState the held RowS and the t go out together, and
        // the rest follows byte by byte.
        out += name_;
        out += c;
        name_.clear();
        nameOverflow_ = true;
    }
    return p + 1;
}

const char* RowPictureRenamer::BeforeRowValue(const char* p, std::string& out) {
    const char c = *p;
    if (IsBlank(c) || c == '=') {
        out += c;
        return p + 1;
    }
    if (c == '"' || c == '\'') {
        out += c;
        quote_ = c;
        state_ = State::RowValue;
        return p + 1;
    }
    // Neither an equals sign nor a quote, so BetweenRowAttributes gets this byte again as the
    // start of what comes next.
    state_ = State::RowBetween;
    return p;  // c again
}

// A name cut off by the end of the stream is written as read, even F17, since no byte has shown it
// to be complete.
void RowPictureRenamer::Finish(std::string& out) {
    if (state_ == State::RowName && !nameOverflow_) out += name_;
    name_.clear();
    state_ = State::Text;
}

}  // namespace morvane::converter
