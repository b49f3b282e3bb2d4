/*
 * Checks that a file is handed to the program the desktop associates with it, and that each
 * failure gives its own code and message. Most tests call OpenExternalFile with a launcher that
 * only records and a scripted dialog service, then compare the returned code, the texts shown and
 * the launches noted. CommandFromExec is tested alone, on Exec lines and the argument lists they
 * must become. The last test joins the pieces with the real launcher, which starts a shell script
 * found through temporary XDG folders.
 */
#include "platform/os/external_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QThread>
#include <filesystem>
#include <string>
#include <vector>

#include "base/texts.h"
#include "support/scripted_dialog_service.h"
#include "support/test_files.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Starts no process: it answers from the known list and keeps every request in call order, so a
// test can check which types were tried as well as what would have run.
class RecordingLauncher : public FileLauncher {
public:
    std::optional<LaunchCommand> DefaultCommand(const QString& mimeType, const QString& file) override {
        // Noted before the lookup, so types that are refused show up in the list too.
        asked << mimeType;
        if (!known.contains(mimeType)) return std::nullopt;
        return LaunchCommand{QStringLiteral("viewer"), {file}};
    }
    bool Start(const LaunchCommand& command, const QString& folder) override {
        started.push_back(command);
        folders << folder;
        return starts;
    }
    QStringList known, asked, folders;
    std::vector<LaunchCommand> started;
    // When false, Start reports failure but still records the command, which separates "no
    // program" from "program would not start".
    bool starts = true;
};

class ExternalFileTest : public ::testing::Test {
protected:
    std::string Messages() const {
        std::string all;
        for (const auto& m : dialogs_.Messages()) all += m.Text + "\n";
        return all;
    }
    TempDir dir_;
    ScriptedDialogService dialogs_;
    RecordingLauncher launcher_;
};

TEST_F(ExternalFileTest, PathsThatCannotBeOpenedGiveTheirCodeAndMessage) {
    const std::string missing = dir_.File("gone.doc");
    EXPECT_EQ(OpenExternalFile(missing, launcher_, dialogs_, 'F'), 2);
    // The parent folder does not exist here, which gives 3, while a missing file in an existing
    // folder gives 2.
    EXPECT_EQ(OpenExternalFile(dir_.File("no folder/gone.doc"), launcher_, dialogs_, 'E'), 3);
    // Both paths are refused before any MIME type is looked up.
    EXPECT_TRUE(launcher_.asked.isEmpty());
    ASSERT_EQ(dialogs_.Messages().size(), 2u);
    EXPECT_EQ(dialogs_.Messages()[0].Kind, MessageKind::Error);
    // With 'F' the text is French and in Windows-1252: \xE9 is é and \xEA is ê, one byte each. The
    // 'E' call below gives English.
    EXPECT_EQ(dialogs_.Messages()[0].Text,
              "D\xE9sol\xE9, mais le programme ou l'objet suivant :\n\" " + missing +
                  " \"\n ne peut pas \xEAtre ouvert dans la configuration actuelle.");
    EXPECT_EQ(dialogs_.Messages()[1].Text, "Unknown path");
}

TEST_F(ExternalFileTest, UnreadableFileGivesAccessDenied) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file: no access denied to test";
    const std::string locked = dir_.File("locked.txt");
    WriteBytes(locked, "secret");
    // The file exists but its owner may not read it, so the answer must be 5 and not the 2 of a
    // missing file.
    fs::permissions(locked, fs::perms::none);
    EXPECT_EQ(OpenExternalFile(locked, launcher_, dialogs_, 'E'), 5);
    EXPECT_EQ(dialogs_.Messages().back().Text, "Forbidden access to file " + locked);
}

TEST_F(ExternalFileTest, EmptyPathBeepsTwiceAndShowsNothing) {
    // An empty path has its own result, -1, and is not reported as a missing file.
    EXPECT_EQ(OpenExternalFile("", launcher_, dialogs_, 'F'), -1);
    EXPECT_EQ(dialogs_.Beeps().size(), 2u);
    EXPECT_TRUE(dialogs_.Messages().empty());
}

TEST_F(ExternalFileTest, StartsTheAssociatedProgramWithTheFileAsOneArgument) {
    // A path string (UTF-8), with a name a shell would have run something for.
    const std::string file = dir_.Path().string() + "/Relev\xC3\xA9 de compte; $(touch x).csv";
    WriteBytes(file, "a;b\n1;2\n");
    // Only the broader type is known, so the lookup for CSV has to fail first and fall back to
    // plain text.
    launcher_.known << QStringLiteral("text/plain");
    EXPECT_EQ(OpenExternalFile(file, launcher_, dialogs_, 'F'), kOpenFileSucceeded);
    // "open" asked for the file's own type first, "read" found a broader one.
    ASSERT_GE(launcher_.asked.size(), 2);
    EXPECT_EQ(launcher_.asked.front(), QStringLiteral("text/csv"));
    EXPECT_TRUE(launcher_.asked.contains(QStringLiteral("text/plain")));
    ASSERT_EQ(launcher_.started.size(), 1u);
    // The spaces, the semicolon and the $(...) stay inside a single argument; a command line split
    // by a shell would give several.
    EXPECT_EQ(launcher_.started[0].Arguments, QStringList{QString::fromStdString(file)});
    // The program is started in the folder that holds the file.
    EXPECT_EQ(launcher_.folders, QStringList{QString::fromStdString(dir_.Path().string())});
    EXPECT_TRUE(dialogs_.Messages().empty());
    // A missing file of such a name: the message shows it in Windows-1252.
    EXPECT_EQ(OpenExternalFile(dir_.Path().string() + "/\xC3\xA9t\xC3\xA9.doc", launcher_, dialogs_, 'E'), 2);
    // The path went in as UTF-8, where é is the two bytes C3 A9, and comes out in the message as
    // the single byte E9.
    EXPECT_NE(dialogs_.Messages().back().Text.find("/\xE9t\xE9.doc"), std::string::npos);
}

TEST_F(ExternalFileTest, NoProgramGives31AndAProgramThatWillNotStart27) {
    const std::string file = dir_.File("song.xyzzy");
    // The length is given because the first byte is zero: without it the string would end there
    // and the file would be empty.
    WriteBytes(file, std::string("\0\1\2\3", 4));
    EXPECT_EQ(OpenExternalFile(file, launcher_, dialogs_, 'E'), 31);
    EXPECT_EQ(dialogs_.Messages().back().Text,
              "File " + file + "  has no Windows association indicated.\n\nPLEASE INDICATE ONE");

    // The same file now has a program, found under the general binary type, so the only thing left
    // to fail is the start.
    launcher_.known << QStringLiteral("application/octet-stream");
    launcher_.starts = false;
    EXPECT_EQ(OpenExternalFile(file, launcher_, dialogs_, 'E'), 27);
    EXPECT_EQ(dialogs_.Messages().back().Text,
              "File " + file + "  as an invalid Windows association.\n\nPLEASE CORRECT IT");
}

TEST(CommandFromExecTest, FieldCodesAndQuoting) {
    // The space and the quote in the name show that the path is put in after the line has been
    // split: it must come through unchanged.
    const QString file = QStringLiteral("/tmp/a b/c\"d.jpg");
    struct Case {
        const char* exec;
        const char* program;
        QStringList arguments;
    };
    // %f, %F and %U all become the path, also within a word: --open=%f gives one argument. Without
    // such a code, as in plain "viewer", the path is added at the end. %c, %i and %k vanish
    // without leaving an empty argument, and %% becomes a single %.
    const Case cases[] = {
        {"eog %U", "eog", {file}},
        {"gimp-2.10 %f", "gimp-2.10", {file}},
        {"viewer", "viewer", {file}},
        {"viewer --name %c --icon %i %k -- %F", "viewer", {"--name", "--icon", "--", file}},
        {"\"/opt/My App/bin/run\" --open=%f --x=100%%",
         "/opt/My App/bin/run",
         {"--open=" + file, "--x=100%"}},
        // A desktop file doubles the backslash of a quote inside quotes.
        {"sh -c \"echo \\\\\"$1\\\\\"\" sh %f", "sh", {"-c", "echo \"$1\"", "sh", file}},
    };
    for (const Case& c : cases) {
        const auto command = CommandFromExec(QString::fromUtf8(c.exec), file);
        // Stops here when there is no command, since the next lines dereference it.
        ASSERT_TRUE(command) << c.exec;
        EXPECT_EQ(command->Program, QString::fromUtf8(c.program)) << c.exec;
        EXPECT_EQ(command->Arguments, c.arguments) << c.exec;
    }
    // A quote left open, or a line of blanks only, gives no command at all.
    EXPECT_FALSE(CommandFromExec(QStringLiteral("\"unterminated %f"), file));
    EXPECT_FALSE(CommandFromExec(QStringLiteral("   "), file));
}

// The real launcher over XDG folders of the test's own: the user's list
// chooses the program, which receives the file name as one argument and runs
// nothing that the name holds.
TEST(DesktopFileLauncherTest, FindsTheUsersDefaultAndStartsItWithoutAShell) {
    TempDir home, files;
    const fs::path config = home.Path() / "config", data = home.Path() / "data";
    fs::create_directories(config);
    fs::create_directories(data / "applications");
    const std::string out = home.File("arguments.txt");
    const std::string recorder = home.File("recorder.sh");
    // The script writes to a .part file and renames it when done, so the wait loop below cannot
    // see a half-written list.
    WriteBytes(recorder, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + out +
                             ".part\"\nmv \"" + out + ".part\" \"" + out + "\"\n");
    fs::permissions(recorder, fs::perms::owner_all);
    WriteBytes((data / "applications/recorder.desktop").string(),
               "[Desktop Entry]\nType=Application\nName=Recorder\nName[fr]=Enregistreur\nExec=" + recorder +
                   " --view %f\n");
    WriteBytes((data / "applications/hidden.desktop").string(),
               "[Desktop Entry]\nType=Application\nHidden=true\nExec=/bin/false %f\n");
    // The first name has no desktop file and the second is marked Hidden, so both must be passed
    // over to reach the recorder. Had hidden.desktop been taken, /bin/false would run and no
    // output file would appear.
    WriteBytes((config / "mimeapps.list").string(),
               "[Default Applications]\ntext/plain=missing.desktop;hidden.desktop;recorder.desktop;\n");
    // The variables are set before the launcher is made, so it finds the test's folders whenever
    // it reads them.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.string()));
    qputenv("XDG_CONFIG_DIRS", QByteArray::fromStdString(home.File("none")));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.string()));
    // The system's folders stay: they hold the MIME database, and their own
    // associations come after the user's choice.
    qputenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share");

    DesktopFileLauncher launcher;
    EXPECT_FALSE(
        launcher.DefaultCommand(QStringLiteral("application/x-morvane-nothing"), QStringLiteral("/x")));
    const std::string name = files.File("notes $(touch pwned) `id`;.txt");
    WriteBytes(name, "plain text");
    ScriptedDialogService dialogs;
    EXPECT_EQ(OpenExternalFile(name, launcher, dialogs, 'F'), kOpenFileSucceeded);
    EXPECT_TRUE(dialogs.Messages().empty());

    // The program runs on its own after the call returns, so its output is polled for up to ten
    // seconds.
    const QDeadlineTimer deadline(10000);
    while (!fs::exists(out) && !deadline.hasExpired()) QThread::msleep(20);
    // One line for each argument: two lines in all prove that the name was not split.
    EXPECT_EQ(ReadBytes(out), "--view\n" + name + "\n");
    // The touch in the name would leave its file in the working folder, which is the folder of the
    // opened file.
    EXPECT_FALSE(fs::exists(files.File("pwned")));
    EXPECT_FALSE(fs::exists(home.File("pwned")));
    // Later tests in this process must not look in folders that are gone. The test uses no ASSERT,
    // so a failed check above still leads here.
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"})
        qunsetenv(v);
}

}  // namespace
}  // namespace morvane
