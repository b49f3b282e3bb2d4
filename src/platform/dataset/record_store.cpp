/*
 * Packs each record into one run of bytes inside an arena and reads fields back by walking its
 * length bytes. RecordStore::Build writes a run at the arena's top, and the returned pointer then
 * goes to Add or Replace, which enter it in the id table. Replace and Remove free nothing: they
 * add the old run's size to garbage_, and Compact copies the live runs into a new arena. Shrink
 * and Compact move runs and rewrite the pointers in records_, so a StoredRecord or text view taken
 * earlier must not be used after them.
 */
#include "platform/dataset/record_store.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace morvane::dataset {
namespace {

constexpr std::size_t kChunkBytes = std::size_t{8} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

// Number fields get consecutive slots and text fields keep -1. For text, number, text the slots
// are -1, 0, -1, the length count lies at byte 8, and the header takes 8 + 1 + 3 = 12 bytes.
RecordLayout::RecordLayout(const std::vector<FieldDef>& fields)
    : fieldCount_(static_cast<int>(fields.size())), slots_(fields.size(), -1) {
    for (std::size_t f = 0; f < fields.size(); ++f)
        if (fields[f].kind == FieldKind::Number) slots_[f] = numberCount_++;
    lengthsAt_ = sizeof(double) * static_cast<std::size_t>(numberCount_);
    headerSize_ = lengthsAt_ + 1 + fields.size();
}

// Must agree with what WriteHeader returns, because Build reserves arena room by this figure and
// then writes without another check.
std::size_t HeaderSizeFor(const RecordLayout& layout, const std::uint16_t* lengths) {
    std::size_t size = layout.HeaderSize();
    for (int f = 0; f < layout.FieldCount(); ++f)
        if (lengths[f] >= kLongLength) size += 2;
    return size;
}

// Fills the header in one pass. The long lengths start right behind the length bytes and are
// stored in field order, which is how readers find the nth one again. Numbers and long lengths go
// through memcpy because runs are packed end to end and may start at any address.
std::size_t WriteHeader(const RecordLayout& layout, char* record, const std::uint16_t* lengths,
                        const double* numbers) {
    char* longs = record + layout.HeaderSize();
    auto* bytes = reinterpret_cast<unsigned char*>(record + layout.LengthsAt());
    unsigned char count = 0;
    for (int f = 0; f < layout.FieldCount(); ++f) {
        const std::uint16_t len = lengths[f];
        if (len >= kLongLength) {
            std::memcpy(longs + 2 * count++, &len, sizeof len);
            bytes[1 + f] = kLongLength;
        } else {
            bytes[1 + f] = static_cast<unsigned char>(len);
        }
        if (int slot = layout.NumberSlot(f); slot >= 0) {
            // A null number is stored as 0.0, so numbers[f] is not read for it and the stored
            // bytes are still defined.
            const double v = len ? numbers[f] : 0.0;
            std::memcpy(record + sizeof(double) * static_cast<std::size_t>(slot), &v, sizeof v);
        }
    }
    bytes[0] = count;
    return layout.HeaderSize() + 2 * std::size_t{count};
}

// No offsets are stored, so a field is found by adding up the lengths before it. With lengths 3,
// 300 and 5, field 2 starts 303 bytes into the values, which themselves start two bytes later than
// usual because of the one long length.
std::string_view StoredRecord::Text(int field) const {
    if (!Has(field)) return {};
    const auto* lengths = reinterpret_cast<const unsigned char*>(data_ + layout_->LengthsAt() + 1);
    std::size_t offset = layout_->HeaderSize();
    // Without long values each length byte is the length itself, so the marker test can be
    // skipped.
    if (LongCount() == 0) {
        for (int f = 0; f < field; ++f) offset += lengths[f];
        return {data_ + offset, lengths[field]};
    }
    offset += 2 * std::size_t{LongCount()};
    int nth = 0;
    for (int f = 0; f < field; ++f) offset += lengths[f] == kLongLength ? LongLength(nth++) : lengths[f];
    return {data_ + offset, lengths[field] == kLongLength ? LongLength(nth) : lengths[field]};
}

std::size_t StoredRecord::Length(int field) const {
    if (!Has(field)) return 0;
    const std::uint8_t len = LengthByte(field);
    if (len != kLongLength) return len;
    int nth = 0;
    // The long lengths before this field give its place among them.
    for (int f = 0; f < field; ++f) nth += LengthByte(f) == kLongLength;
    return LongLength(nth);
}

double StoredRecord::Number(int field) const {
    int slot = Has(field) ? layout_->NumberSlot(field) : -1;
    if (slot < 0) return 0;
    double v;
    std::memcpy(&v, data_ + sizeof(double) * static_cast<std::size_t>(slot), sizeof v);
    return v;
}

// Sums the length bytes, then corrects the long ones: lengths 3 and 300 first count as 3 + 255,
// and adding 300 - 255 gives 303.
std::string_view StoredRecord::Bytes() const {
    const auto* lengths = reinterpret_cast<const unsigned char*>(data_ + layout_->LengthsAt() + 1);
    const std::size_t longs = LongCount();
    std::size_t total = 0;
    for (int f = 0; f < layout_->FieldCount(); ++f) total += lengths[f];
    // Each long length was counted as its marker.
    for (std::size_t nth = 0; nth < longs; ++nth) total += LongLength(static_cast<int>(nth)) - kLongLength;
    return {data_ + layout_->HeaderSize() + 2 * longs, total};
}

// The values are the last part of a run, so their end is the end of the record.
std::size_t StoredSize(const RecordLayout& layout, const char* record) {
    const StoredRecord r(&layout, record);
    const std::string_view bytes = r.Bytes();
    return static_cast<std::size_t>(bytes.data() + bytes.size() - record);
}

void Arena::Free::operator()(char* p) const {
    std::free(p);
}

// Whole passes over the records (order, filter, search) touch every chunk; huge
// pages spare them most TLB misses. Only the whole huge pages inside a chunk are
// asked for, so that no memory is spent on alignment.
static void AdviseHugePagesIn(char* p, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // The start is rounded up and the end down to 2 MiB. A chunk from 3 to 11 MiB is advised from
    // 4 to 10 MiB.
    auto begin = (reinterpret_cast<std::uintptr_t>(p) + kHugePage - 1) / kHugePage * kHugePage;
    auto end = (reinterpret_cast<std::uintptr_t>(p) + size) / kHugePage * kHugePage;
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)p;
    (void)size;
#endif
}

Arena::Chunk Arena::NewChunk(std::size_t size) const {
    // At least one byte is asked for, since malloc(0) may return null without having failed.
    void* p = std::malloc(std::max<std::size_t>(size, 1));
    if (!p) throw std::bad_alloc();
    if (hugePages_) AdviseHugePagesIn(static_cast<char*>(p), size);
    return Chunk(static_cast<char*>(p));
}

// Asked for while loading, huge pages made a load several times slower where
// each one is a fresh 2 MiB to clear (and, in a virtual machine, to fault in
// from the host). Asked for once the load is done, the kernel gathers the
// chunks into huge pages in the background, and the chunks of later edits get
// them at once.
void Arena::AdviseHugePages() {
    hugePages_ = true;
    for (std::size_t i = 0; i < chunks_.size(); ++i) AdviseHugePagesIn(chunks_[i].get(), sizes_[i]);
}

// The unused tail of the old chunk is left behind; only the newest chunk is ever filled.
void Arena::Reserve(std::size_t n, char** keepFrom) {
    if (static_cast<std::size_t>(limit_ - top_) >= n) return;
    std::size_t kept = keepFrom ? static_cast<std::size_t>(top_ - *keepFrom) : 0;
    // Rounded up to whole huge pages: a need of 9 MiB gives a chunk of 10 MiB, while small needs
    // give 8 MiB.
    std::size_t size = std::max(kChunkBytes, kept + n) + kHugePage - 1;
    size -= size % kHugePage;
    Chunk chunk = NewChunk(size);
    char* base = chunk.get();
    if (kept) std::memcpy(base, *keepFrom, kept);
    if (keepFrom) *keepFrom = base;
    chunks_.push_back(std::move(chunk));
    sizes_.push_back(size);
    allocated_ += size;
    top_ = base + kept;
    limit_ = base + size;
}

// Does nothing unless at least 1 MiB is unused. Afterwards top and limit coincide, so the next
// Reserve for any bytes opens a new chunk.
bool Arena::TrimLast(const char** oldBase, std::size_t* used, const char** newBase) {
    if (chunks_.empty() || static_cast<std::size_t>(limit_ - top_) < (std::size_t{1} << 20)) return false;
    char* base = chunks_.back().get();
    std::size_t size = static_cast<std::size_t>(limit_ - base);
    *used = static_cast<std::size_t>(top_ - base);
    Chunk exact = NewChunk(*used);
    std::memcpy(exact.get(), base, *used);
    *oldBase = base;
    *newBase = exact.get();
    allocated_ = allocated_ - size + *used;
    top_ = limit_ = exact.get() + *used;
    // This releases the old chunk, so the copy and the size calculation have to come before it.
    chunks_.back() = std::move(exact);
    sizes_.back() = *used;
    return true;
}

void Arena::Clear() {
    chunks_.clear();
    sizes_.clear();
    hugePages_ = false;
    top_ = limit_ = nullptr;
    allocated_ = 0;
}

void RecordStore::Reset(std::vector<FieldDef> fields) {
    fields_ = std::move(fields);
    layout_ = RecordLayout(fields_);
    arena_.Clear();
    records_.clear();
    records_.shrink_to_fit();
    live_ = 0;
    garbage_ = 0;
}

// Both vectors need an entry for each field. The run belongs to no id until Add or Replace
// receives the pointer.
const char* RecordStore::Build(const std::vector<std::string>& texts, const std::vector<double>& numbers) {
    std::vector<std::uint16_t> lengths(static_cast<std::size_t>(layout_.FieldCount()));
    std::size_t values = 0;
    for (std::size_t f = 0; f < lengths.size(); ++f) {
        // Longer texts are cut at 65535 bytes, the most a 16-bit length can hold.
        lengths[f] = static_cast<std::uint16_t>(std::min(texts[f].size(), kMaxFieldBytes));
        values += lengths[f];
    }
    arena_.Reserve(HeaderSizeFor(layout_, lengths.data()) + values);
    char* out = arena_.Top();
    char* bytes = out + WriteHeader(layout_, out, lengths.data(), numbers.data());
    for (std::size_t f = 0; f < lengths.size(); ++f) {
        std::memcpy(bytes, texts[f].data(), lengths[f]);
        bytes += lengths[f];
    }
    arena_.SetTop(bytes);
    return out;
}

std::uint32_t RecordStore::Add(const char* data) {
    records_.push_back(data);
    ++live_;
    return static_cast<std::uint32_t>(records_.size() - 1);
}

// The id must be live, as the old run is measured before its pointer is overwritten.
void RecordStore::Replace(std::uint32_t id, const char* data) {
    garbage_ += StoredSize(layout_, records_[id]);
    records_[id] = data;
}

void RecordStore::Remove(std::uint32_t id) {
    // Removing an id twice is harmless: the hole is noticed before garbage_ and live_ change.
    if (!records_[id]) return;
    garbage_ += StoredSize(layout_, records_[id]);
    records_[id] = nullptr;
    --live_;
}

std::size_t RecordStore::MemoryBytes() const {
    return arena_.AllocatedBytes() + records_.capacity() * sizeof(const char*);
}

void RecordStore::Shrink() {
    records_.shrink_to_fit();
    const char* oldBase = nullptr;
    const char* newBase = nullptr;
    std::size_t used = 0;
    if (arena_.TrimLast(&oldBase, &used, &newBase)) {
        // oldBase is freed: compare addresses as integers only.
        auto lo = reinterpret_cast<std::uintptr_t>(oldBase);
        // Only runs of the last chunk moved. They keep their distance from its start; holes and
        // runs in other chunks stay as they are.
        for (auto& r : records_) {
            auto at = reinterpret_cast<std::uintptr_t>(r);
            if (r && at >= lo && at < lo + used) r = newBase + (at - lo);
        }
    }
    arena_.AdviseHugePages();
}

// Old and new arena exist side by side until the move below, so the peak need is the old chunks
// plus the live data.
void RecordStore::Compact() {
    Arena fresh;
    for (auto& r : records_) {
        if (!r) continue;
        std::size_t size = StoredSize(layout_, r);
        fresh.Reserve(size);
        char* out = fresh.Top();
        std::memcpy(out, r, size);
        fresh.SetTop(out + size);
        r = out;
    }
    arena_ = std::move(fresh);
    garbage_ = 0;
    Shrink();
}

}  // namespace morvane::dataset
