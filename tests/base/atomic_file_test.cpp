/*
 * Exercises writing a file through a temporary in the target's folder that takes the target's name
 * at commit, on a real file system with POSIX modes, links and FIFOs. A writer goes through Open,
 * then Write or CopyFrom, perhaps Seal, then Commit; CommitPair puts two such writers in place
 * together, and the sweeps delete temporaries that earlier runs left. The tests work in a TempDir
 * of their own and compare folder listings as well as bytes, so a forgotten temporary fails them
 * too. Refusals are told apart by the step they report.
 */
#include "base/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using test::FolderNames;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// lstat reports on a link itself, not on what it leads to. The mask drops the file type and keeps
// the permission, setuid, setgid and sticky bits. After a failed lstat the zeroed struct makes
// this return 0.
unsigned Mode(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// 0640 differs from both the common default 0644 and the owner-only 0600, so finding it at the end
// points to the mode of the replaced file having been carried over.
TEST(AtomicFile, ReplaceWritesEveryByteAndKeepsTheReplacedFilesPermissions) {
    TempDir dir;
    const std::string target = dir.File("T.xml");
    WriteBytes(target, "old");
    ::chmod(target.c_str(), 0640);
    AtomicFile file;
    ASSERT_TRUE(file.Open(target).Ok());
    // Small pieces, then one larger than the buffer, then small again.
    std::string expected;
    // The rows come to 15,890 bytes, the run of x to 3,145,728 and the closing tag to 10. The
    // three writes therefore carry 1,000 bytes, 3,160,618 bytes and exactly the closing tag; bytes
    // lost or reordered where small and large pieces meet would show in the comparison.
    for (int i = 0; i < 1000; ++i) expected += "<ROW F01=\"" + std::to_string(i) + "\"/>";
    expected += std::string(3u << 20, 'x');
    expected += "</ROWDATA>";
    std::size_t half = 1000;
    ASSERT_TRUE(file.Write(expected.substr(0, half)).Ok());
    ASSERT_TRUE(file.Write(expected.substr(half, expected.size() - half - 10)).Ok());
    ASSERT_TRUE(file.Write(expected.substr(expected.size() - 10)).Ok());
    EXPECT_EQ(ReadBytes(target), "old") << "nothing shows before the commit";
    ASSERT_TRUE(file.Commit().Ok());
    EXPECT_EQ(ReadBytes(target), expected);
    EXPECT_EQ(Mode(target), 0640u);
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"T.xml"});
}

// The file being replaced is deliberately more open, at 0644: a requested mode must win over the
// one that would otherwise be kept.
TEST(AtomicFile, RequestedPermissionsHoldFromTheTemporaryOn) {
    TempDir dir;
    const std::string target = dir.File("B.xml");
    WriteBytes(target, "plain");
    ::chmod(target.c_str(), 0644);
    AtomicFile file;
    ASSERT_TRUE(file.Open(target, AtomicFileOptions().With(kOwnerOnly)).Ok());
    // Looked at before the first byte goes in. Narrowing the mode only at commit would leave the
    // content readable by others while it is being written.
    EXPECT_EQ(Mode(file.TemporaryPath().string()), 0600u);
    ASSERT_TRUE(file.Write("secret").Ok());
    ASSERT_TRUE(file.Commit().Ok());
    EXPECT_EQ(Mode(target), 0600u);
    EXPECT_EQ(ReadBytes(target), "secret");
}

// Three ways for a writer to stop without committing: destroyed, moved from, and abandoned. The
// target must keep its last committed content through each.
TEST(AtomicFile, AnAbandonedOrDestroyedWriteLeavesTheTargetAndNoTemporary) {
    TempDir dir;
    const std::string target = dir.File("T.xml");
    WriteBytes(target, "good");
    {
        AtomicFile file;
        ASSERT_TRUE(file.Open(target).Ok());
        // 5 MiB, more than the piece the first test calls larger than the buffer, so the
        // destructor has a partly written temporary to clear away.
        ASSERT_TRUE(file.Write(std::string(5u << 20, 'y')).Ok());
    }
    AtomicFile moved;
    {
        AtomicFile file;
        ASSERT_TRUE(file.Open(target).Ok());
        ASSERT_TRUE(file.Write("moved").Ok());
        // The temporary changes owner here. If the destructor of the moved-from writer still
        // removed it, the commit below would have nothing to put in place.
        moved = std::move(file);
    }
    // The two names are T.xml and the temporary now held by moved, which also shows that the
    // temporary of the destroyed writer is gone.
    EXPECT_EQ(FolderNames(dir.Path()).size(), 2u) << "the moved-from writer keeps nothing to remove";
    ASSERT_TRUE(moved.Commit().Ok());
    EXPECT_EQ(ReadBytes(target), "moved");
    AtomicFile abandoned;
    ASSERT_TRUE(abandoned.Open(target).Ok());
    abandoned.Abandon();
    // Committing after Abandon must report failure; a success here would tell the caller that its
    // bytes were saved.
    EXPECT_FALSE(abandoned.Commit().Ok());
    EXPECT_EQ(ReadBytes(target), "moved");
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"T.xml"});
}

// The name is tested twice, at Open and again at Commit, because another program can take it in
// between.
TEST(AtomicFile, CreateNewRefusesAnExistingFileEvenOneThatAppearsWhileWriting) {
    TempDir dir;
    const std::string target = dir.File("E.txt");
    WriteBytes(target, "theirs");
    AtomicFile refused;
    WriteStatus s = refused.Open(target, AtomicFileOptions::CreatingNew());
    EXPECT_EQ(s.Step(), WriteStep::kExists);

    const std::string late = dir.File("L.txt");
    AtomicFile file;
    ASSERT_TRUE(file.Open(late, AtomicFileOptions::CreatingNew()).Ok());
    ASSERT_TRUE(file.Write("ours").Ok());
    // Open has already found the name free, so the refusal has to come from the commit step
    // itself. A plain rename would silently replace this file.
    WriteBytes(late, "someone else's");
    EXPECT_EQ(file.Commit().Step(), WriteStep::kExists);
    EXPECT_EQ(ReadBytes(late), "someone else's");

    AtomicFile fresh;
    ASSERT_TRUE(fresh.Open(dir.File("N.txt"), AtomicFileOptions::CreatingNew()).Ok());
    ASSERT_TRUE(fresh.Write("new").Ok());
    ASSERT_TRUE(fresh.Commit().Ok());
    EXPECT_EQ(ReadBytes(dir.File("N.txt")), "new");
    // The refused writers are still alive here, so their temporaries were removed when they were
    // refused, not by their destructors.
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"E.txt", "L.txt", "N.txt"}));
}

TEST(AtomicFile, ALinkIsFollowedOnlyWhenAskedAndOtherwiseReplaced) {
    TempDir dir;
    fs::create_directory(dir.Path() / "real");
    const std::string real = dir.File("real/T.xml");
    WriteBytes(real, "old");
    // A relative link is resolved from the folder that holds it, not from the working directory of
    // the test.
    fs::create_symlink("real/T.xml", dir.Path() / "T.xml");
    ASSERT_TRUE(WriteFileAtomically(dir.File("T.xml"), "new", AtomicFileOptions().FollowingLinks()).Ok());
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "T.xml"));
    EXPECT_EQ(ReadBytes(real), "new");
    // The listing is in byte order, capitals before small letters, here and in the other
    // comparisons.
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"T.xml", "real"}));

    // A link to a file and a dangling one: the link goes, what it leads to is untouched.
    fs::create_symlink("real/T.xml", dir.Path() / "O.txt");
    fs::create_symlink("real/absent", dir.Path() / "D.txt");
    for (const char* name : {"O.txt", "D.txt"}) {
        ASSERT_TRUE(WriteFileAtomically(dir.File(name), "mine").Ok()) << name;
        EXPECT_FALSE(fs::is_symlink(dir.Path() / name)) << name;
        EXPECT_EQ(ReadBytes(dir.File(name)), "mine") << name;
    }
    EXPECT_EQ(ReadBytes(real), "new");
    // Writing over the dangling link must not create the file it names: real/absent is still not
    // there.
    EXPECT_EQ(FolderNames(dir.Path() / "real"), std::vector<std::string>{"T.xml"});

    // Creating new: a link is a name already taken.
    EXPECT_EQ(WriteFileAtomically(dir.File("T.xml"), "x", AtomicFileOptions::CreatingNew()).Step(),
              WriteStep::kExists);
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "T.xml"));
    EXPECT_EQ(ReadBytes(real), "new");
}

TEST(AtomicFile, RefusesWhatItMustNotReplace) {
    TempDir dir;
    const std::string readOnly = dir.File("R.xml");
    // A rename needs write permission on the folder, not on the file it replaces, so mode 0444
    // would not stop it. The kNotWritable expected below has to come from a check of the file
    // itself.
    WriteBytes(readOnly, "keep");
    ::chmod(readOnly.c_str(), 0444);
    fs::create_directory(dir.Path() / "D.xml");
    // Opening a FIFO normally waits for the other end, so a writer that opened the target before
    // looking at its type could hang here.
    ASSERT_EQ(::mkfifo(dir.File("F.xml").c_str(), 0600), 0);
    // A link to itself: following it never reaches a file, and the expected answer is the one
    // given for a folder or a FIFO.
    fs::create_symlink("loop", dir.Path() / "loop");

    struct Case {
        std::string path;
        WriteStep step;
    };
    // The last case differs from the others: nothing stands at the target, but its folder is
    // absent, so the temporary itself cannot be created.
    for (const Case& c :
         {Case{readOnly, WriteStep::kNotWritable}, Case{dir.File("D.xml"), WriteStep::kNotRegular},
          Case{dir.File("F.xml"), WriteStep::kNotRegular}, Case{dir.File("loop"), WriteStep::kNotRegular},
          Case{dir.File("missing/T.xml"), WriteStep::kCreate}}) {
        WriteStatus s = WriteFileAtomically(c.path, "new", AtomicFileOptions().FollowingLinks());
        EXPECT_EQ(s.Step(), c.step) << c.path << ": " << s.Reason();
        EXPECT_FALSE(s.Reason().empty());
    }
    EXPECT_EQ(ReadBytes(readOnly), "keep");
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"D.xml", "F.xml", "R.xml", "loop"}));
}

TEST(AtomicFile, ACopyIsWholeStaysApartFromItsSourceAndNeedsARegularSource) {
    TempDir dir;
    const std::string source = dir.File("B.xml"), backup = dir.File("B.xml.bak");
    std::string bytes;
    // Makes 3,688,890 bytes, more than the large piece of the first test, so the copy cannot pass
    // by handling a single small block.
    for (int i = 0; i < 200000; ++i) bytes += "<ROW F01=\"" + std::to_string(i) + "\"/>";
    WriteBytes(source, bytes);
    WriteBytes(backup, "older backup");
    ASSERT_TRUE(CopyFileAtomically(source, backup, AtomicFileOptions().With(kOwnerOnly)).Ok());
    EXPECT_EQ(ReadBytes(backup), bytes);
    // The mode comes from the options, as in the test of requested permissions, and not from the
    // older backup being replaced.
    EXPECT_EQ(Mode(backup), 0600u);
    // A later write of the source (a save in place) leaves the copy as it was.
    WriteBytes(source, "changed");
    EXPECT_EQ(ReadBytes(backup), bytes);

    // Something appended before the copy comes first.
    AtomicFile file;
    ASSERT_TRUE(file.Open(dir.File("joined")).Ok());
    ASSERT_TRUE(file.Write("head:").Ok());
    ASSERT_TRUE(file.CopyFrom(source).Ok());
    ASSERT_TRUE(file.Commit().Ok());
    EXPECT_EQ(ReadBytes(dir.File("joined")), "head:changed");

    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A name with nothing behind it, a FIFO and a folder. Each must fail while the source is being
    // read, before the existing backup is touched; a FIFO without a writer could also block a
    // plain read.
    for (const std::string& bad : {dir.File("missing"), fifo, dir.Path().string()}) {
        const WriteStatus s = CopyFileAtomically(bad, backup);
        EXPECT_EQ(s.Step(), WriteStep::kReadSource) << bad;
        EXPECT_EQ(ReadBytes(backup), bytes) << bad;
    }
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"B.xml", "B.xml.bak", "fifo", "joined"}));
}

// A database's data and parameter files, B.xml then B.par, written as a pair.
struct Pair {
    // EXPECT and not ASSERT, because a fatal assertion returns from the function, which a
    // constructor does not allow. The options reach the second file only, so a test can have B.par
    // refused while B.xml opens normally.
    explicit Pair(const TempDir& dir, const AtomicFileOptions& parOptions = {}) {
        EXPECT_TRUE(data.Open(dir.File("B.xml")).Ok());
        EXPECT_TRUE(data.Write("new data").Ok());
        EXPECT_TRUE(par.Open(dir.File("B.par"), parOptions).Ok());
        EXPECT_TRUE(par.Write("new par").Ok());
    }
    AtomicFile data, par;
};

TEST(AtomicFile, APairGoesInPlaceWithTheReplacedFirstKeptAfterwards) {
    TempDir dir;
    WriteBytes(dir.File("B.xml"), "old data");
    WriteBytes(dir.File("B.par"), "old par");
    WriteBytes(dir.File("B.xml.bak2"), "older backup");
    const std::string whileCommitting = dir.File("B.xml.kept");
    Pair pair(dir);
    // The first file is sealed ahead of time here, while the pairs further down are not:
    // CommitPair takes both.
    ASSERT_TRUE(pair.data.Seal().Ok());
    // The first name holds the old B.xml while the two files change places, the second is where it
    // stays afterwards. The old data ends in B.xml.bak2, over the older backup, and B.xml.kept is
    // gone from the listing.
    const PairStatus s = CommitPair(pair.data, pair.par, {whileCommitting, dir.File("B.xml.bak2")});
    ASSERT_TRUE(s.Ok()) << s.status.Reason();
    EXPECT_EQ(ReadBytes(dir.File("B.xml")), "new data");
    EXPECT_EQ(ReadBytes(dir.File("B.par")), "new par");
    EXPECT_EQ(ReadBytes(dir.File("B.xml.bak2")), "old data");
    EXPECT_EQ(s.kept, fs::path(dir.File("B.xml.bak2")));
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"B.par", "B.xml", "B.xml.bak2"}));

    // Without a name afterwards the replaced file goes; a first that is new has nothing to keep.
    Pair again(dir);
    // An empty second name means no backup: the replaced B.xml is dropped, and B.xml.bak2 still
    // holds the data from the first commit, as checked below.
    ASSERT_TRUE(CommitPair(again.data, again.par, {whileCommitting, {}}).Ok());
    AtomicFile fresh, par;
    ASSERT_TRUE(fresh.Open(dir.File("N.xml")).Ok());
    ASSERT_TRUE(par.Open(dir.File("B.par")).Ok());
    // Leaving out the names works because N.xml does not exist yet. With a first file to replace,
    // a missing name makes the commit fail, as the next test shows.
    const PairStatus created = CommitPair(fresh, par);
    ASSERT_TRUE(created.Ok()) << created.status.Reason();
    EXPECT_TRUE(created.kept.empty());
    EXPECT_EQ(ReadBytes(dir.File("B.xml.bak2")), "old data");

    // A sealed file takes no more bytes, and the refusal sticks.
    AtomicFile sealed;
    ASSERT_TRUE(sealed.Open(dir.File("S.txt")).Ok());
    ASSERT_TRUE(sealed.Seal().Ok());
    EXPECT_EQ(sealed.Write("late").Step(), WriteStep::kNotOpen);
    // The refused write spoils the writer for good: S.txt does not appear, and the listing, taken
    // while sealed is still alive, shows no temporary either.
    EXPECT_FALSE(sealed.Commit().Ok());
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"B.par", "B.xml", "B.xml.bak2", "N.xml"}));
}

TEST(AtomicFile, APairThatCannotGoInPlaceWholeLeavesBothFilesAsTheyWere) {
    struct Case {
        const char* what;
        bool firstExists;
        const char* whileCommitting;  // nullptr: none given
        PairStep failed;
    };
    const Case cases[] = {
        {"the second is taken while written", true, "B.xml.kept", PairStep::kSecond},
        {"the second is taken, the first was new", false, "B.xml.kept", PairStep::kSecond},
        {"the name to keep the first at is taken", true, "B.xml.bak2", PairStep::kKeep},
        {"no name to keep the first at", true, nullptr, PairStep::kKeep},
    };
    // Each case gets a folder of its own, so nothing left by one can decide the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (c.firstExists) WriteBytes(dir.File("B.xml"), "old data");
        WriteBytes(dir.File("B.xml.bak2"), "older backup");
        // Taken before the writers open their temporaries, so the final comparison catches a
        // leftover temporary as well as a changed file.
        auto expected = test::FolderFiles(dir.Path());
        Pair pair(dir, AtomicFileOptions::CreatingNew());
        if (c.failed == PairStep::kSecond) {
            // B.par was free when the pair was opened as new and is taken only now, so the second
            // file fails at commit. The first must then be undone: the old B.xml comes back, or,
            // where there was none, the new one disappears.
            WriteBytes(dir.File("B.par"), "someone else's");
            expected["B.par"] = "someone else's";
        }

        const ReplacedFirst replaced{c.whileCommitting ? fs::path(dir.File(c.whileCommitting)) : fs::path(),
                                     dir.File("B.xml.bak2")};
        const PairStatus s = CommitPair(pair.data, pair.par, replaced);
        EXPECT_EQ(s.failed, c.failed);
        EXPECT_FALSE(s.status.Ok());
        EXPECT_FALSE(s.restoreFailed);
        EXPECT_TRUE(s.kept.empty());
        // Compared while pair is still alive, so the undoing and the clearing of temporaries
        // belong to CommitPair, not to the destructors. In the two cases that fail at keeping the
        // first, B.par must not have appeared.
        EXPECT_EQ(test::FolderFiles(dir.Path()), expected);
    }
}

TEST(AtomicFile, StaleTemporariesGoButOneInUseStays) {
    TempDir dir;
    const std::string target = dir.File("B.xml");
    AtomicFile busy;
    ASSERT_TRUE(busy.Open(target).Ok());
    ASSERT_TRUE(IsTemporaryNameFor(busy.TemporaryPath(), target));
    WriteBytes(dir.File("B.xml.~Ab12Cd34"), "left by a crash");
    // Each name misses the pattern in one way: a suffix that is too short, no temporary suffix,
    // another target's name, and eight characters of which one is neither a letter nor a digit.
    for (const char* other : {"B.xml.~short", "B.xml.bak", "BB.xml.~Ab12Cd34", "B.xml.~Ab12Cd3!"})
        WriteBytes(dir.File(other), "not ours");

    // Two names fit the target, but the one busy is still writing must not be counted or removed.
    EXPECT_EQ(RemoveStaleTemporaries(target), 1);
    EXPECT_TRUE(fs::exists(busy.TemporaryPath()));
    EXPECT_FALSE(fs::exists(dir.File("B.xml.~Ab12Cd34")));
    ASSERT_TRUE(busy.Write("whole").Ok());
    ASSERT_TRUE(busy.Commit().Ok());
    EXPECT_EQ(ReadBytes(target), "whole");
    // The four foreign names and B.xml itself; the temporary of busy took the target's name at
    // commit.
    EXPECT_EQ(FolderNames(dir.Path()).size(), 5u);
}

// The sweep of a folder: a temporary of any target, left by a killed run, goes;
// one still written, one newer than the sweeping run, and names that are not
// exactly ours stay.
TEST(AtomicFile, FolderSweepTakesOnlyOldTemporariesNoWriterHolds) {
    TempDir dir;
    AtomicFile busy;
    ASSERT_TRUE(busy.Open(dir.File("B_EXPORT.txt")).Ok());
    // Three different targets, because this sweep goes by the folder and is given no target name.
    const std::vector<std::string> left = {"B.xml.~Ab12Cd34", "B.txt.~Zz99Yy88", "B.xlsx.~00000000"};
    // Besides the short and the ill-formed suffix, these cover a name with nothing before the
    // suffix, an ordinary file and a suffix of nine characters instead of eight.
    const std::vector<std::string> others = {"B.xml.~short", "B.xml.~Ab12Cd3!", ".~Ab12Cd34", "notes.txt",
                                             "B.xml.~Ab12Cd345"};
    for (const std::string& name : left) WriteBytes(dir.File(name), "left by a killed run");
    for (const std::string& name : others) WriteBytes(dir.File(name), "not ours");
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    // Every file so far is set five minutes back, the temporary of busy included, so age cannot be
    // what saves that one: it stays because it is being written.
    for (const auto& entry : fs::directory_iterator(dir.Path())) fs::last_write_time(entry.path(), old);
    // The limit lies between the two ages: files from five minutes ago are older than it, while
    // the one written next is newer and must stay, although its name fits.
    const auto since = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    WriteBytes(dir.File("B.xml.~New12345"), "another run started after this one");

    EXPECT_EQ(RemoveStaleTemporariesIn(dir.Path(), since), static_cast<int>(left.size()));
    for (const std::string& name : left) EXPECT_FALSE(fs::exists(dir.File(name))) << name;
    for (const std::string& name : others) EXPECT_TRUE(fs::exists(dir.File(name))) << name;
    EXPECT_TRUE(fs::exists(dir.File("B.xml.~New12345")));
    EXPECT_TRUE(fs::exists(busy.TemporaryPath()));
    // A commit that still succeeds shows that the sweep did not disturb the open writer.
    ASSERT_TRUE(busy.Commit().Ok());
}

// What a handler of a killing signal removes: the temporaries being written,
// and nothing once they are in place.
TEST(AtomicFile, LiveTemporariesAreTheWritesInProgress) {
    TempDir dir;
    AtomicFile done, writing;
    ASSERT_TRUE(done.Open(dir.File("done.txt")).Ok());
    ASSERT_TRUE(done.Write("kept").Ok());
    ASSERT_TRUE(done.Commit().Ok());
    ASSERT_TRUE(writing.Open(dir.File("writing.txt")).Ok());
    // The move comes before the removal on purpose: the record of live temporaries must still
    // cover this one under its new owner.
    AtomicFile moved(std::move(writing));
    // Called directly here, without a signal. moved is destroyed later, when its temporary is
    // already gone, and has to cope with that.
    RemoveLiveTemporaries();
    // done.txt stays because its temporary stopped being one at commit; removing by a remembered
    // name must not reach the finished file.
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"done.txt"}));
    EXPECT_EQ(ReadBytes(dir.File("done.txt")), "kept");
}

}  // namespace
}  // namespace morvane
