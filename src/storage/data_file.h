#pragma once
// The data file as the program's own writers see it: the template's fixed
// offsets, the row syntax with its escaping table, and the landmarks that the
// writers patching an engine-saved file look for.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/binary_file.h"

namespace morvane::storage {

// Values of F01..F23, Windows-1252 bytes, unescaped.
using RowValues = std::array<std::string, 23>;

inline constexpr std::string_view kXmlStart = "<?xml version=";
inline constexpr std::string_view kRowDataTag = "<ROWDATA>";
inline constexpr std::string_view kFieldsEndTag = "</FIELDS>";
inline constexpr std::string_view kClosingTags = "</ROWDATA></DATAPACKET>";

// Offsets in the data template.
inline constexpr std::int64_t kTemplateRowDataOffset = 1438;
inline constexpr std::int64_t kTemplateRowsOffset = 1447;
inline constexpr std::int64_t kTemplateSize = kTemplateRowsOffset + 23;
inline constexpr int kDeclarationSlotSize = 57;
inline constexpr int kNumericDeclarationSize = 55;

// Slot of the declaration of F(n), n = 2..21.
constexpr std::int64_t DeclarationSlotOffset(int n) {
    return 149 + kDeclarationSlotSize * (n - 2);
}

// `<FIELD attrname="Fnn" fieldtype="r8"/>` padded with spaces to 55 bytes.
std::string NumericDeclaration(int n);

// Appends the escaped form of every byte of value to out.
void EscapeValue(std::string_view value, std::string& out);
std::string EscapeValue(std::string_view value);

// Appends one ROW element with all 23 attributes, empty ones included.
void AppendRow(std::string& out, const RowValues& values);

// Copies the data template to target, whole or not at all; with overwrite
// false an existing target makes the copy fail. False on any failure.
[[nodiscard]] bool CopyDataTemplate(const std::filesystem::path& templatePath,
                                    const std::filesystem::path& target, bool overwrite);

// Writes the numeric declaration of F(n) into its slot of an open template copy.
// n outside 2..21 has no slot and fails with SeekFailed.
FileStatus WriteNumericDeclaration(BinaryFile& file, int n);

// Writes one row at the current position, in one write.
FileStatus WriteRow(BinaryFile& file, const RowValues& values);

FileStatus WriteClosingTags(BinaryFile& file);

// Positions an open data file over its closing tags so that rows can be
// appended. Fails with UnexpectedContent when the last 23 bytes are not the
// closing tags, as writing over anything else would corrupt the file.
FileStatus PositionForAppend(BinaryFile& file);

// First offset in [first, last] at which tag starts, reading only what the
// window needs. Nothing found leaves offset empty and returns Ok.
FileStatus FindTag(BinaryFile& file, std::string_view tag, std::int64_t first, std::int64_t last,
                   std::optional<std::int64_t>& offset);

// A row source for the builders: fills the values of the next record and
// returns true, or returns false when there are no more.
using RowSource = std::function<bool(RowValues&)>;

// The rows of a list, in order; the list must outlive the source.
inline RowSource RowsFrom(const std::vector<RowValues>& rows) {
    return [&rows, next = std::size_t{0}](RowValues& values) mutable {
        if (next == rows.size()) return false;
        values = rows[next++];
        return true;
    };
}

// Builds a data file by rows, whole or not at all: the template up to offset
// 1447 (never over an existing file), the rows, the closing tags. OpenFailed
// when the template cannot be read or the file begun.
FileStatus BuildDataFile(const std::filesystem::path& templatePath, const std::filesystem::path& target,
                         const RowSource& rows);

// Appends rows over the closing tags of an existing data file and writes the
// tags again.
FileStatus AppendRows(const std::filesystem::path& target, const RowSource& rows);

// "<ROWDATA>" from byte 600 to 9990, where the type conversion expects it.
inline FileStatus FindRowDataTag(BinaryFile& file, std::optional<std::int64_t>& offset) {
    return FindTag(file, kRowDataTag, 600, 9990, offset);
}

// "</FIELDS>" from byte 400 to 9990, where the converter expects it.
inline FileStatus FindFieldsEndTag(BinaryFile& file, std::optional<std::int64_t>& offset) {
    return FindTag(file, kFieldsEndTag, 400, 9990, offset);
}

}  // namespace morvane::storage
