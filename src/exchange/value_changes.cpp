/*
 * Cuts the values of a row to their fields' limits and keeps counts per field, from which the
 * totals and the message are made. Lost characters are marked first, then one Fit for the row
 * counts the marks and clears them for the next.
 */
#include "exchange/value_changes.h"

#include <algorithm>
#include <numeric>

#include "base/texts.h"
#include "exchange/new_database.h"
#include "storage/parameter_file.h"

namespace morvane::exchange {
namespace {

// The cast matters where char is signed: 0xE9 would be negative there and pass as a control byte.
// A tab (0x09) counts, a line break does not.
bool HoldsControlByte(const std::string& value) {
    return std::any_of(value.begin(), value.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 && b != '\r' && b != '\n';
    });
}

std::uint64_t Sum(const std::array<std::uint64_t, 23>& counts) {
    return std::accumulate(counts.begin(), counts.end(), std::uint64_t{0});
}

std::string Line(TextId id, const std::array<std::uint64_t, 23>& counts,
                 const std::array<std::string, 23>& labels, char languageFlag) {
    std::vector<int> fields;
    for (std::size_t k = 0; k < counts.size(); ++k)
        if (counts[k] > 0) fields.push_back(static_cast<int>(k));
    if (fields.empty()) return {};
    return FillIn(Text(id, languageFlag), {std::to_string(Sum(counts)), FieldList(fields, labels)});
}

}  // namespace

void ValueChanges::Fit(storage::RowValues& values, std::size_t memoLimit) {
    for (std::size_t k = 0; k < values.size(); ++k) {
        std::string& value = values[k];
        const std::size_t limit = k == kMemoField ? memoLimit : kValueLimit;
        if (value.size() > limit) {
            value.resize(limit);
            ++cut_[k];
        }
        // Looked at after the cut, so a control byte in the part cut off does not count. A value
        // both marked and holding one counts once.
        if (marked_[k] || HoldsControlByte(value)) ++lost_[k];
        marked_[k] = false;
    }
}

ChangedValues ValueChanges::Counts() const {
    return {Sum(cut_), Sum(lost_)};
}

std::string ValueChanges::Message(const std::array<std::string, 23>& labels, char languageFlag) const {
    return Line(TextId::ImportValuesCut, cut_, labels, languageFlag) +
           Line(TextId::ImportCharactersLost, lost_, labels, languageFlag);
}

// Fields 0 and 2, the first labelled "Town" and the second without a label, give "Town, " followed
// by the storage name of field 2.
std::string FieldList(const std::vector<int>& fields, const std::array<std::string, 23>& labels) {
    std::string list;
    for (int k : fields) {
        if (!list.empty()) list += ", ";
        const std::string& label = labels[static_cast<std::size_t>(k)];
        list += label.empty() ? storage::FieldName(k) : label;
    }
    return list;
}

}  // namespace morvane::exchange
