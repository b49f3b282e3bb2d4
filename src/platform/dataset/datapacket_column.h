#pragma once
// One field of every row of a data file, read without building records: the
// pick lists want the distinct values of one field of the saved file, and a
// whole load would cost them as much as opening the database again.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dataset/record_access.h"

namespace morvane::dataset {

struct DistinctColumn {
    bool FieldDeclared = false;
    FieldKind Kind = FieldKind::Text;
    // Each value once, decoded, in no particular order; empty values left out.
    std::vector<std::string> Values;
};

// Throws DatasetError when the bytes are not a datapacket (no ROWDATA, an
// unterminated value).
DistinctColumn ReadDistinctColumn(std::string_view bytes, std::string_view fieldName);
DistinctColumn ReadDistinctColumnFile(const std::filesystem::path& file, std::string_view fieldName);

}  // namespace morvane::dataset
