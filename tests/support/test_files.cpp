/*
 * Gives tests scratch folders, raw whole-file access, listings of a folder's contents and the
 * locations that the build supplies as macros. Both folder listings pass through the same
 * lock-file filter, so they agree on what counts as content. A scratch folder that cannot be made,
 * or a file that cannot be opened, raises runtime_error.
 */
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace morvane::test {

TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() / ("morvane-test-" + std::to_string(rd()));
        // create_directory returns false when the name is already taken, which leads to a new
        // random number; other errors throw straight out of the constructor.
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would terminate the test program.
    fs::remove_all(path_, ec);
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {

bool IsDatabaseLock(const fs::path& file) {
    const std::string name = file.filename().string();
    // The size test asks for at least one character between the dot and the suffix: ".B.lock" has
    // 7 characters and matches, ".lock" has 5 and does not.
    return name.size() > 6 && name.front() == '.' && name.ends_with(".lock");
}

}  // namespace

std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (!IsDatabaseLock(entry.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::map<std::string, std::string> FolderFiles(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && !IsDatabaseLock(entry.path()))
            files[entry.path().filename().string()] = ReadBytes(entry.path().string());
    return files;
}

std::vector<CorpusInput> CorpusInputs(const std::string& target) {
    const fs::path dir = fs::path(MORVANE_SOURCE_DIR) / "fuzz/corpus" / target;
    std::vector<CorpusInput> inputs;
    EXPECT_TRUE(fs::is_directory(dir)) << dir;
    // The expectation above records the failure but lets the function run on, so the iterator must
    // be kept away from a missing folder here.
    if (!fs::is_directory(dir)) return inputs;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file()) inputs.push_back({entry.path(), ReadBytes(entry.path().string())});
    return inputs;
}

std::string DataDir() {
    return MORVANE_DATA_DIR;
}
std::string BinDir() {
    return MORVANE_BIN_DIR;
}

std::string ExternalDir() {
    std::error_code ec;
    return fs::is_directory(MORVANE_EXTERNAL_DIR, ec) ? std::string(MORVANE_EXTERNAL_DIR) : std::string();
}

}  // namespace morvane::test
