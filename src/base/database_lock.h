#pragma once
// One writer at a time on a database. The lock is an advisory flock on a
// hidden file beside the database (".B.lock" for B.xml, B.cip and B.par), so
// that every program that writes the database meets the same lock whatever
// file of it names the database. The kernel drops the lock with its holder, so
// a killed program never leaves the database locked.
//
// Within one process the lock is shared: a window holding its database may
// run the writing steps that take the lock again without waiting on itself.
//
//   DatabaseLock lock;
//   if (lock.Acquire(path) == LockStatus::kHeldElsewhere) return refuse();
//   ... read, change, replace the database's files ...
#include <chrono>
#include <filesystem>
#include <memory>

namespace morvane {

enum class [[nodiscard]] LockStatus{
    kLocked,
    // No lock to take, and the caller goes on without one: the file named is
    // not there (nothing to protect, and no lock file is left for a name that
    // is no database), or the folder takes no lock file (a read-only medium,
    // where nobody else can write either).
    kUnavailable,
    kHeldElsewhere,  // another program kept it past the wait
};

inline constexpr std::chrono::milliseconds kLockWait{2000};

class DatabaseLock {
public:
    DatabaseLock();
    ~DatabaseLock();
    DatabaseLock(DatabaseLock&& other) noexcept;
    DatabaseLock& operator=(DatabaseLock&& other) noexcept;
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    // Waits up to wait for a lock another program holds. A lock this object
    // holds already is released first.
    LockStatus Acquire(const std::filesystem::path& database, std::chrono::milliseconds wait = kLockWait);
    void Release();
    bool Held() const { return held_ != nullptr; }

    struct Entry;  // the open lock file, shared within the process

private:
    std::shared_ptr<Entry> held_;
};

// The lock file of the database one of whose files is given.
std::filesystem::path LockFilePath(const std::filesystem::path& database);

}  // namespace morvane
