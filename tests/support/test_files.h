#pragma once
// Small helpers shared by the tests: a scratch folder that removes itself, and
// whole-file reads and writes of raw bytes.
#include <filesystem>
#include <string>

namespace morvane::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    // Path of a file inside the folder, as a string.
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
// The project's data/ folder (templates, configuration file, demo database).
std::string DataDir();
// ../shared/testdata/external, or empty when it is not there.
std::string ExternalDir();
std::string BinDir();

}  // namespace morvane::test
