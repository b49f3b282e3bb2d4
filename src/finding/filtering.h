#pragma once
// Building and applying the record filters: the standard filter from the per-field
// boxes, a free expression, and the pictures-only view.
#include <array>
#include <optional>
#include <string>

#include "base/field_rows.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/filter_expression.h"

namespace morvane::finding {

// One filter box per user field; nullopt for a box that does not take part
// (a hidden box of an undefined field). The box texts go in verbatim.
std::string BuildStandardFilter(const std::array<std::optional<std::string>, kUserFieldCount>& boxes,
                                bool like);

// Hands the expression to the dataset and switches filtering on. Throws
// dataset::FilterSyntaxError, leaving the dataset's record set as it was, when
// the text cannot be parsed or names a field that does not exist.
void ApplyFilterExpression(dataset::Dataset& data, const std::string& text);

// Filtering off, empty expression.
void RemoveFilterExpression(dataset::Dataset& data);

// The expression of the pictures-only view.
inline constexpr const char* kPicturesOnlyExpression = "F01>''";

// The per-record test of the pictures-only view: a picture field greater than a
// single blank (empty, null and " " fail).
bool PictureFieldPasses(std::string_view pictureField);

// The index field list a sort button sets: "F01;F02" for F01, else "Fnn;F01".
std::string SortFieldList(int field);

}  // namespace morvane::finding
