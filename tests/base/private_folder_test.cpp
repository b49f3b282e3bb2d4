/*
 * Sweeps a temporary folder of candidates with RemoveLeftPrivateFolders and checks both the count
 * returned and the names left. A second sweep, after the lock is dropped, shows that the lock
 * alone had kept the held folder.
 */
#include "base/private_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

// Folders of earlier runs go; one a live process holds, one made after the
// sweeping run started and folders of other names stay.
TEST(PrivateFolders, OnlyAbandonedFoldersOfOurNameGo) {
    test::TempDir tmp;
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    auto folder = [&](const std::string& name, bool withData) {
        fs::create_directory(tmp.Path() / name);
        if (withData) test::WriteBytes((tmp.Path() / name / "data.xml").string(), "<?xml version=\"1.0\"?>");
        // Set last, because creating data.xml inside the folder renews the folder's own
        // modification time.
        fs::last_write_time(tmp.Path() / name, old);
        return (tmp.Path() / name).string();
    };
    const std::string abandoned = folder("morvane-0123456789abcdef", true);
    const std::string empty = folder("morvane-fedcba9876543210", false);
    const std::string held = folder("morvane-00000000ffffffff", true);
    // An flock lock belongs to the open file description, so it conflicts with a lock tried
    // through another open, even in this process.
    const int fd = ::open((held + "/data.xml").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    for (const char* other : {"morvane-test-runtime", "morvane-0123", "Morvane-0123456789abcdef"})
        folder(other, true);
    // The cut-off lies between the folders dated five minutes back and the one created next.
    const auto since = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    fs::create_directory(tmp.Path() / "morvane-aaaaaaaaaaaaaaaa");  // a run that started after the sweep's

    EXPECT_EQ(RemoveLeftPrivateFolders(tmp.Path(), since), 2);
    EXPECT_EQ(test::FolderNames(tmp.Path()),
              (std::vector<std::string>{"Morvane-0123456789abcdef", "morvane-00000000ffffffff",
                                        "morvane-0123", "morvane-aaaaaaaaaaaaaaaa", "morvane-test-runtime"}));
    ::close(fd);
    EXPECT_EQ(RemoveLeftPrivateFolders(tmp.Path(), since), 1);
}

}  // namespace
}  // namespace morvane
