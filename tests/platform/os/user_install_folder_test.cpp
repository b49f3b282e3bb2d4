/*
 * Checks the first start of a user whose installed data folder is read-only: the folder is copied
 * to the user's own and the copy is registered. The fixture lays out a small installation and an
 * empty registry in a temporary folder. The tests then call RegisterUserInstallFolder and look at
 * its result, the registry and the files on disk, which must agree.
 */
#include "platform/os/user_install_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os/registry.h"
#include "support/test_files.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteBytes;

class UserInstallFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetRegistryFile(dir_.File("registry.ini"));
        system_ = dir_.File("usr/share/morvane") + "/";
        user_ = dir_.File("home/.local/share/morvane") + "/";
        fs::create_directories(system_ + "demo_photos");
        // The content differs from the "mine" written by the first test, so an overwritten
        // configuration would show.
        WriteBytes(system_ + "Morvane_conf.ref", std::string(64, ' '));
        WriteBytes(system_ + "Demo.par", "par");
        WriteBytes(system_ + "demo_photos/01.jpg", "jpg");
        // Read-only, as installed files are; the copy must not inherit this.
        fs::permissions(system_ + "Demo.par", fs::perms::owner_read | fs::perms::group_read);
    }
    void TearDown() override { SetRegistryFile(""); }

    std::optional<std::string> Registered() { return ReadRegistryString(kAppPathsKey, kAppPathsValue); }

    test::TempDir dir_;
    std::string system_, user_;
};

TEST_F(UserInstallFolderTest, FirstStartCopiesTheSystemFolderAndRegistersTheCopy) {
    // The user's own configuration, from an earlier copy, stays theirs.
    fs::create_directories(user_);
    WriteBytes(user_ + "Morvane_conf.ref", "mine");

    // The path is returned only when a copy was registered; otherwise the result is nullopt.
    EXPECT_EQ(RegisterUserInstallFolder(system_, false, user_), std::optional<std::string>(user_));
    EXPECT_EQ(Registered(), std::optional<std::string>(user_));
    EXPECT_EQ(ReadBytes(user_ + "Morvane_conf.ref"), "mine");
    EXPECT_EQ(ReadBytes(user_ + "Demo.par"), "par");
    EXPECT_EQ(ReadBytes(user_ + "demo_photos/01.jpg"), "jpg");
    // The user can change the copy although its source is read-only.
    EXPECT_NE(fs::status(user_ + "Demo.par").permissions() & fs::perms::owner_write, fs::perms::none);

    // The next start finds the registry filled: nothing copied again.
    fs::remove(user_ + "Demo.par");
    EXPECT_EQ(RegisterUserInstallFolder(system_, false, user_), std::nullopt);
    EXPECT_FALSE(fs::exists(user_ + "Demo.par"));
}

TEST_F(UserInstallFolderTest, NothingDoneForAWritableOrMissingInstallation) {
    // True as the second argument, or a system folder that does not exist, leaves both the
    // registry and the disk as they were.
    EXPECT_EQ(RegisterUserInstallFolder(system_, true, user_), std::nullopt);
    EXPECT_EQ(RegisterUserInstallFolder(dir_.File("nowhere") + "/", false, user_), std::nullopt);
    EXPECT_EQ(Registered(), std::nullopt);
    EXPECT_FALSE(fs::exists(user_));

    // A user folder that cannot be made: the program goes on as without one.
    fs::create_directories(dir_.File("home"));
    // A plain file stands where a parent folder is needed, so creating the user folder fails, even
    // for root.
    WriteBytes(dir_.File("home/file"), "x");
    EXPECT_EQ(RegisterUserInstallFolder(system_, false, dir_.File("home/file/morvane") + "/"), std::nullopt);
    // After a failed copy nothing is registered, so the next start does not rely on a folder that
    // is not there.
    EXPECT_EQ(Registered(), std::nullopt);
}

}  // namespace
}  // namespace morvane
