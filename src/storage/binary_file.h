#pragma once
// Positioned byte access to a file that stays open for one command. The storage
// writers patch files in place at fixed offsets, and their callers show a
// different message for each step that fails, so every call says which step.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

namespace morvane::storage {

// Every result is looked at: a file step that failed must not pass unseen.
enum class [[nodiscard]] FileStatus : std::uint8_t{
    Ok,
    OpenFailed,
    SeekFailed,
    ReadFailed,
    WriteFailed,
    // The file opened and read fine but does not hold what the operation needs.
    UnexpectedContent,
};

std::string_view FileStatusName(FileStatus status);
std::ostream& operator<<(std::ostream& out, FileStatus status);

class BinaryFile {
public:
    enum class Mode : std::uint8_t {
        Read,       // existing file, read only
        ReadWrite,  // existing file, never created or truncated
        Create,     // new or truncated file, read and write
    };

    BinaryFile() = default;
    ~BinaryFile();
    BinaryFile(BinaryFile&& other) noexcept;
    BinaryFile& operator=(BinaryFile&& other) noexcept;
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    FileStatus Open(const std::filesystem::path& path, Mode mode);
    // Reads bytes held in memory as a file, for plaintext that must not reach
    // the disk; bytes must outlive the reading.
    FileStatus OpenBytes(std::string_view bytes);
    bool IsOpen() const { return file_ != nullptr; }
    // Flushes pending writes; a failed flush is a write failure.
    FileStatus Close();
    // For a file only read: nothing is pending, so its close has nothing to report.
    void CloseAfterReading() { static_cast<void>(Close()); }

    FileStatus Seek(std::int64_t offset);
    FileStatus SeekFromEnd(std::int64_t back);
    // Size in bytes, or -1 when it cannot be obtained.
    std::int64_t Size();
    std::int64_t Position();

    // Reads up to size bytes; bytes past the end of the file are left as they
    // were in the buffer. A short read is not a failure.
    FileStatus Read(void* buffer, std::size_t size, std::size_t* got = nullptr);
    FileStatus ReadAt(std::int64_t offset, void* buffer, std::size_t size, std::size_t* got = nullptr);
    FileStatus Write(std::string_view bytes);
    FileStatus WriteAt(std::int64_t offset, std::string_view bytes);

private:
    std::FILE* file_ = nullptr;
    // stdio needs a seek between a read and a following write (and back).
    enum class LastOp : std::uint8_t { None, Read, Write } last_ = LastOp::None;
    bool Resync();
};

// Writes bytes at offset of a file's image in memory, as WriteAt writes them
// into the file: a gap past the end is filled with zeros.
void WriteAt(std::string& image, std::int64_t offset, std::string_view bytes);

// The whole of a template or another small file. False when it is not a
// regular file, cannot be read, or is far larger than such a file can be.
[[nodiscard]] bool ReadSmallFile(const std::filesystem::path& path, std::string& bytes);

}  // namespace morvane::storage
