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

}  // namespace

void RowPictureRenamer::EndTagName() {
    state_ = (!nameOverflow_ && name_ == "ROW") ? State::RowBetween : State::OtherTag;
}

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

void RowPictureRenamer::Feed(std::string_view chunk, std::string& out) {
    const char* p = chunk.data();
    const char* const end = p + chunk.size();
    // Copies up to and including the next `c`, or everything; true when found.
    auto copyThrough = [&](char c) {
        const void* hit = std::memchr(p, c, static_cast<std::size_t>(end - p));
        const char* stop = hit ? static_cast<const char*>(hit) + 1 : end;
        out.append(p, stop);
        p = stop;
        return hit != nullptr;
    };
    while (p < end) {
        const char c = *p;
        switch (state_) {
            case State::Text:
                if (copyThrough('<')) {
                    state_ = State::TagName;
                    name_.clear();
                    nameOverflow_ = false;
                }
                break;
            case State::TagName:
                // '/' right after '<' belongs to an end tag's name.
                if (IsBlank(c) || c == '>' || (c == '/' && !name_.empty())) {
                    EndTagName();
                    break;  // c again, in the new state
                }
                out += c;
                ++p;
                if (name_.size() < kHeldName)
                    name_ += c;
                else
                    nameOverflow_ = true;
                if (!nameOverflow_ && name_ == "!--") {
                    state_ = State::Comment;
                    commentDashes_ = 0;
                }
                break;
            case State::Comment:
                out += c;
                ++p;
                if (c == '-') {
                    ++commentDashes_;
                } else {
                    if (c == '>' && commentDashes_ >= 2) state_ = State::Text;
                    commentDashes_ = 0;
                }
                break;
            case State::OtherTag:
                out += c;
                ++p;
                if (c == '"' || c == '\'') {
                    quote_ = c;
                    state_ = State::OtherQuoted;
                } else if (c == '>') {
                    state_ = State::Text;
                }
                break;
            case State::OtherQuoted:
                if (copyThrough(quote_)) state_ = State::OtherTag;
                break;
            case State::RowBetween:
                // The usual attribute, ` Fnn="`, in one step.
                if (end - p >= 6 && IsBlank(c) && p[1] == 'F' && IsDigit(p[2]) && IsDigit(p[3]) &&
                    p[4] == '=' && (p[5] == '"' || p[5] == '\'')) {
                    const bool picture = p[2] == '1' && p[3] == '7';
                    out.append(p, 2);
                    out.append(picture ? "23" : std::string_view(p + 2, 2));
                    out.append(p + 4, 2);
                    renamed_ += picture ? 1 : 0;
                    quote_ = p[5];
                    p += 6;
                    state_ = State::RowValue;
                } else if (IsBlank(c) || c == '/') {
                    out += c;
                    ++p;
                } else if (c == '>') {
                    out += c;
                    ++p;
                    state_ = State::Text;
                } else if (c == '"' || c == '\'') {
                    // A value without a name: pass it over whole all the same.
                    out += c;
                    ++p;
                    quote_ = c;
                    state_ = State::RowValue;
                } else {
                    name_.assign(1, c);
                    nameOverflow_ = false;
                    ++p;
                    state_ = State::RowName;
                }
                break;
            case State::RowName:
                if (IsBlank(c) || c == '=' || c == '/' || c == '>') {
                    EndRowName(out);
                    break;  // c again
                }
                ++p;
                if (nameOverflow_) {
                    out += c;
                } else if (name_.size() < kHeldName) {
                    name_ += c;
                } else {
                    out += name_;
                    out += c;
                    name_.clear();
                    nameOverflow_ = true;
                }
                break;
            case State::RowBeforeValue:
                if (IsBlank(c) || c == '=') {
                    out += c;
                    ++p;
                } else if (c == '"' || c == '\'') {
                    out += c;
                    ++p;
                    quote_ = c;
                    state_ = State::RowValue;
                } else {
                    state_ = State::RowBetween;  // c again
                }
                break;
            case State::RowValue:
                if (copyThrough(quote_)) state_ = State::RowBetween;
                break;
        }
    }
}

void RowPictureRenamer::Finish(std::string& out) {
    if (state_ == State::RowName && !nameOverflow_) out += name_;
    name_.clear();
    state_ = State::Text;
}

}  // namespace morvane::converter
