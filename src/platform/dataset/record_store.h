#pragma once
// Compact in-memory storage of the records of the open database.
//
// A stored record is one run of memory, written once and never changed:
//   double value of each number field, in field order
//   uint8  count of long values (255 bytes or more)
//   uint8  length of each field's value (0 = null, 255 = long)
//   uint16 length of each long value, in field order
//   the value bytes, field after field (a number field holds its text form)
// Most values are short, so one byte per length keeps the header small.
// An edit writes a new run and drops the old one; Compact() gives the space back.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dataset/record_access.h"

namespace morvane::dataset {

// A value's length must fit the record header.
constexpr std::size_t kMaxFieldBytes = 65535;
// A length byte of this value: the length is among the long ones.
constexpr std::uint8_t kLongLength = 255;

class RecordLayout {
public:
    RecordLayout() = default;
    explicit RecordLayout(const std::vector<FieldDef>& fields);
    int FieldCount() const { return fieldCount_; }
    int NumberCount() const { return numberCount_; }
    // Index of a number field among the number fields, -1 for a text field.
    int NumberSlot(int field) const { return slots_[static_cast<std::size_t>(field)]; }
    // Where the count of long values lies; the length bytes follow it.
    std::size_t LengthsAt() const { return lengthsAt_; }
    // The header of a record without long values; each long one adds two bytes.
    std::size_t HeaderSize() const { return headerSize_; }

private:
    int fieldCount_ = 0;
    int numberCount_ = 0;
    std::vector<int> slots_;
    std::size_t lengthsAt_ = 0;
    std::size_t headerSize_ = 0;
};

// Writes the header of a record whose values, lengths[f] bytes each, follow it.
// Returns the header's size.
std::size_t WriteHeader(const RecordLayout& layout, char* record, const std::uint16_t* lengths,
                        const double* numbers);
// The header's size for these lengths.
std::size_t HeaderSizeFor(const RecordLayout& layout, const std::uint16_t* lengths);

class StoredRecord final : public RecordAccess {
public:
    StoredRecord() = default;
    StoredRecord(const RecordLayout* layout, const char* data) : layout_(layout), data_(data) {}

    // A field number outside the layout reads as null, so that a stale filter
    // cannot read past a record.
    std::string_view Text(int field) const override;
    bool IsNull(int field) const override { return !Has(field) || LengthByte(field) == 0; }
    double Number(int field) const override;
    std::size_t Length(int field) const;
    // Every value byte of the record, field after field, without separators.
    std::string_view Bytes() const;
    const char* Data() const { return data_; }

private:
    bool Has(int field) const {
        return static_cast<unsigned>(field) < static_cast<unsigned>(layout_->FieldCount());
    }
    std::uint8_t LongCount() const { return static_cast<std::uint8_t>(data_[layout_->LengthsAt()]); }
    std::uint8_t LengthByte(int field) const {
        return static_cast<std::uint8_t>(data_[layout_->LengthsAt() + 1 + static_cast<std::size_t>(field)]);
    }
    std::size_t LongLength(int nth) const {
        std::uint16_t v;
        std::memcpy(&v, data_ + layout_->HeaderSize() + 2 * static_cast<std::size_t>(nth), sizeof v);
        return v;
    }

    const RecordLayout* layout_ = nullptr;
    const char* data_ = nullptr;
};

std::size_t StoredSize(const RecordLayout& layout, const char* record);

// Memory for records in large chunks that never move.
class Arena {
public:
    // Makes room for n more bytes at Top(). When a new chunk is needed, the bytes
    // from *keepFrom to Top() (a record being built) are moved into it and
    // *keepFrom follows them.
    void Reserve(std::size_t n, char** keepFrom = nullptr);
    char* Top() const { return top_; }
    void SetTop(char* top) { top_ = top; }
    std::size_t AllocatedBytes() const { return allocated_; }
    void Clear();
    // Asks for huge pages for every chunk, present and to come.
    void AdviseHugePages();
    // Moves the used part of the last chunk into a chunk of its own size when that
    // gives much back, and tells where the old part was and where it went.
    bool TrimLast(const char** oldBase, std::size_t* used, const char** newBase);

private:
    struct Free {
        void operator()(char* p) const;
    };
    using Chunk = std::unique_ptr<char[], Free>;
    Chunk NewChunk(std::size_t size) const;

    std::vector<Chunk> chunks_;
    std::vector<std::size_t> sizes_;  // of each chunk
    bool hugePages_ = false;
    char* top_ = nullptr;
    char* limit_ = nullptr;
    std::size_t allocated_ = 0;
};

// Records by id (their place in storage order). Deleting leaves a hole, so that
// ids held by index vectors stay valid.
class RecordStore {
public:
    void Reset(std::vector<FieldDef> fields);
    const std::vector<FieldDef>& Fields() const { return fields_; }
    const RecordLayout& Layout() const { return layout_; }

    std::uint32_t Slots() const { return static_cast<std::uint32_t>(records_.size()); }
    std::uint32_t LiveCount() const { return live_; }
    bool IsLive(std::uint32_t id) const { return records_[id] != nullptr; }
    StoredRecord Record(std::uint32_t id) const { return StoredRecord(&layout_, records_[id]); }

    // Writes a record into the arena; texts[f] is the text of field f (for a
    // number field its text form, empty for null), numbers[f] its value.
    const char* Build(const std::vector<std::string>& texts, const std::vector<double>& numbers);
    std::uint32_t Add(const char* data);
    void Replace(std::uint32_t id, const char* data);
    void Remove(std::uint32_t id);
    void ReserveSlots(std::size_t n) { records_.reserve(n); }

    Arena& Memory() { return arena_; }
    // Bytes held: arena chunks and the id table.
    std::size_t MemoryBytes() const;
    std::size_t GarbageBytes() const { return garbage_; }
    // Copies the live records into fresh chunks; ids do not change.
    void Compact();
    // Gives back spare room once a load is complete, and asks for huge pages.
    void Shrink();

private:
    std::vector<FieldDef> fields_;
    RecordLayout layout_;
    Arena arena_;
    std::vector<const char*> records_;
    std::uint32_t live_ = 0;
    std::size_t garbage_ = 0;
};

}  // namespace morvane::dataset
