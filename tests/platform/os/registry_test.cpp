/*
 * Checks the settings file that stands in for the Windows registry, with the key that records
 * where the program's data lies. The in-process tests point the registry at a file and then write
 * and read values. The last one runs the built program as the installer does and reads the file it
 * wrote.
 */
#include "platform/os/registry.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>

#include "support/test_files.h"

using namespace morvane;
using morvane::test::TempDir;

namespace {

// The registry file is a setting of the whole process, so each test gets its own and clears it
// before the folder is deleted.
class RegistryFile : public ::testing::Test {
protected:
    void SetUp() override { SetRegistryFile(dir_.File("registry.ini")); }
    void TearDown() override { SetRegistryFile(""); }
    TempDir dir_;
};

}  // namespace

TEST_F(RegistryFile, MissingKeyThenWrittenValue) {
    EXPECT_EQ(ReadRegistryString(kAppPathsKey, kAppPathsValue), std::nullopt);
    ASSERT_TRUE(WriteRegistryString(kAppPathsKey, kAppPathsValue, "/opt/Morvane data/"));
    EXPECT_EQ(ReadRegistryString(kAppPathsKey, kAppPathsValue),
              std::optional<std::string>("/opt/Morvane data/"));
    // Another key beside it is a different key; a key without the value reads as empty.
    EXPECT_EQ(ReadRegistryString("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Other", "Path"),
              std::nullopt);
    EXPECT_EQ(ReadRegistryString(kAppPathsKey, "Other"), std::optional<std::string>(""));
}

// A second separator is not added, and an empty path stays empty: it must not turn into "/", the
// root folder.
TEST(Registry, TrailingSeparator) {
    EXPECT_EQ(WithTrailingSeparator("/a/b"), "/a/b/");
    EXPECT_EQ(WithTrailingSeparator("/a/b/"), "/a/b/");
    EXPECT_EQ(WithTrailingSeparator(""), "");
}

// The install script runs exactly this; it must work without any display.
TEST(Registry, ProgramRegistersItsInstallFolderWithoutADisplay) {
    const std::string program = morvane::test::BinDir() + "/Morvane";
    if (!std::filesystem::exists(program)) GTEST_SKIP() << "Morvane is not built at " << program;
    TempDir config, install;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keeps the program from writing to the real settings of whoever runs the tests.
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.Path().string()));
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    // A platform chosen in the caller's environment could hide that the program needs a display.
    env.remove("QT_QPA_PLATFORM");
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(program),
                  {"--register-install-folder", QString::fromStdString(install.Path().string())});
    ASSERT_TRUE(process.waitForFinished(20000));
    // Checked first because the exit code means nothing after a crash.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    SetRegistryFile(config.File("Morvane/registry.ini"));
    // The folder was passed without a final slash and is registered with one.
    EXPECT_EQ(ReadRegistryString(kAppPathsKey, kAppPathsValue),
              std::optional<std::string>(install.Path().string() + "/"));
    SetRegistryFile("");
}
