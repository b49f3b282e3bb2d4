/*
 * Builds the text of a record filter from the boxes, switches a filter text on or off for a
 * dataset, and supplies the picture test and the sort field lists.
 */
#include "finding/filtering.h"

#include "storage/parameter_file.h"

namespace morvane::finding {

// With like set, "ab" in box 0 and "x" in box 2 give F01 like 'ab' and F03 like 'x'; no filled box
// gives an empty text.
std::string BuildStandardFilter(const std::array<std::optional<std::string>, kUserFieldCount>& boxes,
                                bool like) {
    std::string text;
    for (int f = 0; f < kUserFieldCount; ++f) {
        const auto& box = boxes[static_cast<std::size_t>(f)];
        if (!box || box->empty()) continue;
        if (!text.empty()) text += " and ";
        text += storage::FieldName(f);
        text += like ? " like '" : "='";
        text += *box;
        text += "'";
    }
    return text;
}

void ApplyFilterExpression(dataset::Dataset& data, const std::string& text) {
    // Parse first, so that a rejected text changes nothing.
    auto expression = dataset::FilterExpression::Parse(text, data.Fields());
    data.SetFilterText(text);
    // Setting the predicate re-evaluates the record set when filtering is already on.
    if (expression.IsEmpty())
        data.SetFilterPredicate(nullptr);
    else
        data.SetFilterPredicate(std::move(expression));
    // An empty expression also ends with filtering on, only without a predicate.
    data.SetFiltered(true);
}

void RemoveFilterExpression(dataset::Dataset& data) {
    data.SetFilterText({});
    data.SetFilterPredicate(nullptr);
    data.SetFiltered(false);
}

bool PictureFieldPasses(std::string_view pictureField) {
    // The comparison goes byte by byte, so two blanks pass: they are longer than one.
    return pictureField > std::string_view(" ");
}

std::string SortFieldList(int field) {
    return field == 0 ? "F01;F02" : storage::FieldName(field) + ";F01";
}

}  // namespace morvane::finding
