#pragma once
// Small databases for the tests, written from the installation templates by
// the program's own writers: base.par and base.xml, the rows in the form an
// import leaves them.
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dataset/dataset.h"
#include "storage/data_file.h"

namespace morvane::test {

// What is not given stays as the template has it.
struct FieldSpec {
    int k;  // 0 = F01
    std::optional<std::string> label = {};
    bool number = false;  // typed in base.par and declared in base.xml
    std::optional<int> width = {};
};

enum class OtherLabels { Template, Empty };

// Returns the data file's path. An existing base.xml is replaced; base.par is
// made from the template when it is missing, else the fields go into it.
std::string WriteDatabase(const std::string& base, const std::vector<FieldSpec>& fields,
                          const std::vector<storage::RowValues>& rows,
                          OtherLabels others = OtherLabels::Template);

// F01..F23 as the data template declares them (text 4000 wide, F23 9000),
// these fields (0 = F01) numbers instead.
std::vector<dataset::FieldDef> TemplateFields(std::initializer_list<int> numberFields = {});

// A row with these values by field index (0 = F01), the others empty.
storage::RowValues Row(std::initializer_list<std::pair<int, std::string>> values);

}  // namespace morvane::test
