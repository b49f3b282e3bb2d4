#include "base/database_lock.h"

#include <cerrno>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace morvane {
namespace fs = std::filesystem;

namespace {

using FileIdentity = std::pair<unsigned long long, unsigned long long>;  // device, inode

constexpr std::chrono::milliseconds kPollInterval{50};

}  // namespace

// One open lock file holding the flock; shared by every DatabaseLock of this
// process on the same database.
struct DatabaseLock::Entry {
    int fd = -1;
    FileIdentity identity;
    ~Entry();
};

namespace {

// A second open of the same file would wait on the lock its own process
// holds, so every holder in the process goes through this table.
std::mutex& TableMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<FileIdentity, std::weak_ptr<DatabaseLock::Entry>>& Table() {
    static std::map<FileIdentity, std::weak_ptr<DatabaseLock::Entry>> table;
    return table;
}

}  // namespace

DatabaseLock::Entry::~Entry() {
#ifndef _WIN32
    std::lock_guard<std::mutex> guard(TableMutex());
    if (fd >= 0) ::close(fd);
    auto it = Table().find(identity);
    if (it != Table().end() && it->second.expired()) Table().erase(it);
#endif
}

fs::path LockFilePath(const fs::path& database) {
    fs::path folder = database.parent_path();
    if (folder.empty()) folder = ".";
    return folder / ("." + database.stem().string() + ".lock");
}

DatabaseLock::DatabaseLock() = default;
DatabaseLock::~DatabaseLock() = default;
DatabaseLock::DatabaseLock(DatabaseLock&& other) noexcept = default;
DatabaseLock& DatabaseLock::operator=(DatabaseLock&& other) noexcept = default;

void DatabaseLock::Release() {
    held_.reset();
}

#ifdef _WIN32
LockStatus DatabaseLock::Acquire(const fs::path&, std::chrono::milliseconds) {
    Release();
    return LockStatus::kUnavailable;
}
#else
namespace {

// Never deleted, so that every program locks the same file: removing it
// while held would let the next writer lock a new file of the same name.
int OpenLockFile(const fs::path& lockFile) {
    int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // A folder we may not write in may still hold the lock file of a writer who may.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    return fd;
}

// The entry another holder of this process made for the same lock file.
std::shared_ptr<DatabaseLock::Entry> SharedEntry(const FileIdentity& identity) {
    std::lock_guard<std::mutex> guard(TableMutex());
    auto it = Table().find(identity);
    return it == Table().end() ? nullptr : it->second.lock();
}

}  // namespace

LockStatus DatabaseLock::Acquire(const fs::path& database, std::chrono::milliseconds wait) {
    Release();
    std::error_code absent;
    if (!fs::exists(fs::symlink_status(database, absent))) return LockStatus::kUnavailable;
    const int fd = OpenLockFile(LockFilePath(database));
    if (fd < 0) return LockStatus::kUnavailable;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return LockStatus::kUnavailable;
    }
    const FileIdentity identity{static_cast<unsigned long long>(st.st_dev),
                                static_cast<unsigned long long>(st.st_ino)};
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (std::shared_ptr<Entry> shared = SharedEntry(identity)) {
            ::close(fd);
            held_ = std::move(shared);
            return LockStatus::kLocked;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        const int error = errno;
        if (error == EINTR) continue;
        if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            return error == EWOULDBLOCK ? LockStatus::kHeldElsewhere : LockStatus::kUnavailable;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    auto entry = std::make_shared<Entry>();
    entry->fd = fd;
    entry->identity = identity;
    std::lock_guard<std::mutex> guard(TableMutex());
    Table()[identity] = entry;
    held_ = std::move(entry);
    return LockStatus::kLocked;
}
#endif

}  // namespace morvane
