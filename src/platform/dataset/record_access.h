#pragma once
// What a filter, a locate or a search sees of one record, whatever the storage
// behind it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::dataset {

enum class FieldKind : std::uint8_t { Text, Number };

struct FieldDef {
    std::string name;  // "F01"
    FieldKind kind = FieldKind::Text;
    int width = 0;  // declared width of a text field, 0 for a number field
};

class RecordAccess {
public:
    virtual ~RecordAccess() = default;
    // Raw Windows-1252 bytes of a text field, or the text form of a number field;
    // empty for a null value.
    virtual std::string_view Text(int field) const = 0;
    // An empty text value and a missing value are both null.
    virtual bool IsNull(int field) const = 0;
    // Value of a number field; only meaningful when not null.
    virtual double Number(int field) const = 0;
};

}  // namespace morvane::dataset
