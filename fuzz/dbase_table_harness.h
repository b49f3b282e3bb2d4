#pragma once
// One fuzz input for the dBase table reader: a flag byte (bit 0: a memo file
// is there, bit 1: it is a FoxPro one), four bytes giving the table's length
// (little-endian, taken modulo what follows), the table, then the memo file.
// Shared by the libFuzzer target and the corpus replay test.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dbase/dbase_table.h"

namespace morvane::fuzz {

struct DbaseRunResult {
    bool opened = false;
    std::uint32_t records = 0;
    // False when the reader broke one of its promises.
    bool consistent = true;
};

inline constexpr std::size_t kFuzzValueLimit = 9000;

inline std::string MakeDbaseInput(const std::string& table, const std::optional<std::string>& memo,
                                  bool foxPro) {
    std::string out(1, static_cast<char>((memo ? 1 : 0) | (foxPro ? 2 : 0)));
    const auto n = static_cast<std::uint32_t>(table.size());
    for (int i = 0; i < 4; ++i) out += static_cast<char>(n >> (8 * i));
    return out + table + (memo ? *memo : std::string());
}

inline DbaseRunResult RunDbaseInput(const std::uint8_t* data, std::size_t size) {
    DbaseRunResult result;
    if (size < 5) return result;
    const std::uint8_t flags = data[0];
    const std::uint32_t said =
        static_cast<std::uint32_t>(data[1]) | static_cast<std::uint32_t>(data[2]) << 8 |
        static_cast<std::uint32_t>(data[3]) << 16 | static_cast<std::uint32_t>(data[4]) << 24;
    const std::size_t rest = size - 5;
    const std::size_t tableSize = rest == 0 ? 0 : said % (rest + 1);
    const char* bytes = reinterpret_cast<const char*>(data + 5);
    std::string table(bytes, tableSize);
    std::optional<std::string> memo;
    if (flags & 1) memo.emplace(bytes + tableSize, rest - tableSize);

    for (char languageFlag : {'F', 'E'}) {
        dbase::Table reader;
        reader.SetValueLimit(kFuzzValueLimit);
        if (reader.OpenBytes(table, memo, (flags & 2) != 0, languageFlag) != dbase::TableError::None) {
            if (reader.ErrorDetail().empty()) result.consistent = false;
            return result;
        }
        result.opened = true;
        std::vector<std::string> values;
        std::uint32_t records = 0;
        for (;;) {
            const dbase::Table::Step step = reader.Next(values);
            if (step != dbase::Table::Step::Record) {
                if (step == dbase::Table::Step::Failed && reader.ErrorDetail().empty())
                    result.consistent = false;
                break;
            }
            ++records;
            if (values.size() != reader.Fields().size()) result.consistent = false;
            for (const std::string& v : values)
                if (v.size() > kFuzzValueLimit) result.consistent = false;
        }
        if (records > reader.RecordsRead() || reader.RecordsRead() > reader.RecordCount())
            result.consistent = false;
        result.records = records;
    }
    return result;
}

}  // namespace morvane::fuzz
