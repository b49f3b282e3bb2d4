#include "base/private_folder.h"

#include <cstdio>
#include <random>
#include <system_error>

namespace morvane {

namespace fs = std::filesystem;

std::optional<PrivateFolder> PrivateFolder::Create() {
    std::random_device random;
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) return std::nullopt;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "morvane-%08x%08x", random(), random());
        const fs::path candidate = base / name;
        // create_directory fails when the name exists: never a folder of someone else.
        if (!fs::create_directory(candidate, ec) || ec) continue;
        fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, ec);
        if (ec) {
            fs::remove(candidate, ec);
            return std::nullopt;
        }
        return PrivateFolder(candidate);
    }
    return std::nullopt;
}

PrivateFolder::~PrivateFolder() {
    Remove();
}

PrivateFolder& PrivateFolder::operator=(PrivateFolder&& other) noexcept {
    if (this != &other) {
        Remove();
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

void PrivateFolder::Remove() noexcept {
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    path_.clear();
}

}  // namespace morvane
