#pragma once
// Reader of the XML datapacket, the one reader of the data file in the tree.
// The loader takes the field declarations from METADATA/FIELDS and one record
// per ROW, values decoded straight into the record store; DatapacketRows
// gives the rows to those that want values without records.
//
// What the loader accepts: a file that starts with the XML declaration, whose fields
// are among F01..F23, each declared once, and that ends with the packet (blanks
// after it aside). What it takes as sound as it can rather than refuse: a text
// longer than its declared width; a text longer than a field can hold, which
// loads cut to kMaxFieldBytes; and a number field's value that is not a
// number, which loads empty. The last two are told in the LoadReport.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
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

class BlockReader;

// The rows of a data file one after the other, without building records: for
// the exports, which write every row of the file as last saved, and the pick
// lists, which want one field of every row. The grammar is the loader's, and
// besides it takes what any writer of the format may put: a byte-order mark
// or no XML declaration, raw bytes above 127 (Windows-1252, or UTF-8 when the
// declaration says so), control bytes, other writers' elements and attributes
// (passed over), values of F01..F23 that the header does not declare. Values
// come as the file holds them, decoded: never cut to a field's limit, numbers
// as written. The reading ends with ROWDATA.
class DatapacketRows {
public:
    // What a reference that stands for no single byte becomes.
    enum class References : std::uint8_t {
        // What an XML reader makes of it (the exports): a character beyond
        // the single bytes is its Windows-1252 byte, or '?'; a malformed
        // reference makes the file unreadable there.
        Characters,
        // It stays as written, '&' and all (the pick lists: one odd value does
        // not cost the whole list).
        KeptAsWritten,
    };

    // Reads the header, up to the first row. Throws DatasetError (naming the
    // file, or saying where) when the file cannot be read or is not a datapacket.
    static DatapacketRows OfFile(const std::filesystem::path& file, References references);
    // The same over bytes in memory, which outlive the reader.
    static DatapacketRows OfBytes(std::string_view bytes, References references);
    DatapacketRows(DatapacketRows&&) noexcept;
    DatapacketRows& operator=(DatapacketRows&&) noexcept;
    ~DatapacketRows();

    // The fields of F01..F23 that the header declares, in its order.
    const std::vector<FieldDef>& Fields() const;
    // The next row; false after the last. Throws DatasetError, with the
    // record and the byte, where the file is damaged.
    [[nodiscard]] bool Next();
    // The values of F01..F23 in the row (empty when missing), valid until
    // the next call of Next.
    const std::array<std::string_view, 23>& Values() const;
    // Bytes of the file passed so far, and its size, for progress.
    std::uint64_t Position() const;
    std::uint64_t Size() const;

private:
    class Reader;
    DatapacketRows(std::unique_ptr<BlockReader> blocks, std::unique_ptr<Reader> reader, std::uint64_t size);

    std::unique_ptr<BlockReader> blocks_;
    std::unique_ptr<Reader> reader_;
    std::uint64_t size_ = 0;
};

}  // namespace morvane::dataset
