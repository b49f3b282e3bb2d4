/*
 * Gives a user who cannot write into the system-wide installation a private copy and registers it.
 * RegisterUserInstallFolder checks, copies, then writes the registry, in that order, so the
 * registry names the copy only once the copying has succeeded. After a failed copy the files
 * already made stay, and the next attempt adds those still lacking.
 */
#include "platform/os/user_install_folder.h"

#include <unistd.h>

#include <QStandardPaths>
#include <filesystem>
#include <system_error>

#include "base/atomic_file.h"
#include "platform/os/registry.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

// The walk meets a directory before its contents, so the target folder exists when its files are
// copied. A target that is not there yet reports into its own error code, absent, so that this
// ordinary case does not count as a failure.
bool CopyMissing(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec) return false;
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path target = to / fs::relative(it->path(), from, ec);
        if (ec) return false;
        // A name a link holds is left alone: a copy would be written where it leads.
        if (it->is_directory(ec)) {
            fs::create_directories(target, ec);
        } else if (std::error_code absent;
                   it->is_regular_file(ec) && !fs::exists(fs::symlink_status(target, absent))) {
            // The system's files are read-only for the user; the copies are theirs.
            const fs::perms perms =
                it->status(ec).permissions() | fs::perms::owner_read | fs::perms::owner_write;
            if (ec) return false;
            const WriteStatus copied =
                CopyFileAtomically(it->path(), target, AtomicFileOptions::CreatingNew().With(perms));
            if (!copied.Ok()) return false;
        }
        if (ec) return false;
    }
    // An error in opening or advancing the iterator ends the loop and shows only here.
    return !ec;
}

}  // namespace

std::optional<std::string> RegisterUserInstallFolder(const std::string& systemFolder,
                                                     bool systemFolderWritable,
                                                     const std::string& userFolder) {
    // Even an empty string stops here: the key then exists without the value.
    if (ReadRegistryString(kAppPathsKey, kAppPathsValue)) return std::nullopt;
    std::error_code ec;
    if (systemFolderWritable || !fs::is_regular_file(fs::path(systemFolder) / "Morvane_conf.ref", ec))
        return std::nullopt;
    if (!CopyMissing(systemFolder, userFolder)) return std::nullopt;
    const std::string registered = WithTrailingSeparator(userFolder);
    if (!WriteRegistryString(kAppPathsKey, kAppPathsValue, registered)) return std::nullopt;
    return registered;
}

std::string UserInstallFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return WithTrailingSeparator((data + QStringLiteral("/morvane")).toStdString());
}

bool FolderWritable(const std::string& folder) {
    return access(folder.c_str(), W_OK) == 0;
}

}  // namespace morvane
