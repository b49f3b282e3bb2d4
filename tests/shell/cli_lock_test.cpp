// Two programs writing one database: morvane-cli run as real processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "base/database_lock.h"
#include "support/cli_run.h"
#include "support/sheet_files.h"
#include "support/small_database.h"
#include "support/test_files.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class CliLockTest : public ::testing::Test {
protected:
    void SetUp() override { xml_ = test::WriteDatabase(dir_.File("B"), {}, {test::Row({{0, "first"}})}); }

    // Asks the program itself for the count, so the file must also be readable. The 9 is the
    // length of "records: ", and atoi stops at the end of the number; -1 means the line was not
    // found.
    int RecordCount() {
        const test::CliResult info = test::Cli({"info", xml_});
        EXPECT_EQ(info.status, 0) << info.err;
        const std::size_t at = info.out.find("records: ");
        return at == std::string::npos ? -1 : std::atoi(info.out.c_str() + at + 9);
    }

    // The command line of morvane-cli with args, its streams into name.out and
    // name.err, its status into name.status.
    std::string Command(const std::string& name, const std::string& args) {
        // The arguments go into the shell line as they are, so callers must quote paths
        // themselves. Because echo runs last, the line ends with status 0 even when morvane-cli
        // fails; its own status has to be read from the file.
        return "'" + test::BinDir() + "/morvane-cli' --lang en " + args + " >'" + dir_.File(name + ".out") +
               "' 2>'" + dir_.File(name + ".err") + "'; echo $? >'" + dir_.File(name + ".status") + "'";
    }
    int Status(const std::string& name) {
        return std::atoi(test::ReadBytes(dir_.File(name + ".status")).c_str());
    }
    std::string Err(const std::string& name) { return test::ReadBytes(dir_.File(name + ".err")); }

    test::TempDir dir_;
    std::string xml_;
};

TEST_F(CliLockTest, TwoAppendsAtOnceNeverLoseASet) {
    // The size makes each run last longer, which gives the two processes more chance to overlap.
    constexpr int kRows = 30000;
    const std::string sheet = dir_.File("add.xlsx");
    test::WriteSheet(sheet, test::NumberedRows(kRows));
    const std::string append = "append-sheet '" + xml_ + "' '" + sheet + "'";
    // Both runs go to the background as subshells, and wait holds the shell until both have
    // written their status files.
    const std::string both = "(" + Command("a", append) + ") & (" + Command("b", append) + ") & wait";
    ASSERT_EQ(std::system(both.c_str()), 0);

    // Each either waited its turn and added its set, or was refused having written nothing.
    int added = 0;
    for (const char* run : {"a", "b"}) {
        if (Status(run) == 0) {
            ++added;
            continue;
        }
        EXPECT_EQ(Status(run), 1) << Err(run);
        EXPECT_EQ(Err(run), "The database " + xml_ + " is in use by another program.\n");
    }
    EXPECT_GE(added, 1);
    // One record was there at first, so one successful run gives 30001 and two give 60001. Any
    // other number means that a set was lost or written in part.
    EXPECT_EQ(RecordCount(), 1 + added * kRows);
}

TEST_F(CliLockTest, AHolderRefusesWritersButNotReadersAndDiesWithItsProcess) {
    // The pipe carries one byte from child to parent, so no writer is started before the lock is
    // held.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    // The child keeps the lock by staying inside this block until it is killed; it must not go on
    // into the rest of the test.
    if (holder == 0) {
        DatabaseLock lock;
        const char taken = lock.Acquire(xml_, 0ms) == LockStatus::kLocked ? 'y' : 'n';
        (void)!::write(ready[1], &taken, 1);
        ::pause();
        ::_exit(0);
    }
    char taken = 'n';
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    ASSERT_EQ(taken, 'y');
    const std::string before = test::ReadBytes(xml_);

    for (const std::string& writer :
         {"save '" + xml_ + "'", "cipher '" + xml_ + "' --key ab12",
          "retype '" + xml_ + "' --type F05=number", "restructure '" + xml_ + "' --read-only on",
          "delete '" + xml_ + "' --yes"}) {
        ASSERT_EQ(std::system(Command("w", writer).c_str()), 0);
        EXPECT_EQ(Status("w"), 1) << writer << ": " << Err("w");
        EXPECT_EQ(Err("w"), "The database " + xml_ + " is in use by another program.\n") << writer;
    }
    // Compared after all the refused commands, among them a delete and a cipher, which would have
    // removed the file.
    EXPECT_EQ(test::ReadBytes(xml_), before);
    ASSERT_EQ(std::system(Command("r", "rows '" + xml_ + "'").c_str()), 0);
    EXPECT_EQ(Status("r"), 0) << Err("r");

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // SIGKILL lets no destructor run in the holder, so a successful save shows that the lock ends
    // with the process. The waitpid before it makes sure that the process is really gone.
    ASSERT_EQ(std::system(Command("s", "save '" + xml_ + "'").c_str()), 0);
    EXPECT_EQ(Status("s"), 0) << Err("s");
    EXPECT_EQ(RecordCount(), 1);
}

}  // namespace
}  // namespace morvane
