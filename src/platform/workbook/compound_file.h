#pragma once
// The compound file container of .xls workbooks (and of password-protected
// .xlsx files): a small file system of sectors chained through an allocation
// table. Only what finding and reading a named stream needs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::workbook {

class CompoundFile {
public:
    // False when bytes are not a compound file or its header is broken.
    bool Open(std::string_view bytes, std::string& error);
    // Streams are found by name wherever they lie, without regard to case.
    bool Has(std::string_view name) const;
    // The stream's bytes, as far as its chain reaches. False when missing or
    // when its chain is broken before it starts.
    bool Read(std::string_view name, std::string& out) const;

private:
    struct Entry {
        std::string name;  // ASCII letters lowered; others as '?'
        std::uint8_t type = 0;
        std::uint32_t start = 0;
        std::uint64_t size = 0;
    };
    // Each of these reads one part of the file after the header and fills its members.
    bool LoadAllocationTable(std::uint64_t sectorCount, std::string& error);
    bool LoadDirectory(std::uint64_t sectorCount, std::string& error);
    void LoadMiniStream(std::uint64_t sectorCount);
    bool Chain(const std::vector<std::uint32_t>& table, std::uint32_t start, std::vector<std::uint32_t>& out,
               std::size_t maxLength) const;
    bool ReadRegular(std::uint32_t start, std::uint64_t size, std::string& out) const;
    bool ReadMini(std::uint32_t start, std::uint64_t size, std::string& out) const;
    const Entry* Find(std::string_view name) const;

    std::string_view bytes_;
    std::uint32_t sectorSize_ = 512;
    std::uint32_t miniSectorSize_ = 64;
    std::uint32_t miniCutoff_ = 4096;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> miniFat_;
    std::vector<Entry> entries_;
    std::string miniStream_;
};

}  // namespace morvane::workbook
