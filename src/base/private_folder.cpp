/*
 * Scans the direct children of one folder and deletes those that pass four tests: name, owner, age
 * and no locked file. No failure is reported; a folder that could not be wholly removed is just
 * not counted.
 */
#include "base/private_folder.h"

#include <algorithm>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace morvane {

namespace fs = std::filesystem;

namespace {

bool PrivateFolderName(const std::string& name) {
    constexpr std::string_view kPrefix = "morvane-";
    // The length must be 8 + 16 = 24, and uppercase hexadecimal digits are refused.
    return name.size() == kPrefix.size() + 16 && name.compare(0, kPrefix.size(), kPrefix) == 0 &&
           std::all_of(name.begin() + kPrefix.size(), name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

#ifndef _WIN32
bool OwnedByUs(const fs::path& folder) {
    struct stat st {};
    // lstat looks at a link itself, so a symbolic link to a folder does not count as a folder.
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// A file some process holds locked: that process still uses the folder.
bool AnyFileLocked(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // O_NONBLOCK keeps a named pipe from holding up the open.
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        // A shared request fails while another open file holds the exclusive lock; when granted,
        // it ends with the close.
        const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
        ::close(fd);
        if (locked) return true;
    }
    return false;
}
#else
bool OwnedByUs(const fs::path& folder) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(folder, ec));
}
bool AnyFileLocked(const fs::path&) {
    return false;
}
#endif

}  // namespace

int RemoveLeftPrivateFolders(const fs::path& folder, fs::file_time_type since) {
    std::error_code ec;
    int removed = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& candidate = it->path();
        if (!PrivateFolderName(candidate.filename().string()) || !OwnedByUs(candidate)) continue;
        std::error_code timeError;
        const fs::file_time_type changed = fs::last_write_time(candidate, timeError);
        if (timeError || changed >= since || AnyFileLocked(candidate)) continue;
        std::error_code removeError;
        // On failure remove_all returns the largest value, which is also above 0, so the error has
        // to be tested as well.
        if (fs::remove_all(candidate, removeError) > 0 && !removeError) ++removed;
    }
    return removed;
}

int RemoveLeftPrivateFolders(fs::file_time_type since) {
    std::error_code ec;
    const fs::path temporary = fs::temp_directory_path(ec);
    return ec ? 0 : RemoveLeftPrivateFolders(temporary, since);
}

}  // namespace morvane
