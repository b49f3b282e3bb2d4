#pragma once
// A regular file read from start to end with plain reads, in large blocks
// through one reused buffer. Nothing is mapped, so a file cut short while it
// is read gives an error, never a signal.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace morvane::dataset {

// More than the longest row a data file can hold (23 values of 65535 bytes,
// six bytes each once escaped): a piece still unfinished after this many bytes
// is refused as the file stands.
constexpr std::size_t kMaxPieceBytes = std::size_t{16} << 20;

class BlockReader {
public:
    static constexpr std::size_t kBlockBytes = std::size_t{4} << 20;

    // Throws DatasetError naming the file when it cannot be opened or is not a
    // regular file (a FIFO or a device of that name cannot hang the open).
    explicit BlockReader(const std::string& path);
    ~BlockReader();
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // The bytes read and kept.
    const char* Begin() const { return buffer_.get(); }
    const char* End() const { return end_; }
    // End() is the end of the file.
    bool Final() const { return final_; }
    // Where Begin() lies in the file.
    std::uint64_t Offset() const { return offset_; }
    std::uint64_t Size() const { return size_; }

    // Lets go of the bytes before keepFrom, moves the others to the front and
    // reads more after them; the buffer doubles when what is kept fills more
    // than half of it. keepFrom lies within [Begin(), End()].
    void Refill(const char* keepFrom);

    // A file that shrank or grew while it was read is not the file that was
    // opened: throws once the whole file was read.
    void CheckWhole() const;

private:
    std::size_t Read(char* into, std::size_t max);
    [[noreturn]] void Throw(const char* what, bool withErrno = true) const;

    std::string path_;
#if defined(__unix__) || defined(__APPLE__)
    int fd_ = -1;
#else
    std::FILE* file_ = nullptr;
#endif
    std::uint64_t size_ = 0;
    std::uint64_t read_ = 0;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    const char* end_ = nullptr;
    std::uint64_t offset_ = 0;
    bool final_ = false;
};

}  // namespace morvane::dataset
