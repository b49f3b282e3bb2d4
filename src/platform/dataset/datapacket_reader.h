#pragma once
// Reader of the XML datapacket: field declarations from METADATA/FIELDS, one
// record per ROW, values decoded straight into the record store.
//
// What it accepts: a file that starts with the XML declaration, whose fields
// are among F01..F23, each declared once, and that ends with the packet (blanks
// after it aside). What it takes as sound as it can rather than refuse: a text
// longer than its declared width; a text longer than a field can hold, which
// loads cut to kMaxFieldBytes; and a number field's value that is not a
// number, which loads empty. The last two are told in the LoadReport.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dataset/record_store.h"

namespace morvane::dataset {

// What a load took as sound although the file did not hold it as declared.
struct LoadReport {
    struct NotNumbers {
        std::string field;  // "F05"
        std::int64_t count = 0;
    };
    // Values of number fields that are not numbers and loaded empty, by field.
    std::vector<NotNumbers> notNumbers;
    struct CutValue {
        std::string field;        // "F05"
        std::int64_t record = 0;  // from 1, in file order
    };
    // Text values longer than a field holds, loaded cut, in file order.
    std::vector<CutValue> cutValues;

    bool Empty() const { return notNumbers.empty() && cutValues.empty(); }
};

// Replaces the store's fields and records with those of the packet. Throws
// DatasetError for anything it cannot read, with the reason and the record or
// byte where it was found; the store is then left reset.
void ReadDatapacket(std::string_view bytes, RecordStore& store, LoadReport* report = nullptr);

// The same from a file read in large blocks through one reused buffer; only a
// regular file is read, and one that changes size while it is read is refused.
void ReadDatapacketFile(const std::string& path, RecordStore& store, LoadReport* report = nullptr);

}  // namespace morvane::dataset
