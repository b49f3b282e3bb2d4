#pragma once
// A text looked for without regard to case in Windows-1252 bytes, as LIKE
// pieces and the whole-database search need it: the scan tests sixteen starts
// at a time on their first and last byte, and checks the few that fit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace morvane::dataset {

class FoldedPattern {
public:
    FoldedPattern() = default;
    // With underscoreIsAny, '_' in text stands for any one byte (LIKE).
    explicit FoldedPattern(std::string_view text, bool underscoreIsAny = false);

    std::size_t Size() const { return lower_.size(); }
    bool Empty() const { return lower_.empty(); }
    // s must hold at least Size() bytes.
    bool MatchesAt(const char* s) const;
    // Leftmost start in s[from, to), or npos.
    std::size_t Find(std::string_view s, std::size_t from, std::size_t to) const;
    std::size_t Find(std::string_view s, std::size_t from = 0) const { return Find(s, from, s.size()); }

private:
    std::string lower_;
    bool hasAny_ = false;
    // The bytes whose lower case is the first and the last of the text, so that
    // the scan for a start needs no table.
    std::uint8_t firstLower_ = 0, firstOther_ = 0, lastLower_ = 0, lastOther_ = 0;
    bool byTable_ = false;  // a letter with more than two forms: scan through the fold table
};

}  // namespace morvane::dataset
