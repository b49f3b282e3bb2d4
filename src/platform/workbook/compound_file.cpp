/*
 * Opens a compound file held in memory and reads named streams out of it. Open checks the header,
 * then loads the allocation table, the directory and the mini stream in that order, since the
 * later steps follow chains through the table and the last one needs the root entry. Read then
 * finds a stream by its lowered name and, by its size, collects it from regular sectors or from
 * the mini stream. The object keeps a view of the bytes, not a copy, so the caller's buffer must
 * outlive it.
 */
#include "platform/workbook/compound_file.h"

#include <algorithm>
#include <cstring>

namespace morvane::workbook {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
// Values above this are markers, not sector numbers. Code that follows a chain must test for them
// before turning a number into an offset.
constexpr std::uint32_t kMaxRegular = 0xFFFFFFFA;

std::uint32_t U32(std::string_view b, std::size_t at) {
    // Reading past the end gives a value above kMaxRegular, so a truncated table looks like a
    // broken chain and not like a link to sector 0. U16 does the same with 0xFFFF.
    if (at + 4 > b.size()) return 0xFFFFFFFF;
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    // The top byte is cast before its shift, because a byte of 0x80 or more shifted by 24 would
    // not fit a signed int.
    return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t U16(std::string_view b, std::size_t at) {
    if (at + 2 > b.size()) return 0xFFFF;
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

}  // namespace

bool CompoundFile::Open(std::string_view bytes, std::string& error) {
    bytes_ = bytes;
    if (bytes.size() < 512 || bytes.substr(0, 8) != std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        error = "not a compound file";
        return false;
    }
    std::uint16_t shift = U16(bytes, 0x1E);
    std::uint16_t miniShift = U16(bytes, 0x20);
    if ((shift != 9 && shift != 12) || miniShift != 6) {
        error = "compound file with an unknown sector size";
        return false;
    }
    sectorSize_ = 1u << shift;
    miniSectorSize_ = 1u << miniShift;
    miniCutoff_ = U32(bytes, 0x38);
    if (miniCutoff_ != 4096) miniCutoff_ = 4096;
    // Rounded up, so a partial last sector counts. The loaders use this number as the limit for
    // chains and table sizes read from the file.
    const std::uint64_t sectorCount = (bytes.size() + sectorSize_ - 1) / sectorSize_;
    if (!LoadAllocationTable(sectorCount, error) || !LoadDirectory(sectorCount, error)) return false;
    LoadMiniStream(sectorCount);
    return true;
}

bool CompoundFile::LoadAllocationTable(std::uint64_t sectorCount, std::string& error) {
    // The sectors of the allocation table: 109 listed in the header, the rest
    // in a chain of DIFAT sectors.
    const std::string_view bytes = bytes_;
    std::vector<std::uint32_t> fatSectors;
    std::uint32_t fatCount = U32(bytes, 0x2C);
    if (fatCount > sectorCount) {
        error = "compound file header lists more table sectors than the file holds";
        return false;
    }
    for (int i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(U32(bytes, 0x4C + 4 * i));
    std::uint32_t difat = U32(bytes, 0x44);
    std::uint64_t guard = 0;
    // The last slot of a DIFAT sector links to the next one: of the 128 slots in 512 bytes, 127
    // name table sectors.
    const std::uint32_t perDifat = sectorSize_ / 4 - 1;
    // The guard ends a DIFAT chain that loops, since it cannot have more links than the file has
    // sectors.
    while (fatSectors.size() < fatCount && difat <= kMaxRegular && guard++ < sectorCount) {
        std::size_t base = (static_cast<std::size_t>(difat) + 1) * sectorSize_;
        if (base + sectorSize_ > bytes.size()) break;
        for (std::uint32_t i = 0; i < perDifat && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(U32(bytes, base + 4 * i));
        difat = U32(bytes, base + 4 * perDifat);
    }
    for (std::uint32_t s : fatSectors) {
        if (s > kMaxRegular) continue;
        // The header takes the place of one sector, so sector 0 starts at sectorSize_. The same +1
        // stands wherever a regular sector number becomes an offset.
        std::size_t base = (static_cast<std::size_t>(s) + 1) * sectorSize_;
        if (base >= bytes.size()) continue;
        for (std::uint32_t i = 0; i < sectorSize_ / 4; ++i) fat_.push_back(U32(bytes, base + 4 * i));
    }
    if (fat_.empty()) {
        error = "compound file without an allocation table";
        return false;
    }
    return true;
}

bool CompoundFile::LoadDirectory(std::uint64_t sectorCount, std::string& error) {
    const std::string_view bytes = bytes_;
    std::vector<std::uint32_t> dirChain;
    // Chain also returns true for a start that is already the end marker, hence the separate test
    // for an empty chain.
    if (!Chain(fat_, U32(bytes, 0x30), dirChain, sectorCount) || dirChain.empty()) {
        error = "compound file directory cannot be followed";
        return false;
    }
    for (std::uint32_t s : dirChain) {
        std::size_t base = (static_cast<std::size_t>(s) + 1) * sectorSize_;
        // Directory entries are 128 bytes long, 4 to a sector of 512 bytes and 32 to one of 4096.
        // Unused ones, of type 0, are left out, so an index into entries_ is not the entry's
        // number in the file.
        for (std::uint32_t off = 0; off + 128 <= sectorSize_; off += 128) {
            std::size_t e = base + off;
            if (e + 128 > bytes.size()) break;
            Entry entry;
            entry.type = static_cast<std::uint8_t>(bytes[e + 0x42]);
            if (entry.type == 0) continue;
            std::uint16_t nameBytes = U16(bytes, e + 0x40);
            if (nameBytes > 64) nameBytes = 64;
            for (std::size_t k = 0; k + 1 < nameBytes; k += 2) {
                std::uint16_t ch = U16(bytes, e + k);
                if (ch == 0) break;
                entry.name += ch < 0x80 ? static_cast<char>(ch) : '?';
            }
            entry.name = Lower(entry.name);
            entry.start = U32(bytes, e + 0x74);
            entry.size = U32(bytes, e + 0x78);
            // The upper half of the size is read for 4096-byte sectors alone; with 512-byte
            // sectors the field is ignored.
            if (sectorSize_ == 4096) entry.size |= static_cast<std::uint64_t>(U32(bytes, e + 0x7C)) << 32;
            entries_.push_back(entry);
        }
    }
    // LoadMiniStream takes the front entry as the root and Find skips it, so both rely on this
    // test.
    if (entries_.empty() || entries_.front().type != 5) {
        error = "compound file without a root entry";
        return false;
    }
    return true;
}

void CompoundFile::LoadMiniStream(std::uint64_t sectorCount) {
    // The mini stream lives in the root entry's chain; its table in its own.
    const std::string_view bytes = bytes_;
    std::vector<std::uint32_t> miniFatChain;
    // A missing mini table is no error here: Open still succeeds, and streams in regular sectors
    // can be read.
    if (Chain(fat_, U32(bytes, 0x3C), miniFatChain, std::min<std::uint64_t>(U32(bytes, 0x40), sectorCount))) {
        for (std::uint32_t s : miniFatChain) {
            std::size_t base = (static_cast<std::size_t>(s) + 1) * sectorSize_;
            for (std::uint32_t i = 0; i < sectorSize_ / 4; ++i) miniFat_.push_back(U32(bytes, base + 4 * i));
        }
    }
    const Entry& root = entries_.front();
    (void)ReadRegular(root.start, std::min<std::uint64_t>(root.size, bytes.size()), miniStream_);
}

bool CompoundFile::Chain(const std::vector<std::uint32_t>& table, std::uint32_t start,
                         std::vector<std::uint32_t>& out, std::size_t maxLength) const {
    // A chain that loops is cut where it could no longer be real.
    out.clear();
    std::uint32_t s = start;
    while (s != kEndOfChain) {
        // A bad link or a full list ends the walk but keeps the sectors found so far, so a damaged
        // stream can be read in part. False means that not even the first sector was usable. A
        // loop such as 5, 6, 5 is cut at maxLength.
        if (s > kMaxRegular || s >= table.size() || out.size() >= maxLength) return !out.empty();
        out.push_back(s);
        s = table[s];
    }
    return true;
}

bool CompoundFile::ReadRegular(std::uint32_t start, std::uint64_t size, std::string& out) const {
    out.clear();
    std::vector<std::uint32_t> chain;
    if (size > bytes_.size()) size = bytes_.size();
    // The limit comes from the size: 1000 bytes in sectors of 512 allow 1000 / 512 + 1 = 2 links.
    // Size was capped to the file's length first, so a wild value cannot inflate the limit or the
    // reserve below.
    if (!Chain(fat_, start, chain, static_cast<std::size_t>(size / sectorSize_ + 1))) return false;
    out.reserve(static_cast<std::size_t>(size));
    for (std::uint32_t s : chain) {
        if (out.size() >= size) break;
        std::size_t base = (static_cast<std::size_t>(s) + 1) * sectorSize_;
        if (base >= bytes_.size()) break;
        // The last piece is cut to the stream's size, or to the end of the file when that comes
        // first; out may then be shorter than size although the result is true.
        std::size_t n = std::min<std::size_t>(
            {sectorSize_, bytes_.size() - base, static_cast<std::size_t>(size) - out.size()});
        out.append(bytes_.substr(base, n));
    }
    return true;
}

bool CompoundFile::ReadMini(std::uint32_t start, std::uint64_t size, std::string& out) const {
    out.clear();
    std::vector<std::uint32_t> chain;
    if (!Chain(miniFat_, start, chain, static_cast<std::size_t>(size / miniSectorSize_ + 1))) return false;
    for (std::uint32_t s : chain) {
        if (out.size() >= size) break;
        // No +1 here: mini sectors are counted from the start of the mini stream, which has no
        // header.
        std::size_t base = static_cast<std::size_t>(s) * miniSectorSize_;
        if (base >= miniStream_.size()) break;
        std::size_t n = std::min<std::size_t>(
            {miniSectorSize_, miniStream_.size() - base, static_cast<std::size_t>(size) - out.size()});
        out.append(miniStream_, base, n);
    }
    return true;
}

const CompoundFile::Entry* CompoundFile::Find(std::string_view name) const {
    std::string wanted = Lower(name);
    // Type 2 marks a stream; storages and the root never match. The first match in directory order
    // wins, whichever storage holds it.
    for (std::size_t i = 1; i < entries_.size(); ++i)
        if (entries_[i].type == 2 && entries_[i].name == wanted) return &entries_[i];
    return nullptr;
}

bool CompoundFile::Has(std::string_view name) const {
    return Find(name) != nullptr;
}

bool CompoundFile::Read(std::string_view name, std::string& out) const {
    const Entry* e = Find(name);
    if (!e) return false;
    // The size alone tells which table start belongs to: 4095 bytes lie in the mini stream, 4096
    // in regular sectors.
    if (e->size < miniCutoff_) return ReadMini(e->start, e->size, out);
    return ReadRegular(e->start, e->size, out);
}

}  // namespace morvane::workbook
