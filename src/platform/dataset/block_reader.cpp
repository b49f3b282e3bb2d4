/*
 * Reads a file front to back through one buffer that its user moves along. The constructor opens
 * and sizes the file but reads no content; Refill then keeps the unfinished tail and fills the
 * space after it. Pointers into the buffer go stale at each Refill, because bytes move or the
 * buffer is replaced. The bytes read are counted so that CheckWhole can compare them with the size
 * taken at opening.
 */
#include "platform/dataset/block_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#define MORVANE_POSIX_FILES 1
#endif

#include "platform/dataset/dataset_error.h"

namespace morvane::dataset {

BlockReader::BlockReader(const std::string& path) : path_(path) {
#if MORVANE_POSIX_FILES
    // O_NONBLOCK keeps a FIFO without a writer from blocking here; it is cleared once the file
    // proves regular.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) Throw("cannot open the file");
    struct stat st {};
    if (::fstat(fd_, &st) != 0) Throw("cannot read the file");
    if (!S_ISREG(st.st_mode)) Throw("this is not a regular file", false);
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
#if defined(POSIX_FADV_SEQUENTIAL)
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    size_ = static_cast<std::uint64_t>(st.st_size);
#else
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) Throw("cannot open the file");
    std::error_code ec;
    size_ = std::filesystem::file_size(path, ec);
    if (ec) Throw("cannot read the file");
#endif
    // The extra byte leaves room for the read that returns zero: a 100-byte file gets 101 bytes,
    // so one Refill both loads it and sets final_.
    capacity_ = static_cast<std::size_t>(std::min<std::uint64_t>(size_ + 1, kBlockBytes));
    buffer_ = std::make_unique<char[]>(capacity_);
    end_ = buffer_.get();
}

BlockReader::~BlockReader() {
#if MORVANE_POSIX_FILES
    if (fd_ >= 0) ::close(fd_);
#else
    if (file_) std::fclose(file_);
#endif
}

std::size_t BlockReader::Read(char* into, std::size_t max) {
#if MORVANE_POSIX_FILES
    for (;;) {
        ssize_t n = ::read(fd_, into, max);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Throw("cannot read the file");
        read_ += static_cast<std::uint64_t>(n);
        return static_cast<std::size_t>(n);
    }
#else
    std::size_t n = std::fread(into, 1, max, file_);
    if (n == 0 && std::ferror(file_)) Throw("cannot read the file");
    read_ += n;
    return n;
#endif
}

void BlockReader::Refill(const char* keepFrom) {
    const std::size_t keep = static_cast<std::size_t>(end_ - keepFrom);
    // Must come before the buffer is replaced, while keepFrom and the old start still belong
    // together.
    offset_ += static_cast<std::uint64_t>(keepFrom - buffer_.get());
    // Of 4 MiB, keeping 3 MiB doubles the buffer to 8 MiB, while keeping 2 MiB does not.
    if (keep * 2 > capacity_) {
        // A piece longer than half the buffer: give it room to end.
        const std::size_t bigger = capacity_ * 2;
        auto grown = std::make_unique<char[]>(bigger);
        std::memcpy(grown.get(), keepFrom, keep);
        buffer_ = std::move(grown);
        capacity_ = bigger;
    } else if (keep) {
        std::memmove(buffer_.get(), keepFrom, keep);
    }
    char* buffer = buffer_.get();
    char* end = buffer + keep;
    // A read may return less than asked, so only zero counts as the end.
    while (end < buffer + capacity_) {
        const std::size_t got = Read(end, static_cast<std::size_t>(buffer + capacity_ - end));
        if (got == 0) {
            final_ = true;
            break;
        }
        end += got;
    }
    end_ = end;
}

void BlockReader::CheckWhole() const {
    if (read_ != size_) Throw("the file changed while it was read", false);
}

void BlockReader::Throw(const char* what, bool withErrno) const {
    std::string text = std::string(what) + ": " + path_;
    // Callers pass false where no system call failed, since errno could then hold an unrelated
    // error.
    if (withErrno && errno != 0) text += " (" + std::string(std::strerror(errno)) + ")";
    throw DatasetError(text);
}

}  // namespace morvane::dataset
