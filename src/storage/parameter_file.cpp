/*
 * Reads and patches single items of the parameter file at fixed byte offsets and reports success
 * or failure as a FileStatus. The functions taking a BinaryFile do the work; those taking a path
 * run the same function through WithFile, which opens and closes the file around it. Functions for
 * a field block check the block number before computing an offset from it, since a bad number
 * would point into the header or past the end. Turning a value into bytes is kept apart from
 * writing them.
 */
#include "storage/parameter_file.h"

#include <algorithm>
#include <array>

namespace morvane::storage {
namespace {

bool ValidBlock(int k) {
    return k >= 0 && k < kFieldCount;
}

// op runs only on a file that opened, and Close is called even when op failed. The status of op
// wins over that of Close, but a failure that shows up only on closing still reaches the caller.
template <typename Op>
FileStatus WithFile(const std::filesystem::path& path, BinaryFile::Mode mode, Op op) {
    BinaryFile file;
    if (FileStatus s = file.Open(path, mode); s != FileStatus::Ok) return s;
    FileStatus s = op(file);
    FileStatus closed = file.Close();
    return s != FileStatus::Ok ? s : closed;
}

constexpr auto kRead = BinaryFile::Mode::Read;
constexpr auto kWrite = BinaryFile::Mode::ReadWrite;

}  // namespace

FileStatus ReadIdentifier(BinaryFile& file, std::string& identifier) {
    std::array<char, kIdentifierSize> buf{};
    std::size_t got = 0;
    FileStatus s = file.ReadAt(0, buf.data(), buf.size(), &got);
    // Only the bytes read are taken, so a file cut off after 5 bytes gives a 5-character
    // identifier, not one filled up with zeros.
    if (s == FileStatus::Ok) identifier.assign(buf.data(), got);
    return s;
}

FileStatus CheckParameterFileSize(BinaryFile& file) {
    // A size that cannot be known is left to the reads to report.
    const std::int64_t size = file.Size();
    // The limit is 16 + 23 * 80 = 1856: a file of 1855 bytes is refused, one of 1856 or more
    // passes.
    return size >= 0 && size < kParameterFileSize ? FileStatus::UnexpectedContent : FileStatus::Ok;
}

bool IsSixteenFieldIdentifier(std::string_view identifier) {
    return identifier == kSixteenFieldIdentifier;
}

FileStatus ReadLabel(BinaryFile& file, int k, std::string& label) {
    if (!ValidBlock(k)) return FileStatus::SeekFailed;
    std::array<char, kLabelSize> buf{};
    FileStatus s = file.ReadAt(LabelOffset(k), buf.data(), buf.size());
    if (s != FileStatus::Ok) return s;
    // find returns the end when there is no zero, so a label filling all 15 bytes is taken whole.
    label.assign(buf.data(), std::find(buf.begin(), buf.end(), '\0') - buf.begin());
    return s;
}

std::string PaddedLabelBytes(std::string_view label) {
    std::string buf(kLabelSize, ' ');
    label = label.substr(0, kLabelSize);
    buf.replace(0, label.size(), label);
    // "Name" becomes 4 letters, a zero at index 4 and 10 spaces, which overwrites all of a longer
    // label that stood there. With 15 characters there is no room for the zero.
    if (label.size() < kLabelSize) buf[label.size()] = '\0';
    return buf;
}

FileStatus WritePaddedLabel(BinaryFile& file, int k, std::string_view label) {
    if (!ValidBlock(k)) return FileStatus::SeekFailed;
    return file.WriteAt(LabelOffset(k), PaddedLabelBytes(label));
}

std::string TerminatedLabelBytes(std::string_view label) {
    std::string buf(label.substr(0, kLabelSize));
    // A 15-character label gives 16 bytes, which run from byte 25 of the block to byte 40, just
    // before the width at 41. A shorter one leaves old bytes behind its zero, and ReadLabel cuts
    // those off.
    buf += '\0';
    return buf;
}

FileStatus WriteTerminatedLabel(BinaryFile& file, int k, std::string_view label) {
    if (!ValidBlock(k)) return FileStatus::SeekFailed;
    return file.WriteAt(LabelOffset(k), TerminatedLabelBytes(label));
}

FileStatus ReadType(BinaryFile& file, int k, FieldType& type) {
    if (!ValidBlock(k)) return FileStatus::SeekFailed;
    char first = 0;
    std::size_t got = 0;
    FileStatus s = file.ReadAt(TypeOffset(k), &first, 1, &got);
    // Without the test of got, a read past the end would leave first at 0 and turn the caller's
    // type into Text.
    if (s == FileStatus::Ok && got == 1) type = first == 'i' ? FieldType::Number : FieldType::Text;
    return s;
}

std::string_view TypeWord(FieldType type) {
    // Both words have 6 letters, so writing one over the other leaves nothing of the old word.
    return type == FieldType::Number ? "integr" : "string";
}

FileStatus WriteType(BinaryFile& file, int k, FieldType type) {
    if (!ValidBlock(k)) return FileStatus::SeekFailed;
    return file.WriteAt(TypeOffset(k), TypeWord(type));
}

FileStatus ReadWidth(BinaryFile& file, int k, std::int32_t& width) {
    if (!ValidBlock(k)) return FileStatus::SeekFailed;
    // Start from the caller's value so that bytes past the end keep theirs.
    auto bits = static_cast<std::uint32_t>(width);
    std::array<unsigned char, 4> buf;
    for (int i = 0; i < 4; ++i) buf[i] = static_cast<unsigned char>(bits >> (8 * i));
    FileStatus s = file.ReadAt(WidthOffset(k), buf.data(), buf.size());
    if (s != FileStatus::Ok) return s;
    bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(buf[i]) << (8 * i);
    width = static_cast<std::int32_t>(bits);
    return s;
}

std::string WidthBytes(std::int32_t width) {
    const auto bits = static_cast<std::uint32_t>(width);
    std::string buf(4, '\0');
    // Lowest byte first, whatever the byte order of the machine: 145 is stored as 91 00 00 00 and
    // 600 as 58 02 00 00 (hex).
    for (int i = 0; i < 4; ++i) buf[static_cast<std::size_t>(i)] = static_cast<char>(bits >> (8 * i));
    return buf;
}

FileStatus WriteWidth(BinaryFile& file, int k, std::int32_t width) {
    if (!ValidBlock(k)) return FileStatus::SeekFailed;
    return file.WriteAt(WidthOffset(k), WidthBytes(width));
}

FileStatus ReadMark(BinaryFile& file, Mark mark, char& value) {
    // The enum value of a mark is its byte offset, 13 to 15, at the end of the 16-byte header.
    return file.ReadAt(static_cast<std::int64_t>(mark), &value, 1);
}

FileStatus WriteMark(BinaryFile& file, Mark mark, char value) {
    // The length of 1 is given outright, so a zero character is written as a byte too.
    return file.WriteAt(static_cast<std::int64_t>(mark), std::string_view(&value, 1));
}

FileStatus ReadIdentifier(const std::filesystem::path& path, std::string& identifier) {
    return WithFile(path, kRead, [&](BinaryFile& f) { return ReadIdentifier(f, identifier); });
}
FileStatus ReadLabel(const std::filesystem::path& path, int k, std::string& label) {
    return WithFile(path, kRead, [&](BinaryFile& f) { return ReadLabel(f, k, label); });
}
FileStatus WritePaddedLabel(const std::filesystem::path& path, int k, std::string_view label) {
    return WithFile(path, kWrite, [&](BinaryFile& f) { return WritePaddedLabel(f, k, label); });
}
FileStatus WriteTerminatedLabel(const std::filesystem::path& path, int k, std::string_view label) {
    return WithFile(path, kWrite, [&](BinaryFile& f) { return WriteTerminatedLabel(f, k, label); });
}
FileStatus ReadType(const std::filesystem::path& path, int k, FieldType& type) {
    return WithFile(path, kRead, [&](BinaryFile& f) { return ReadType(f, k, type); });
}
FileStatus WriteType(const std::filesystem::path& path, int k, FieldType type) {
    return WithFile(path, kWrite, [&](BinaryFile& f) { return WriteType(f, k, type); });
}
FileStatus ReadWidth(const std::filesystem::path& path, int k, std::int32_t& width) {
    return WithFile(path, kRead, [&](BinaryFile& f) { return ReadWidth(f, k, width); });
}
FileStatus WriteWidth(const std::filesystem::path& path, int k, std::int32_t width) {
    return WithFile(path, kWrite, [&](BinaryFile& f) { return WriteWidth(f, k, width); });
}
FileStatus ReadMark(const std::filesystem::path& path, Mark mark, char& value) {
    return WithFile(path, kRead, [&](BinaryFile& f) { return ReadMark(f, mark, value); });
}
FileStatus WriteMark(const std::filesystem::path& path, Mark mark, char value) {
    return WithFile(path, kWrite, [&](BinaryFile& f) { return WriteMark(f, mark, value); });
}

std::int32_t WidthFromEntry(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return kDefaultWidth;
    std::int32_t value = 0;
    // Every character is checked, even once the value has stopped growing: "6000000" stays at 6000
    // and ends as 600, while "12a" and "80 " give 145. The value never exceeds 600 * 10 + 9 =
    // 6009, so it cannot overflow.
    for (char c : text) {
        if (c < '0' || c > '9') return kDefaultWidth;
        // Saturate: anything that large is stored as the ceiling anyway.
        if (value <= kMaxWidth) value = value * 10 + (c - '0');
    }
    // A negative column width has no meaning for the grid.
    if (negative && value != 0) return kDefaultWidth;
    // "-0" also gets here and gives 0, since the sign counts only for a nonzero value.
    return value > kMaxWidth ? kMaxWidth : value;
}

}  // namespace morvane::storage
