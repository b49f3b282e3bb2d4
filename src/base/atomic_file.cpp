/*
 * Writes files by filling a temporary beside the target and renaming it into place, so a failure
 * halfway leaves the old file as it was. An AtomicFile goes through Open, then Write or CopyFrom,
 * then Commit, which seals the temporary before the rename; the first failure is remembered and
 * returned by later calls. Two files can be committed as a pair, the old first one being kept
 * under a second name until the second is in place. A process-wide table of live temporaries
 * serves a signal handler, and file locks tell the sweeps which leftovers are still being written.
 */
#include "base/atomic_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

#include "base/data_file_generation.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

namespace morvane {
namespace fs = std::filesystem;

namespace {

// Temporaries are "<target name>.~" and eight letters or digits.
constexpr std::string_view kTemporaryMark = ".~";
// RandomLetters makes suffixes of this length and TemporarySuffix accepts no other, so after a
// change the sweeps no longer recognise leftovers named with the old length.
constexpr std::size_t kTemporaryLetters = 8;
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
constexpr int kMaxLinks = 40;

std::error_code Errno(int error) {
    return {error, std::generic_category()};
}

std::string RandomLetters() {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // One generator for each thread, since a shared one would need a lock. Names need not be
    // unique: OpenExclusive fails on a taken one and Open draws again.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
    std::string s(kTemporaryLetters, 'A');
    for (char& c : s) c = kAlphabet[pick(generator)];
    return s;
}

// The temporaries being written, for a signal handler to remove: slots taken
// and given back without a lock, so that the handler may read them any time.
struct LiveTemporary {
    std::atomic<int> state{0};  // 0 free, 1 being filled, 2 holds a path
    char path[4096];
};
constexpr int kLiveTemporaries = 64;
LiveTemporary liveTemporaries[kLiveTemporaries];

int RegisterLive(const fs::path& temporary) {
    const std::string native = temporary.string();
    // The terminating null must fit too: 4095 bytes are accepted, 4096 are not. A result of -1
    // only means that the signal handler will not know this temporary; Open goes on without a
    // slot.
    if (native.size() >= sizeof(LiveTemporary::path)) return -1;
    for (int slot = 0; slot < kLiveTemporaries; ++slot) {
        // Set anew for each slot, because a failed exchange overwrites it with the state it found.
        int expected = 0;
        LiveTemporary& live = liveTemporaries[slot];
        if (!live.state.compare_exchange_strong(expected, 1)) continue;
        std::memcpy(live.path, native.c_str(), native.size() + 1);
        // Published only after the whole path is copied: RemoveLiveTemporaries skips a slot in any
        // state but 2, so it cannot unlink a half-copied name.
        live.state.store(2);
        return slot;
    }
    return -1;
}

// Resets the caller's slot number as well, so that a second call does nothing. Otherwise it could
// free a slot that another file has taken meanwhile.
void UnregisterLive(int& slot) {
    if (slot >= 0) liveTemporaries[slot].state.store(0);
    slot = -1;
}

fs::path FolderOf(const fs::path& file) {
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

#ifdef _WIN32
using NativeMode = int;
int OpenExclusive(const fs::path& path, NativeMode) {
    return ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
#else
using NativeMode = mode_t;
// O_EXCL makes a taken name fail with EEXIST, which Open answers with another name, and O_CLOEXEC
// keeps a child program from inheriting the descriptor and with it the lock.
int OpenExclusive(const fs::path& path, NativeMode mode) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
}
#endif

int CloseFd(int fd) {
#ifdef _WIN32
    return ::_close(fd);
#else
    return ::close(fd);
#endif
}

bool WriteAll(int fd, const char* p, std::size_t size, int* error) {
    while (size > 0) {
#ifdef _WIN32
        // Capped at 1 GiB a call, because _write reports the count as an int; the loop brings the
        // rest.
        int n = ::_write(fd, p, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
#else
        ssize_t n = ::write(fd, p, size);
#endif
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 sets no errno, so it is reported as a full disk instead of being
        // repeated without end.
        if (n <= 0) {
            *error = n < 0 ? errno : ENOSPC;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Makes a rename survive a crash; where a folder cannot be synced the data is
// on disk all the same.
void SyncFolder(const fs::path& folder) {
#ifndef _WIN32
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    (void)folder;
#endif
}

// The permission bits refuse writing: for the superuser, who may write
// anything, a file without any write bit counts as protected all the same.
bool Protected(const fs::path& path, int* error) {
#ifdef _WIN32
    std::error_code ec;
    auto perms = fs::status(path, ec).permissions();
    *error = EACCES;
    return !ec && (perms & fs::perms::owner_write) == fs::perms::none;
#else
    // Asked explicitly because a rename needs write permission on the folder only: without this
    // check a read-only file would be replaced without a word.
    if (::access(path.c_str(), W_OK) != 0) {
        *error = errno;
        return true;
    }
    struct stat st {};
    if (::geteuid() == 0 && ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0) {
        *error = EACCES;
        return true;
    }
    return false;
#endif
}

// Puts the temporary in place where nothing of that name exists.
int CommitNew(const fs::path& temporary, const fs::path& target) {
#ifdef _WIN32
    if (::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
    return ::GetLastError() == ERROR_ALREADY_EXISTS || ::GetLastError() == ERROR_FILE_EXISTS ? EEXIST : EIO;
#else
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These two errors mean that the kernel or the file system does not offer the flag, and the
    // next method is tried. Anything else, EEXIST above all, is the answer.
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    // A file system without the atomic rename: a hard link fails on an
    // existing name just the same.
    if (::link(temporary.c_str(), target.c_str()) == 0) {
        ::unlink(temporary.c_str());
        return 0;
    }
    if (errno == EEXIST) return EEXIST;
    // Nor hard links (FAT): claim the name first, then replace what we claimed.
    int claim = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (claim < 0) return errno;
    ::close(claim);
    if (::rename(temporary.c_str(), target.c_str()) == 0) return 0;
    // Saved before the claimed name is removed, since unlink may overwrite errno.
    int error = errno;
    ::unlink(target.c_str());
    return error;
#endif
}

// The temporary lies in the target's own folder, so the rename stays within one file system and
// takes over the old name in one step.
int CommitReplace(const fs::path& temporary, const fs::path& target) {
#ifdef _WIN32
    if (::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    return EACCES;
#else
    return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
#endif
}

}  // namespace

std::string WriteStatus::Reason() const {
    const char* what = "";
    switch (step_) {
        case WriteStep::kNone:
            return {};
        case WriteStep::kNotRegular:
            what = "the name is not that of a regular file";
            break;
        case WriteStep::kNotWritable:
            what = "the file is read-only";
            break;
        case WriteStep::kExists:
            what = "the file already exists";
            break;
        case WriteStep::kCreate:
            what = "cannot create a temporary file in its folder";
            break;
        case WriteStep::kWrite:
            what = "cannot write";
            break;
        case WriteStep::kSync:
            what = "cannot flush to disk";
            break;
        case WriteStep::kCommit:
            what = "cannot put the new file in place";
            break;
        case WriteStep::kNotOpen:
            what = "no file is being written";
            break;
        case WriteStep::kReadSource:
            what = "cannot read the file to copy";
            break;
    }
    std::string reason = what;
    // A step with a system error reads like "cannot write: No space left on device"; without a
    // code only the first half is given.
    if (code_) reason += ": " + code_.message();
    return reason;
}

// Follows links in the last part of the path only. A name that does not exist is no link and comes
// back without an error, so a dangling link resolves to the name it points to, where a file can
// then be created.
fs::path ResolveLinks(const fs::path& path, std::error_code& error) {
    error.clear();
    fs::path p = path;
    // Forty-one rounds: a chain of 40 links is followed to its end, which the last round finds to
    // be no link. A 41st link, or a loop, ends in ELOOP.
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        std::error_code ec;
        fs::file_status s = fs::symlink_status(p, ec);
        if (!fs::is_symlink(s)) return p;
        fs::path link = fs::read_symlink(p, ec);
        if (ec) {
            error = ec;
            return p;
        }
        // A relative link counts from the folder that holds it: /a/b pointing to c/d becomes
        // /a/c/d.
        p = link.is_absolute() ? link : p.parent_path() / link;
    }
    error = Errno(ELOOP);
    return p;
}

AtomicFile::~AtomicFile() {
    Abandon();
}

// Descriptor, temporary name and slot are exchanged for empty values rather than just moved. The
// destructor of the source calls Abandon, which would otherwise close the descriptor and delete
// the temporary that now belong here.
AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})),
      options_(other.options_),
      finalPermissions_(other.finalPermissions_),
      fd_(std::exchange(other.fd_, -1)),
      sealed_(std::exchange(other.sealed_, false)),
      liveSlot_(std::exchange(other.liveSlot_, -1)),
      failure_(other.failure_),
      buffer_(std::move(other.buffer_)) {}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
    if (this != &other) {
        // The unfinished file held here so far is given up first; overwriting its members would
        // leak the descriptor and leave the temporary behind.
        Abandon();
        target_ = std::move(other.target_);
        temporary_ = std::exchange(other.temporary_, {});
        options_ = other.options_;
        finalPermissions_ = other.finalPermissions_;
        fd_ = std::exchange(other.fd_, -1);
        sealed_ = std::exchange(other.sealed_, false);
        liveSlot_ = std::exchange(other.liveSlot_, -1);
        failure_ = other.failure_;
        buffer_ = std::move(other.buffer_);
    }
    return *this;
}

void AtomicFile::CloseDescriptor() {
    if (fd_ >= 0) CloseFd(fd_);
    fd_ = -1;
}

// May be called at any time and repeatedly. The descriptor is closed first, as Windows does not
// delete a file held open this way, and the slot is freed last, so that a signal in between still
// finds the path. The remembered failure stays, for later calls to return.
void AtomicFile::Abandon() {
    CloseDescriptor();
    sealed_ = false;
    if (!temporary_.empty()) {
        std::error_code ignored;
        fs::remove(temporary_, ignored);
        temporary_.clear();
    }
    UnregisterLive(liveSlot_);
    buffer_.clear();
}

// Only records the failure; the temporary stays until Seal, Abandon or the destructor clears it
// away. Write, CopyFrom and Seal look at the record first, so a caller who ignores one failed
// Write still gets the error from Commit.
WriteStatus AtomicFile::Fail(WriteStep step, int error) {
    failure_ = WriteStatus(step, Errno(error));
    return failure_;
}

WriteStatus AtomicFile::Open(const fs::path& target, const AtomicFileOptions& options) {
    Abandon();
    failure_ = {};
    options_ = options;
    std::error_code ec;
    target_ = options.followLinks ? ResolveLinks(target, ec) : target;
    if (ec) return Fail(WriteStep::kNotRegular, ec.value());

    const fs::file_status status = fs::symlink_status(target_, ec);
    // Taken from the status of the name itself, so a dangling link counts as taken too.
    const bool taken = fs::exists(status);
    // A link that stays here is replaced whatever it leads to: nothing of its
    // target is looked at.
    const bool exists = taken && !fs::is_symlink(status);
    if (exists && !fs::is_regular_file(status))
        return Fail(WriteStep::kNotRegular, fs::is_directory(status) ? EISDIR : EINVAL);
    // An early answer before anything is written. The name may still appear later, so CommitNew
    // checks again as part of putting the file in place.
    if (taken && options.commit == CommitMode::kCreateNew) return Fail(WriteStep::kExists, EEXIST);
    finalPermissions_ = options.permissions;
    if (exists) {
        int error = 0;
        if (Protected(target_, &error)) return Fail(WriteStep::kNotWritable, error);
        // Without permissions asked for, the new file takes over those of the old one; Seal
        // applies them.
        if (!finalPermissions_) finalPermissions_ = status.permissions() & fs::perms::mask;
    }

    // Owner-only until Commit when the final permissions come from the old
    // file; a new file without a wish gets what the umask gives.
    NativeMode mode = 0600;
    if (options.permissions)
        mode = static_cast<NativeMode>(*options.permissions & fs::perms::mask);
    else if (!exists)
        mode = 0666;
    const fs::path folder = FolderOf(target_);
    const std::string base = target_.filename().string() + std::string(kTemporaryMark);
    // Both a taken name and a temporary swept away before its lock lead to the next attempt. After
    // 100 of them Open gives up with EEXIST.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = folder / (base + RandomLetters());
        int fd = OpenExclusive(candidate, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return Fail(WriteStep::kCreate, errno);
        }
#ifndef _WIN32
        // The lock tells RemoveStaleTemporaries that this one is in use; a
        // sweep that removed it between open and lock shows as no link left.
        ::flock(fd, LOCK_EX | LOCK_NB);
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        // The umask may have taken bits from the mode given to open; this sets exactly those asked
        // for.
        if (options.permissions) ::fchmod(fd, mode);
#endif
        fd_ = fd;
        temporary_ = candidate;
        liveSlot_ = RegisterLive(candidate);
        buffer_.reserve(kBufferBytes);
        return {};
    }
    return Fail(WriteStep::kCreate, EEXIST);
}

WriteStatus AtomicFile::Flush() {
    if (buffer_.empty()) return {};
    int error = 0;
    if (!WriteAll(fd_, buffer_.data(), buffer_.size(), &error)) return Fail(WriteStep::kWrite, error);
    buffer_.clear();
    return {};
}

WriteStatus AtomicFile::Write(std::string_view bytes) {
    if (!failure_.Ok()) return failure_;
    if (fd_ < 0 || sealed_) return Fail(WriteStep::kNotOpen, EBADF);
    // The buffer holds 1048576 bytes. With 1000000 in it, 60000 more do not fit: the buffer is
    // flushed and the 60000 start the next one. A piece of 1048576 or more skips the buffer, after
    // the flush so that the order is kept.
    if (buffer_.size() + bytes.size() <= kBufferBytes) {
        buffer_.append(bytes);
        return {};
    }
    if (WriteStatus s = Flush(); !s.Ok()) return s;
    if (bytes.size() < kBufferBytes) {
        buffer_.append(bytes);
        return {};
    }
    int error = 0;
    if (!WriteAll(fd_, bytes.data(), bytes.size(), &error)) return Fail(WriteStep::kWrite, error);
    return {};
}

WriteStatus AtomicFile::CopyFrom(const fs::path& source) {
    if (!failure_.Ok()) return failure_;
    if (fd_ < 0 || sealed_) return Fail(WriteStep::kNotOpen, EBADF);
    if (WriteStatus s = Flush(); !s.Ok()) return s;
#ifdef _WIN32
    const int in = ::_wopen(source.c_str(), _O_RDONLY | _O_BINARY);
#else
    // Without blocking, so that a FIFO of that name is refused below.
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
#endif
    if (in < 0) return Fail(WriteStep::kReadSource, errno);
    // Closes the source on every way out of the function, the many early returns included.
    struct Closer {
        int fd;
        ~Closer() { CloseFd(fd); }
    } closer{in};
    struct stat st {};
    if (::fstat(in, &st) != 0) return Fail(WriteStep::kReadSource, errno);
    if (!S_ISREG(st.st_mode)) return Fail(WriteStep::kReadSource, EINVAL);
#ifdef __linux__
    if (::ioctl(fd_, FICLONE, in) == 0) return {};
    bool copied = false;
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, fd_, nullptr, std::size_t{1} << 30, 0);
        if (n == 0) return {};
        if (n > 0) {
            // From here on an error is a failure: the plain copy is tried only when nothing has
            // been copied yet.
            copied = true;
            continue;
        }
        if (errno == EINTR) continue;
        // Not offered between these two files: the plain copy below.
        if (!copied && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) break;
        return Fail(WriteStep::kWrite, errno);
    }
#endif
    std::string block(kBufferBytes, '\0');
    for (;;) {
#ifdef _WIN32
        const int n = ::_read(in, block.data(), static_cast<unsigned>(block.size()));
#else
        const ssize_t n = ::read(in, block.data(), block.size());
#endif
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail(WriteStep::kReadSource, errno);
        if (n == 0) return {};
        int error = 0;
        if (!WriteAll(fd_, block.data(), static_cast<std::size_t>(n), &error))
            return Fail(WriteStep::kWrite, error);
    }
}

// Sealing twice is harmless: the second call returns at once. CommitPair relies on this, sealing
// both files before either Commit seals again. On failure the temporary is removed.
WriteStatus AtomicFile::Seal() {
    WriteStatus result = failure_;
    if (result.Ok() && fd_ < 0) result = Fail(WriteStep::kNotOpen, EBADF);
    if (result.Ok() && sealed_) return {};
    if (result.Ok()) result = Flush();
#ifdef _WIN32
    if (result.Ok() && options_.durable && ::_commit(fd_) != 0) result = Fail(WriteStep::kSync, errno);
#else
    // A file system without permissions (FAT) refuses this; the data is whole all the same.
    if (result.Ok() && finalPermissions_)
        (void)::fchmod(fd_, static_cast<mode_t>(*finalPermissions_ & fs::perms::mask));
    // Comes after the permissions, so that they are flushed too, and before the rename, so that
    // after a crash the name does not lead to data that never reached the disk.
    if (result.Ok() && options_.durable && ::fsync(fd_) != 0) result = Fail(WriteStep::kSync, errno);
#endif
    if (!result.Ok()) {
        Abandon();
        return result;
    }
    // The descriptor stays open until the rename: its lock keeps sweeps away.
    sealed_ = true;
    return {};
}

WriteStatus AtomicFile::Commit() {
    if (WriteStatus s = Seal(); !s.Ok()) return s;
    WriteStatus result;
    // Some file systems report a failed write-back only at close.
    const int rc = CloseFd(fd_);
    // Cleared whatever close returned, since Abandon would otherwise close the same number again,
    // by then perhaps another file's.
    fd_ = -1;
    if (rc != 0) result = Fail(WriteStep::kWrite, errno);
    if (result.Ok()) {
        int error = options_.commit == CommitMode::kCreateNew ? CommitNew(temporary_, target_)
                                                              : CommitReplace(temporary_, target_);
        if (error != 0) result = Fail(error == EEXIST ? WriteStep::kExists : WriteStep::kCommit, error);
    }
    if (!result.Ok()) {
        Abandon();
        return result;
    }
    // The name no longer belongs to this object, so a later Abandon or the destructor has nothing
    // to remove.
    temporary_.clear();
    sealed_ = false;
    UnregisterLive(liveSlot_);
    // What was computed from the file that was there (the pick lists) is stale now.
    NextDataFileGeneration();
    if (options_.durable) SyncFolder(FolderOf(target_));
    return {};
}

WriteStatus WriteFileAtomically(const fs::path& target, std::string_view bytes,
                                const AtomicFileOptions& options) {
    AtomicFile file;
    if (WriteStatus s = file.Open(target, options); !s.Ok()) return s;
    if (WriteStatus s = file.Write(bytes); !s.Ok()) return s;
    return file.Commit();
}

// Copies the content only: the permissions come from the options or from the file being replaced,
// not from the source.
WriteStatus CopyFileAtomically(const fs::path& source, const fs::path& target,
                               const AtomicFileOptions& options) {
    AtomicFile file;
    if (WriteStatus s = file.Open(target, options); !s.Ok()) return s;
    if (WriteStatus s = file.CopyFrom(source); !s.Ok()) return s;
    return file.Commit();
}

namespace {

bool Taken(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// A second name for the file at path, so that it outlives its replacement.
WriteStatus KeepReachable(const fs::path& path, const fs::path& keptAt) {
    // With no place for the old file there would be no way back, so the pair is refused before
    // anything is replaced.
    if (keptAt.empty()) return {WriteStep::kCommit, Errno(EINVAL)};
    std::error_code ec;
    fs::create_hard_link(path, keptAt, ec);
    if (!ec) return {};
    if (ec == std::errc::file_exists) return {WriteStep::kExists, ec};
    // A file system without hard links (FAT): a copy serves as well.
    const fs::perms perms = fs::status(path, ec).permissions() & fs::perms::mask;
    return CopyFileAtomically(path, keptAt, AtomicFileOptions::CreatingNew().With(perms));
}

// After a failure of the second: the first as it was before the pair.
bool PutFirstBack(const fs::path& target, const fs::path& kept) {
    // Nothing was kept, so the first file did not exist before the pair, and removing it restores
    // that state.
    if (kept.empty()) {
        RemoveFile(target);
        return true;
    }
    std::error_code ec;
    fs::rename(kept, target, ec);
    return !ec;
}

}  // namespace

// Everything likely to fail, such as a full disk, happens while sealing, before any target
// changes. Then the old first file gets its second name, the first is committed, and the second;
// if that last step fails, the first is put back.
PairStatus CommitPair(AtomicFile& first, AtomicFile& second, const ReplacedFirst& replaced) {
    PairStatus result;
    auto fail = [&](PairStep step, const WriteStatus& status) {
        // For a file already committed this removes nothing, as its temporary name is cleared.
        first.Abandon();
        second.Abandon();
        result.failed = step;
        result.status = status;
        return result;
    };
    if (WriteStatus s = first.Seal(); !s.Ok()) return fail(PairStep::kFirst, s);
    if (WriteStatus s = second.Seal(); !s.Ok()) return fail(PairStep::kSecond, s);

    const fs::path target = first.Target();
    fs::path kept;
    // With kCreateNew there is nothing to keep: a commit onto a taken name fails by itself.
    if (first.Options().commit == CommitMode::kReplace && Taken(target)) {
        if (WriteStatus s = KeepReachable(target, replaced.whileCommitting); !s.Ok())
            return fail(PairStep::kKeep, s);
        kept = replaced.whileCommitting;
    }
    if (WriteStatus s = first.Commit(); !s.Ok()) {
        if (!kept.empty()) RemoveFile(kept);
        return fail(PairStep::kFirst, s);
    }
    if (WriteStatus s = second.Commit(); !s.Ok()) {
        result.restoreFailed = !PutFirstBack(target, kept);
        // Tells the caller where the old first file still lies when it could not be put back.
        if (result.restoreFailed) result.kept = kept;
        return fail(PairStep::kSecond, s);
    }

    if (kept.empty()) return result;
    if (replaced.afterwards.empty()) {
        RemoveFile(kept);
        return result;
    }
    std::error_code ec;
    fs::rename(kept, replaced.afterwards, ec);
    // A failed rename does not fail the pair, as both files are in place; the old one is reported
    // under the name it still has.
    result.kept = ec ? kept : replaced.afterwards;
    if (!ec && first.Options().durable) SyncFolder(FolderOf(replaced.afterwards));
    return result;
}

namespace {

bool TemporarySuffix(std::string_view letters) {
    return letters.size() == kTemporaryLetters && std::all_of(letters.begin(), letters.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
           });
}

}  // namespace

// For the target "a.par", "a.par.~Ab3dE9xZ" matches; "a.par.~Ab3" does not, its suffix being too
// short.
bool IsTemporaryNameFor(const fs::path& candidate, const fs::path& target) {
    const std::string name = candidate.filename().string();
    const std::string base = target.filename().string() + std::string(kTemporaryMark);
    return name.size() > base.size() && name.compare(0, base.size(), base) == 0 &&
           TemporarySuffix(std::string_view(name).substr(base.size()));
}

namespace {

// Removes candidate unless a writer still holds it or it was written after since.
bool RemoveIfStale(const fs::path& candidate, std::optional<fs::file_time_type> since) {
    std::error_code statError;
    if (!fs::is_regular_file(fs::symlink_status(candidate, statError))) return false;
    if (since) {
        const fs::file_time_type written = fs::last_write_time(candidate, statError);
        if (statError || written >= *since) return false;
    }
#ifndef _WIN32
    int fd = ::open(candidate.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    // Held by a writer still at work.
    const bool inUse = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    bool gone = false;
    // Removed while the lock is held. A writer that had just created the file then finds no link
    // left after its own lock attempt, and Open takes another name.
    if (!inUse) gone = ::unlink(candidate.c_str()) == 0;
    ::close(fd);
    return gone;
#else
    std::error_code removeError;
    return fs::remove(candidate, removeError);
#endif
}

}  // namespace

// Meant for a signal handler, so it takes no lock and allocates nothing: it reads atomics and
// fixed arrays and calls unlink.
void RemoveLiveTemporaries() noexcept {
    for (LiveTemporary& live : liveTemporaries) {
        if (live.state.load() != 2) continue;
#ifdef _WIN32
        ::_unlink(live.path);
#else
        ::unlink(live.path);
#endif
    }
}

// Removes a link itself, not what it leads to, and leaves directories alone, which fs::remove
// would delete when empty. Failures are not reported.
void RemoveFile(const fs::path& path) {
    std::error_code ec;
    const fs::file_status s = fs::symlink_status(path, ec);
    if (ec || !fs::exists(s) || fs::is_directory(s)) return;
    fs::remove(path, ec);
}

int RemoveStaleTemporaries(const fs::path& target) {
    std::error_code ec;
    // Open puts its temporaries beside the file that a link leads to, so the sweep looks there
    // too.
    const fs::path resolved = ResolveLinks(target, ec);
    int removed = 0;
    for (fs::directory_iterator it(FolderOf(resolved), ec), end; !ec && it != end; it.increment(ec))
        if (IsTemporaryNameFor(it->path(), resolved) && RemoveIfStale(it->path(), std::nullopt)) ++removed;
    return removed;
}

int RemoveStaleTemporariesIn(const fs::path& folder, fs::file_time_type since) {
    std::error_code ec;
    int removed = 0;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The last mark counts, as the target's own name may contain one: "a.~b.~Ab3dE9xZ" belongs
        // to "a.~b". A mark at the very start would leave no target name.
        const std::size_t mark = name.rfind(kTemporaryMark);
        if (mark == std::string::npos || mark == 0 ||
            !TemporarySuffix(std::string_view(name).substr(mark + kTemporaryMark.size())))
            continue;
        if (RemoveIfStale(it->path(), since)) ++removed;
    }
    return removed;
}

}  // namespace morvane
