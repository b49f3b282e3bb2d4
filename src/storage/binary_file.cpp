/*
 * Wraps a stdio stream so that each step reports its own FileStatus, with 64-bit offsets on both
 * platforms. A BinaryFile owns at most one stream, and every read or write goes through Read and
 * Write, which track the last operation and reposition the stream when the direction changes. Seek
 * and Size reposition it too, so they clear that record. Since stdio buffers output, a write can
 * still fail in Close, whose result matters after writing. Two helpers at the end work on whole
 * images in memory.
 */
#include "storage/binary_file.h"

#include <cstdio>
#include <ostream>
#include <system_error>
#include <utility>

namespace morvane::storage {
namespace {

#ifdef _WIN32
int Seek64(std::FILE* f, std::int64_t offset, int whence) {
    return _fseeki64(f, offset, whence);
}
std::int64_t Tell64(std::FILE* f) {
    return _ftelli64(f);
}
std::FILE* OpenFile(const std::filesystem::path& path, const wchar_t* mode) {
    return _wfopen(path.c_str(), mode);
}
// _wfopen takes a wide mode string, so the macro pastes an L onto the literal; it works with
// literals only, not with variables.
#define MORVANE_MODE(s) L##s
#else
int Seek64(std::FILE* f, std::int64_t offset, int whence) {
    return fseeko(f, static_cast<off_t>(offset), whence);
}
std::int64_t Tell64(std::FILE* f) {
    return ftello(f);
}
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}
#define MORVANE_MODE(s) s
#endif

}  // namespace

std::string_view FileStatusName(FileStatus status) {
    switch (status) {
        case FileStatus::Ok:
            return "ok";
        case FileStatus::OpenFailed:
            return "open failed";
        case FileStatus::SeekFailed:
            return "seek failed";
        case FileStatus::ReadFailed:
            return "read failed";
        case FileStatus::WriteFailed:
            return "write failed";
        case FileStatus::UnexpectedContent:
            return "unexpected content";
    }
    // Reached for a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new status lacks a name.
    return "unknown";
}

std::ostream& operator<<(std::ostream& out, FileStatus status) {
    return out << FileStatusName(status);
}

BinaryFile::~BinaryFile() {
    if (file_) std::fclose(file_);
}

// The source is left with a null stream, so just one of the two objects closes it.
BinaryFile::BinaryFile(BinaryFile&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), last_(other.last_) {}

BinaryFile& BinaryFile::operator=(BinaryFile&& other) noexcept {
    if (this != &other) {
        // The stream held before is closed here without reporting a failed flush; call Close first
        // when its writes matter.
        if (file_) std::fclose(file_);
        file_ = std::exchange(other.file_, nullptr);
        last_ = other.last_;
    }
    return *this;
}

FileStatus BinaryFile::Open(const std::filesystem::path& path, Mode mode) {
    // Writes still pending in the file open before must not vanish unseen.
    if (FileStatus s = Close(); s != FileStatus::Ok) return s;
    // By now the object holds no stream. If the open fails, file_ stays null and later reads and
    // writes report their own failure.
    switch (mode) {
        case Mode::Read:
            file_ = OpenFile(path, MORVANE_MODE("rb"));
            break;
        case Mode::ReadWrite:
            file_ = OpenFile(path, MORVANE_MODE("r+b"));
            break;
        case Mode::Create:
            file_ = OpenFile(path, MORVANE_MODE("w+b"));
            break;
    }
    last_ = LastOp::None;
    return file_ ? FileStatus::Ok : FileStatus::OpenFailed;
}

FileStatus BinaryFile::OpenBytes(std::string_view bytes) {
    if (FileStatus s = Close(); s != FileStatus::Ok) return s;
    last_ = LastOp::None;
#ifdef _WIN32
    static_cast<void>(bytes);
    return FileStatus::OpenFailed;
#else
    // fmemopen refuses an empty buffer, as this does.
    if (bytes.empty()) return FileStatus::OpenFailed;
    // The stream is opened with "r", so nothing is written through the pointer despite the
    // const_cast.
    file_ = ::fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
    return file_ ? FileStatus::Ok : FileStatus::OpenFailed;
#endif
}

FileStatus BinaryFile::Close() {
    if (!file_) return FileStatus::Ok;
    bool ok = std::fclose(file_) == 0;
    // Cleared even when fclose fails, because the stream may not be used or closed again after
    // that call.
    file_ = nullptr;
    return ok ? FileStatus::Ok : FileStatus::WriteFailed;
}

FileStatus BinaryFile::Seek(std::int64_t offset) {
    if (!file_ || offset < 0 || Seek64(file_, offset, SEEK_SET) != 0) return FileStatus::SeekFailed;
    last_ = LastOp::None;
    return FileStatus::Ok;
}

// With a size of 100, back = 30 seeks to offset 70 and back = 0 to the end. A distance beyond the
// start is refused.
FileStatus BinaryFile::SeekFromEnd(std::int64_t back) {
    std::int64_t size = Size();
    if (size < 0 || back < 0 || back > size) return FileStatus::SeekFailed;
    return Seek(size - back);
}

std::int64_t BinaryFile::Position() {
    return file_ ? Tell64(file_) : -1;
}

// Measures by seeking to the end and then returning to the old position, so a caller's place in
// the file is kept. The seeks also flush buffered output, which the size therefore includes.
std::int64_t BinaryFile::Size() {
    if (!file_) return -1;
    std::int64_t here = Tell64(file_);
    if (here < 0 || Seek64(file_, 0, SEEK_END) != 0) return -1;
    std::int64_t size = Tell64(file_);
    if (Seek64(file_, here, SEEK_SET) != 0) return -1;
    last_ = LastOp::None;
    return size;
}

// Moves by zero bytes: the position stays, but stdio then permits switching between reading and
// writing.
bool BinaryFile::Resync() {
    return Seek64(file_, 0, SEEK_CUR) == 0;
}

FileStatus BinaryFile::Read(void* buffer, std::size_t size, std::size_t* got) {
    if (got) *got = 0;
    if (!file_) return FileStatus::ReadFailed;
    if (last_ == LastOp::Write && !Resync()) return FileStatus::ReadFailed;
    last_ = LastOp::Read;
    std::size_t n = std::fread(buffer, 1, size, file_);
    if (got) *got = n;
    // A short count alone may just mean the end of the file, so ferror decides. The flags are
    // cleared either way, as a lingering error or end mark would affect later calls.
    if (n < size && std::ferror(file_)) {
        std::clearerr(file_);
        return FileStatus::ReadFailed;
    }
    std::clearerr(file_);
    return FileStatus::Ok;
}

FileStatus BinaryFile::ReadAt(std::int64_t offset, void* buffer, std::size_t size, std::size_t* got) {
    if (got) *got = 0;
    if (FileStatus s = Seek(offset); s != FileStatus::Ok) return s;
    return Read(buffer, size, got);
}

FileStatus BinaryFile::Write(std::string_view bytes) {
    if (!file_) return FileStatus::WriteFailed;
    if (last_ == LastOp::Read && !Resync()) return FileStatus::WriteFailed;
    last_ = LastOp::Write;
    // Success means stdio took the bytes; they may still sit in its buffer until a seek or Close.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        std::clearerr(file_);
        return FileStatus::WriteFailed;
    }
    return FileStatus::Ok;
}

FileStatus BinaryFile::WriteAt(std::int64_t offset, std::string_view bytes) {
    if (FileStatus s = Seek(offset); s != FileStatus::Ok) return s;
    return Write(bytes);
}

// For a 4-byte image, offset 6 and 2 bytes, the image grows to 8 and bytes 4 and 5 are zero. The
// offset must not be negative, since it is cast to an unsigned size.
void WriteAt(std::string& image, std::int64_t offset, std::string_view bytes) {
    const auto at = static_cast<std::size_t>(offset);
    if (image.size() < at + bytes.size()) image.resize(at + bytes.size(), '\0');
    image.replace(at, bytes.size(), bytes);
}

bool ReadSmallFile(const std::filesystem::path& path, std::string& bytes) {
    // Templates and parameter files are small; anything far larger is not one.
    constexpr std::uintmax_t kMaxSmallFile = std::uintmax_t{1} << 24;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // A size of exactly 16 MiB passes. The check comes before the allocation, so a huge file costs
    // no memory.
    if (ec || size > kMaxSmallFile) return false;
    BinaryFile file;
    if (file.Open(path, BinaryFile::Mode::Read) != FileStatus::Ok) return false;
    bytes.assign(static_cast<std::size_t>(size), '\0');
    std::size_t got = 0;
    if (file.Read(bytes.data(), bytes.size(), &got) != FileStatus::Ok) return false;
    // Trims the buffer if the file became shorter after its size was taken.
    bytes.resize(got);
    return true;
}

}  // namespace morvane::storage
