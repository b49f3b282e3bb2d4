#pragma once
// The exchange tests' databases, and the means to read back what an import made.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "base/scripted_dialog_service.h"
#include "base/scripted_progress.h"
#include "platform/dataset/dataset.h"
#include "storage/data_file.h"
#include "storage/parameter_file.h"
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

}  // namespace morvane::exchange::test_support
