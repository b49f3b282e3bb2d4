#pragma once
// The pictures of a 16-field database sit in the attribute F17 of each ROW
// element; in the 22-field format they belong in F23. This renames that one
// attribute as the bytes of the data file stream through, and passes every
// other byte on as it came: values, other elements, comments.
#include <cstdint>
#include <string>
#include <string_view>

namespace morvane::converter {

class RowPictureRenamer {
public:
    // Appends the renamed form of chunk to out. Chunks may split the file
    // anywhere, even inside a name.
    void Feed(std::string_view chunk, std::string& out);
    // Writes what a name held back at the very end of the stream.
    void Finish(std::string& out);

    // How many ROW elements had their F17 renamed.
    std::uint64_t Renamed() const { return renamed_; }

private:
    enum class State : std::uint8_t {
        Text,         // between elements
        TagName,      // just after '<'
        Comment,      // inside <!-- -->
        OtherTag,     // inside a tag that is not ROW
        OtherQuoted,  // inside a quoted value of such a tag
        RowBetween,   // inside <ROW, between attributes
        RowName,      // an attribute name of ROW, held back until it ends
        RowBeforeValue,
        RowValue,
    };

    // One step of Feed in each state: p is before end, and the result is
    // where the next step starts (p itself when the state changed without
    // taking the byte).
    const char* InText(const char* p, const char* end, std::string& out);
    const char* InQuoted(const char* p, const char* end, std::string& out, State after);
    const char* InTagName(const char* p, std::string& out);
    const char* InComment(const char* p, std::string& out);
    const char* InOtherTag(const char* p, std::string& out);
    const char* BetweenRowAttributes(const char* p, const char* end, std::string& out);
    const char* InRowName(const char* p, std::string& out);
    const char* BeforeRowValue(const char* p, std::string& out);
    void EndTagName();
    void EndRowName(std::string& out);

    State state_ = State::Text;
    std::string name_;  // the name being read, at most a few bytes
    bool nameOverflow_ = false;
    char quote_ = '"';
    int commentDashes_ = 0;
    std::uint64_t renamed_ = 0;
};

}  // namespace morvane::converter
