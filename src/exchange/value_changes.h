#pragma once
// What a record of the database can hold, and the values an import had to
// change to fit it, counted so that the import can say so.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "storage/data_file.h"

namespace morvane::exchange {

// F22, the memo, holds 9000 bytes; every other field 4000.
inline constexpr std::size_t kValueLimit = 4000;
inline constexpr std::size_t kMemoValueLimit = 9000;
inline constexpr std::size_t kMemoField = 21;

// How many values an import cut, and how many lost characters.
struct ChangedValues {
    std::uint64_t cut = 0;
    std::uint64_t lostCharacters = 0;
};

class ValueChanges {
public:
    // The value of field k in the row being read met characters that
    // Windows-1252 has no place for; Fit counts it.
    void MarkLostCharacters(std::size_t k) { marked_[k] = true; }
    // Cuts each value at its field's limit (memoLimit for F22), and counts the
    // values cut and those that lost characters: marked, or holding a control
    // byte, which the data file keeps as "?".
    void Fit(storage::RowValues& values, std::size_t memoLimit = kMemoValueLimit);

    ChangedValues Counts() const;
    // The lines that end the import's message, empty when no value changed;
    // fields named by their label, or by their name where they have none.
    std::string Message(const std::array<std::string, 23>& labels, char languageFlag) const;

private:
    std::array<std::uint64_t, 23> cut_{};
    std::array<std::uint64_t, 23> lost_{};
    std::array<bool, 23> marked_{};
};

// The fields (0..22) joined by ", ", each named by its label or its name.
std::string FieldList(const std::vector<int>& fields, const std::array<std::string, 23>& labels);

}  // namespace morvane::exchange
