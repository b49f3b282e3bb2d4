/*
 * Collects the distinct non-empty values of one field by walking the rows once and keeping a set.
 * The two entry points differ only in whether the rows come from memory or from a file. An
 * undeclared field returns before any row is read.
 */
#include "platform/dataset/datapacket_column.h"

#include <unordered_set>

#include "platform/dataset/datapacket_reader.h"

namespace morvane::dataset {
namespace {

// Values seen so far, looked up by views into the row.
struct ViewHash {
    using is_transparent = void;
    // Together with is_transparent, this lets find take a view without building a string.
    std::size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
};
using SeenValues = std::unordered_set<std::string, ViewHash, std::equal_to<>>;

DistinctColumn ReadDistinct(DatapacketRows& rows, std::string_view fieldName) {
    DistinctColumn column;
    // Index into Values(): "F12" gives 1 * 10 + 2 - 1 = 11.
    std::size_t k = 0;
    for (const FieldDef& f : rows.Fields()) {
        if (f.name != fieldName) continue;
        column.FieldDeclared = true;
        column.Kind = f.kind;
        // Declared names are F01..F23.
        k = static_cast<std::size_t>((f.name[1] - '0') * 10 + (f.name[2] - '0') - 1);
    }
    if (!column.FieldDeclared) return column;
    SeenValues seen;
    while (rows.Next()) {
        const std::string_view value = rows.Values()[k];
        // The view lasts only until the next row, so a new value is copied into the set.
        if (!value.empty() && seen.find(value) == seen.end()) seen.emplace(value);
    }
    // Set elements are const; extracting the node lets its string be moved out instead of copied.
    column.Values.reserve(seen.size());
    while (!seen.empty()) column.Values.push_back(std::move(seen.extract(seen.begin()).value()));
    return column;
}

}  // namespace

DistinctColumn ReadDistinctColumn(std::string_view bytes, std::string_view fieldName) {
    DatapacketRows rows = DatapacketRows::OfBytes(bytes, DatapacketRows::References::KeptAsWritten);
    return ReadDistinct(rows, fieldName);
}

DistinctColumn ReadDistinctColumnFile(const std::filesystem::path& file, std::string_view fieldName) {
    DatapacketRows rows = DatapacketRows::OfFile(file, DatapacketRows::References::KeptAsWritten);
    return ReadDistinct(rows, fieldName);
}

}  // namespace morvane::dataset
