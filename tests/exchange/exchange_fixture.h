#pragma once
// The exchange tests' databases, and the means to read back what an import made.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "platform/dataset/dataset.h"
#include "storage/data_file.h"
#include "storage/parameter_file.h"
#include "support/scripted_dialog_service.h"
#include "support/scripted_progress.h"
#include "support/small_database.h"
#include "support/test_files.h"

namespace morvane::exchange::test_support {

using Labels = std::array<std::string, 22>;
using Rows = std::vector<storage::RowValues>;

using test::FolderNames;
using test::Row;

// base.par with these labels (empty = undefined) and base.xml with these rows.
inline void MakeDatabase(const std::string& base, const Labels& labels, const Rows& rows) {
    std::vector<test::FieldSpec> fields;
    for (int k = 0; k < 22; ++k) fields.push_back({k, labels[static_cast<std::size_t>(k)]});
    test::WriteDatabase(base, fields, rows);
}

// The records of a data file as the program loads them, in file order.
inline Rows ReadRows(const std::string& xml) {
    dataset::Dataset data;
    data.LoadFromFile(xml);
    Rows rows;
    for (int r = 0; r < data.RecordCount(); ++r) {
        storage::RowValues values;
        for (int k = 0; k < 23; ++k)
            values[static_cast<std::size_t>(k)] = std::string(data.DisplayText(r, k));
        rows.push_back(values);
    }
    return rows;
}

inline std::array<std::string, 23> ReadLabels(const std::string& par) {
    std::array<std::string, 23> labels;
    for (int k = 0; k < 23; ++k)
        EXPECT_EQ(storage::ReadLabel(FsPath(par), k, labels[static_cast<std::size_t>(k)]),
                  storage::FileStatus::Ok);
    return labels;
}

// A dBase III table of the given character fields, one record per row.
inline std::string SmallTable(const std::vector<std::string>& names,
                              const std::vector<std::vector<std::string>>& rows, int width = 8) {
    const auto fields = static_cast<int>(names.size());
    const int headerLength = 32 + 32 * fields + 1;
    const int recordLength = 1 + width * fields;
    std::string out(32, '\0');
    out[0] = 0x03;
    out[4] = static_cast<char>(rows.size());
    out[8] = static_cast<char>(headerLength & 0xFF);
    out[9] = static_cast<char>(headerLength >> 8);
    out[10] = static_cast<char>(recordLength & 0xFF);
    out[11] = static_cast<char>(recordLength >> 8);
    out[29] = 0x03;
    for (const std::string& name : names) {
        std::string d(32, '\0');
        d.replace(0, name.size(), name);
        d[11] = 'C';
        d[16] = static_cast<char>(width);
        out += d;
    }
    out += '\x0D';
    for (const auto& row : rows) {
        out += ' ';
        for (const std::string& v : row)
            out += v + std::string(static_cast<std::size_t>(width) - v.size(), ' ');
    }
    return out + '\x1A';
}

// Characters of Windows-1252 between 0x80 and 0xA0, which every import once
// turned into "?": "sœur l’été – “oui” … • ™ Œuvre", and a picture list value
// with a no-break space.
inline const std::string kWindows1252Text = "s\x9Cur l\x92\xE9t\xE9 \x96 \x93oui\x94 \x85 \x95 \x99 \x8Cuvre";
inline const std::string kPictureList =
    "mer\xA0"
    "2024.jpg";

struct DbaseField {
    std::string name;
    char type = 'C';  // 'C' character, 'M' memo
    int width = 10;
};

struct DbaseTableShape {
    std::vector<DbaseField> fields;
    std::vector<std::vector<std::string>> rows;  // raw bytes, in the table's code page
    std::uint8_t languageDriver = 0x03;          // Windows-1252
    // The dBase 7 layout, whose field names run to 32 bytes; its code page is
    // named by driverName.
    bool level7 = false;
    std::string driverName = "DBWINWE0";
};

// A table at dbfPath and, when it has memo fields, their .dbt beside it.
inline void WriteDbaseTable(const std::string& dbfPath, const DbaseTableShape& shape) {
    const std::size_t descriptorSize = shape.level7 ? 48 : 32;
    const std::size_t start = shape.level7 ? 68 : 32;
    const std::size_t headerLength = start + descriptorSize * shape.fields.size() + 1;
    std::size_t recordLength = 1;
    bool memos = false;
    for (const DbaseField& f : shape.fields) {
        recordLength += static_cast<std::size_t>(f.width);
        memos = memos || f.type == 'M';
    }
    const auto put16 = [](std::string& s, std::size_t at, std::size_t v) {
        s[at] = static_cast<char>(v & 0xFF);
        s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    std::string out(start, '\0');
    out[0] = static_cast<char>(shape.level7 ? (memos ? 0x8C : 0x04) : (memos ? 0x83 : 0x03));
    put16(out, 4, shape.rows.size());
    put16(out, 8, headerLength);
    put16(out, 10, recordLength);
    out[29] = static_cast<char>(shape.languageDriver);
    if (shape.level7) out.replace(32, shape.driverName.size(), shape.driverName);
    for (const DbaseField& f : shape.fields) {
        std::string d(descriptorSize, '\0');
        d.replace(0, f.name.size(), f.name);
        const std::size_t typeAt = shape.level7 ? 32 : 11;
        d[typeAt] = f.type;
        d[shape.level7 ? 33 : 16] = static_cast<char>(f.width);
        out += d;
    }
    out += '\x0D';
    // Memo block 0 is the header: the next free block, and 512-byte blocks.
    std::string memo(512, '\0');
    put16(memo, 20, 512);
    for (const auto& row : shape.rows) {
        out += ' ';
        for (std::size_t k = 0; k < shape.fields.size(); ++k) {
            const auto width = static_cast<std::size_t>(shape.fields[k].width);
            std::string v = k < row.size() ? row[k] : std::string();
            if (shape.fields[k].type == 'M' && !v.empty()) {
                const std::string block = std::to_string(memo.size() / 512);
                memo += v + "\x1A\x1A";
                memo.resize((memo.size() + 511) / 512 * 512, '\0');
                v = std::string(width - block.size(), ' ') + block;
            }
            v.resize(width, ' ');
            out += v;
        }
    }
    test::WriteBytes(dbfPath, out + '\x1A');
    if (!memos) return;
    put16(memo, 0, memo.size() / 512);
    test::WriteBytes(dbfPath.substr(0, dbfPath.size() - 3) + "dbt", memo);
}

}  // namespace morvane::exchange::test_support
