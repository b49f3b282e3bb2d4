#pragma once
// A folder of our own, readable by its owner only, for plaintext that must not
// outlive the command that made it; removed with everything in it.
#include <filesystem>
#include <optional>
#include <string>

namespace morvane {

class PrivateFolder {
public:
    // Nothing when no folder can be made in the system's temporary folder.
    static std::optional<PrivateFolder> Create();
    ~PrivateFolder();
    PrivateFolder(PrivateFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    PrivateFolder& operator=(PrivateFolder&& other) noexcept;
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path File(const std::string& name) const { return path_ / name; }

private:
    explicit PrivateFolder(std::filesystem::path path) : path_(std::move(path)) {}
    void Remove() noexcept;
    std::filesystem::path path_;
};

}  // namespace morvane
