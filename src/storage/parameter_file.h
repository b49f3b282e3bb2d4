#pragma once
// The parameter file: a 16-byte header and 23 field blocks of 80 bytes, always
// patched in place. Each item has a reader and a writer on a file already open
// for the command, and a form taking a path that opens and closes around the
// one item. Readers leave the caller's value as it was for every byte that lies
// past the end of a short file; opening a database refuses such a file first
// (CheckParameterFileSize).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/field_rows.h"
#include "storage/binary_file.h"

namespace morvane::storage {

enum class FieldType : std::uint8_t { Text, Number };

enum class Mark : std::uint8_t {
    ReadOnly = 13,     // 'P' when protected
    Cipher = 14,       // 'C' when stored ciphered from the next save on
    SavePending = 15,  // 'S' when the next open starts with Save enabled
};

inline constexpr std::int64_t kParameterFileSize = 1856;
inline constexpr std::int64_t kParameterHeaderSize = 16;
inline constexpr std::int64_t kFieldBlockSize = 80;
using morvane::kFieldCount;  // F01..F23
inline constexpr std::size_t kLabelSize = 15;
inline constexpr std::size_t kIdentifierSize = 12;
inline constexpr std::string_view kIdentifier = "Morvane V2.7";
// Identifier of the older 16-field databases, which only the converter opens.
inline constexpr std::string_view kSixteenFieldIdentifier = "Morvane V2.3";
inline constexpr std::int32_t kDefaultWidth = 145;
inline constexpr std::int32_t kMaxWidth = 600;

using morvane::FieldName;

// k = 0..22 is the block of field F(k+1).
constexpr std::int64_t FieldBlockOffset(int k) {
    return kParameterHeaderSize + kFieldBlockSize * k;
}
constexpr std::int64_t TypeOffset(int k) {
    return FieldBlockOffset(k) + 4;
}
constexpr std::int64_t LabelOffset(int k) {
    return FieldBlockOffset(k) + 25;
}
constexpr std::int64_t WidthOffset(int k) {
    return FieldBlockOffset(k) + 41;
}

// UnexpectedContent when the file is shorter than the template: it has lost
// field blocks, whose labels would read as empty and then be written over.
FileStatus CheckParameterFileSize(BinaryFile& file);

// The bytes actually read of the 12-byte identifier.
FileStatus ReadIdentifier(BinaryFile& file, std::string& identifier);
bool IsSixteenFieldIdentifier(std::string_view identifier);

// 15 bytes cut at the first zero; a 15-character label has no zero.
FileStatus ReadLabel(BinaryFile& file, int k, std::string& label);
// Label, a zero, then spaces: always 15 bytes, so an empty label reads back empty.
FileStatus WritePaddedLabel(BinaryFile& file, int k, std::string_view label);
std::string PaddedLabelBytes(std::string_view label);
// Label cut to 15 bytes and one zero, 16 bytes at most.
FileStatus WriteTerminatedLabel(BinaryFile& file, int k, std::string_view label);
// The bytes WriteTerminatedLabel writes; the ...Bytes and TypeWord forms of the
// other writers likewise give what they write, for a parameter file built in
// memory (storage::WriteAt).
std::string TerminatedLabelBytes(std::string_view label);

// Only the first byte counts: 'i' is Number, anything else Text.
FileStatus ReadType(BinaryFile& file, int k, FieldType& type);
// "integr" or "string".
FileStatus WriteType(BinaryFile& file, int k, FieldType type);
std::string_view TypeWord(FieldType type);

// Grid column width in pixels, 32-bit little-endian.
FileStatus ReadWidth(BinaryFile& file, int k, std::int32_t& width);
FileStatus WriteWidth(BinaryFile& file, int k, std::int32_t width);
std::string WidthBytes(std::int32_t width);

FileStatus ReadMark(BinaryFile& file, Mark mark, char& value);
FileStatus WriteMark(BinaryFile& file, Mark mark, char value);

// One item, the file opened and closed around it.
FileStatus ReadIdentifier(const std::filesystem::path& path, std::string& identifier);
FileStatus ReadLabel(const std::filesystem::path& path, int k, std::string& label);
FileStatus WritePaddedLabel(const std::filesystem::path& path, int k, std::string_view label);
FileStatus WriteTerminatedLabel(const std::filesystem::path& path, int k, std::string_view label);
FileStatus ReadType(const std::filesystem::path& path, int k, FieldType& type);
FileStatus WriteType(const std::filesystem::path& path, int k, FieldType type);
FileStatus ReadWidth(const std::filesystem::path& path, int k, std::int32_t& width);
FileStatus WriteWidth(const std::filesystem::path& path, int k, std::int32_t width);
FileStatus ReadMark(const std::filesystem::path& path, Mark mark, char& value);
FileStatus WriteMark(const std::filesystem::path& path, Mark mark, char value);

// Width typed at creation: 145 when the text is not a number (or is
// negative), 600 when above 600.
std::int32_t WidthFromEntry(std::string_view text);

}  // namespace morvane::storage
