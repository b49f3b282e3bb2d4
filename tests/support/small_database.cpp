/*
 * Builds a parameter file and a data file from the installation templates, then adjusts both field
 * by field. The data file gets its rows first and is then reopened for the numeric declarations.
 * File status checks are EXPECTs, so a failed step marks the test as failed but the remaining
 * steps still run and the path is still returned.
 */
#include "support/small_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/field_rows.h"
#include "storage/binary_file.h"
#include "storage/parameter_file.h"
#include "support/test_files.h"

namespace morvane::test {

std::string WriteDatabase(const std::string& base, const std::vector<FieldSpec>& fields,
                          const std::vector<storage::RowValues>& rows, OtherLabels others) {
    using storage::FileStatus;
    const std::string par = base + ".par", xml = base + ".xml";
    // An existing parameter file is kept, so a second call on the same base adds to the labels,
    // widths and types set earlier.
    if (!std::filesystem::exists(par)) std::filesystem::copy_file(DataDir() + "/Morvane_par.ref", par);
    std::filesystem::remove(xml);
    EXPECT_EQ(storage::BuildDataFile(DataDir() + "/Morvane_xml.ref", xml, storage::RowsFrom(rows)),
              FileStatus::Ok);
    storage::BinaryFile parFile, xmlFile;
    EXPECT_EQ(parFile.Open(par, storage::BinaryFile::Mode::ReadWrite), FileStatus::Ok);
    EXPECT_EQ(xmlFile.Open(xml, storage::BinaryFile::Mode::ReadWrite), FileStatus::Ok);
    // Must come before the loop over the given fields, or it would wipe the labels written there.
    if (others == OtherLabels::Empty) {
        for (int k = 0; k < kUserFieldCount; ++k) {
            EXPECT_EQ(storage::WritePaddedLabel(parFile, k, ""), FileStatus::Ok);
        }
    }
    for (const FieldSpec& f : fields) {
        if (f.label) {
            EXPECT_EQ(storage::WritePaddedLabel(parFile, f.k, *f.label), FileStatus::Ok);
        }
        if (f.width) {
            EXPECT_EQ(storage::WriteWidth(parFile, f.k, *f.width), FileStatus::Ok);
        }
        // A number needs both files changed. The declaration counts fields from 1, so k = 0 is
        // declared as field 1.
        if (f.number) {
            EXPECT_EQ(storage::WriteType(parFile, f.k, storage::FieldType::Number), FileStatus::Ok);
            EXPECT_EQ(storage::WriteNumericDeclaration(xmlFile, f.k + 1), FileStatus::Ok);
        }
    }
    return xml;
}

std::vector<dataset::FieldDef> TemplateFields(std::initializer_list<int> numberFields) {
    std::vector<dataset::FieldDef> fields;
    for (int k = 0; k < kFieldCount; ++k) {
        if (std::find(numberFields.begin(), numberFields.end(), k) != numberFields.end())
            fields.push_back({FieldName(k), dataset::FieldKind::Number, 0});
        else
            fields.push_back({FieldName(k), dataset::FieldKind::Text, k == kFieldCount - 1 ? 9000 : 4000});
    }
    return fields;
}

// An index given twice keeps its later value.
storage::RowValues Row(std::initializer_list<std::pair<int, std::string>> values) {
    storage::RowValues row;
    for (const auto& [k, value] : values) row[static_cast<std::size_t>(k)] = value;
    return row;
}

}  // namespace morvane::test
