#include "base/database_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/test_files.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A process that takes the lock of database, says so on a pipe, then holds it
// for holdFor (or until killed).
pid_t HoldInOtherProcess(const fs::path& database, std::chrono::milliseconds holdFor) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        DatabaseLock lock;
        const char taken = lock.Acquire(database, 0ms) == LockStatus::kLocked ? 'y' : 'n';
        (void)!::write(ready[1], &taken, 1);
        std::this_thread::sleep_for(holdFor);
        ::_exit(0);
    }
    ::close(ready[1]);
    char taken = 'n';
    if (child < 0 || ::read(ready[0], &taken, 1) != 1 || taken != 'y')
        ADD_FAILURE() << "the holder has no lock";
    ::close(ready[0]);
    return child;
}

TEST(DatabaseLock, EveryFileOfADatabaseSharesOneLockWithinTheProcess) {
    test::TempDir dir;
    const fs::path xml = dir.Path() / "B.xml";
    for (const char* name : {"B.xml", "B.cip"}) test::WriteBytes(dir.File(name), "");
    for (const char* name : {"B.xml", "B.cip", "B.par"})
        EXPECT_EQ(LockFilePath(dir.Path() / name), dir.Path() / ".B.lock") << name;
    EXPECT_EQ(LockFilePath("B.xml"), fs::path("./.B.lock"));

    DatabaseLock window;
    ASSERT_EQ(window.Acquire(xml), LockStatus::kLocked);
    struct stat st {};
    ASSERT_EQ(::stat((dir.Path() / ".B.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A writing step of the same program does not wait on its own lock.
    DatabaseLock step;
    EXPECT_EQ(step.Acquire(dir.Path() / "B.cip", 0ms), LockStatus::kLocked);
    step.Release();

    // Still held by the first holder: another program is refused.
    const std::string tryLock = "flock -n -E 7 '" + (dir.Path() / ".B.lock").string() + "' true";
    EXPECT_EQ(WEXITSTATUS(std::system(tryLock.c_str())), 7);
    // Released by every holder: another program has it.
    window.Release();
    EXPECT_EQ(WEXITSTATUS(std::system(tryLock.c_str())), 0);
}

TEST(DatabaseLock, AWriterWaitsItsTurnAndAKilledHolderBlocksNothing) {
    test::TempDir dir;
    const fs::path xml = dir.Path() / "B.xml";
    for (const char* name : {"B.xml", "B.cip"}) test::WriteBytes(dir.File(name), "");

    // Held for a moment: the wait outlasts it.
    pid_t holder = HoldInOtherProcess(xml, 300ms);
    DatabaseLock lock;
    EXPECT_EQ(lock.Acquire(dir.Path() / "B.cip"), LockStatus::kLocked);
    lock.Release();
    ::waitpid(holder, nullptr, 0);

    // Held past the wait: refused.
    holder = HoldInOtherProcess(xml, 60s);
    EXPECT_EQ(lock.Acquire(xml, 200ms), LockStatus::kHeldElsewhere);
    EXPECT_FALSE(lock.Held());
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // The lock died with its holder; its file stays and is locked again.
    EXPECT_EQ(lock.Acquire(xml, 0ms), LockStatus::kLocked);
    EXPECT_TRUE(fs::exists(dir.Path() / ".B.lock"));
}

TEST(DatabaseLock, ANameThatIsNoDatabaseTakesNoLock) {
    test::TempDir dir;
    DatabaseLock lock;
    EXPECT_EQ(lock.Acquire(dir.Path() / "none.xml", 0ms), LockStatus::kUnavailable);
    EXPECT_FALSE(lock.Held());
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

}  // namespace
}  // namespace morvane
