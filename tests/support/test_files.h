#pragma once
// Small helpers shared by the tests: a scratch folder that removes itself, and
// whole-file reads and writes of raw bytes.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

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
// The names in a folder, sorted, to show what a command left behind. The lock
// files of databases (".B.lock"), which every writer leaves, are left out.
std::vector<std::string> FolderNames(const std::filesystem::path& folder);
// Every regular file of a folder by name, with its bytes, lock files left out.
std::map<std::string, std::string> FolderFiles(const std::filesystem::path& folder);
// A file of a fuzz target's seed corpus, replayed as the fuzzer would.
struct CorpusInput {
    std::filesystem::path path;
    std::string bytes;
    const std::uint8_t* Data() const { return reinterpret_cast<const std::uint8_t*>(bytes.data()); }
};
// Every file of fuzz/corpus/<target>; a missing folder fails the test.
std::vector<CorpusInput> CorpusInputs(const std::string& target);

// The project's data/ folder (templates, configuration file, demo database).
std::string DataDir();
// ../shared/testdata/external, or empty when it is not there.
std::string ExternalDir();
std::string BinDir();

}  // namespace morvane::test
