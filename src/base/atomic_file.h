#pragma once
// The one way a whole file is written: into a new temporary beside the target,
// flushed to disk, then put in place in one step. A failure at any point leaves
// the target as it was and removes the temporary; a crash leaves at most a
// temporary, which RemoveStaleTemporaries recognises.
//
//   AtomicFile file;
//   if (WriteStatus s = file.Open(path); !s.Ok()) return report(s);
//   ... file.Write(bytes) ...
//   if (WriteStatus s = file.Commit(); !s.Ok()) return report(s);
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace morvane {

// The step of a whole-file write that failed.
enum class WriteStep {
    kNone,         // no failure
    kNotRegular,   // the target is a folder, a device, a FIFO or a link loop
    kNotWritable,  // the target exists and its permissions refuse writing
    kExists,       // create-new only: the target already exists
    kCreate,       // the temporary could not be created in the target's folder
    kWrite,
    kSync,
    kCommit,  // the temporary could not be put in place
    kNotOpen,
    kReadSource,  // copying: the file to copy cannot be opened or read
};

class [[nodiscard]] WriteStatus {
public:
    WriteStatus() = default;
    WriteStatus(WriteStep step, std::error_code code) : step_(step), code_(code) {}

    bool Ok() const { return step_ == WriteStep::kNone; }
    WriteStep Step() const { return step_; }
    std::error_code Code() const { return code_; }
    // English, for the technical part of a message: what failed and the
    // system's reason ("cannot create a temporary file in the folder:
    // Permission denied").
    std::string Reason() const;

private:
    WriteStep step_ = WriteStep::kNone;
    std::error_code code_;
};

enum class CommitMode {
    kReplace,    // the new file takes the place of whatever file is there
    kCreateNew,  // fails with kExists when a file of that name exists, without a race
};

struct AtomicFileOptions {
    CommitMode commit = CommitMode::kReplace;
    // Permissions of the new file. Unset: those of the file it replaces, or
    // 0666 less the umask for a new file. A set value also holds for the
    // temporary from its creation on, so plaintext is never readable by others.
    std::optional<std::filesystem::perms> permissions;
    // Flush the file and the folder entry to disk before Commit returns.
    bool durable = true;
    // Write the file a symbolic link of the target's name leads to. Only for
    // rewriting the file that was read through that link (an opened database);
    // otherwise the link itself is replaced, so that a link someone left with
    // an output's name never makes us write elsewhere.
    bool followLinks = false;

    // Designated initialisers would warn about the members left out.
    static AtomicFileOptions CreatingNew() { return AtomicFileOptions().With(CommitMode::kCreateNew); }
    AtomicFileOptions& With(CommitMode mode) {
        commit = mode;
        return *this;
    }
    AtomicFileOptions& With(std::filesystem::perms wanted) {
        permissions = wanted;
        return *this;
    }
    AtomicFileOptions& WithoutSync() {
        durable = false;
        return *this;
    }
    AtomicFileOptions& FollowingLinks() {
        followLinks = true;
        return *this;
    }
};

// Owner-only permissions, for every plaintext copy of a ciphered database.
inline constexpr std::filesystem::perms kOwnerOnly =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&& other) noexcept;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // A symbolic link is replaced by the new file (creating new refuses it as
    // an existing name), unless the options follow links: then its target is
    // written, and the temporary lies in that target's folder. Replacing
    // refuses a target that is not a regular file or that its permissions
    // protect from writing (even for the superuser, so that a file made
    // read-only is never replaced in silence).
    WriteStatus Open(const std::filesystem::path& target, const AtomicFileOptions& options = {});
    // Buffered; the first failure sticks and is reported again by Commit.
    WriteStatus Write(std::string_view bytes);
    WriteStatus Write(const void* data, std::size_t size) {
        return Write(std::string_view(static_cast<const char*>(data), size));
    }
    // Appends the whole of source: as a reflink where the filesystem offers
    // one (the blocks are shared until either file is written, so the copy is
    // made at once and stays a true copy), else copied by the kernel.
    WriteStatus CopyFrom(const std::filesystem::path& source);
    // Gives the file its permissions and flushes it to disk without putting it
    // in place: Commit then only renames. Nothing more can be written.
    WriteStatus Seal();
    WriteStatus Commit();
    // Removes the temporary; the target stays as it was.
    void Abandon();

    bool IsOpen() const { return fd_ >= 0; }
    // The file that Commit writes: the given target, links followed if asked.
    const std::filesystem::path& Target() const { return target_; }
    const std::filesystem::path& TemporaryPath() const { return temporary_; }
    const AtomicFileOptions& Options() const { return options_; }

private:
    WriteStatus Flush();
    WriteStatus Fail(WriteStep step, int error);
    void CloseDescriptor();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    AtomicFileOptions options_;
    std::optional<std::filesystem::perms> finalPermissions_;
    int fd_ = -1;
    bool sealed_ = false;
    int liveSlot_ = -1;  // where a signal handler finds the temporary
    WriteStatus failure_;
    std::string buffer_;
};

// The whole content at once.
WriteStatus WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                const AtomicFileOptions& options = {});

// A copy of source taking the place of target in one step.
WriteStatus CopyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target,
                               const AtomicFileOptions& options = {});

// Which step of putting two files in place failed.
enum class PairStep {
    kNone,
    kKeep,  // the file the first replaces could not be kept reachable; nothing was put in place
    kFirst,
    kSecond,  // the first was put back as it was
};

// Where the file that the first of a pair replaces stays while the two are put
// in place, and where it goes once both are.
struct ReplacedFirst {
    // A free name beside it that it is linked to (copied, where the file system
    // has no links) before the first is renamed: a crash between the two
    // renames leaves it there, under a name the user can recognise.
    std::filesystem::path whileCommitting;
    // Takes its place, replacing any file of that name, once both files are in
    // place. Empty: it is removed then.
    std::filesystem::path afterwards;
};

struct [[nodiscard]] PairStatus {
    PairStep failed = PairStep::kNone;
    WriteStatus status;  // of the step that failed
    // Where the replaced first file is left: afterwards, or whileCommitting
    // when it could not be moved there or put back. Empty when it went, or
    // when the first replaced nothing.
    std::filesystem::path kept;
    // The second failed and the old first could not be put back: it is only
    // at kept, and the new first stands beside the old second.
    bool restoreFailed = false;

    bool Ok() const { return failed == PairStep::kNone; }
};

// Puts two written files that belong together (a database's data and
// parameter files) in place: both are flushed to disk before either is
// renamed, so that only two renames lie between the old pair and the new one.
// Should the second fail, the first is put back (removed, when it was new), so
// that a failure leaves both files as they were. A first that replaces a file
// needs replaced.whileCommitting. Both writers are spent afterwards.
PairStatus CommitPair(AtomicFile& first, AtomicFile& second, const ReplacedFirst& replaced = {});

// True for a name AtomicFile gives its temporaries for this target.
bool IsTemporaryNameFor(const std::filesystem::path& candidate, const std::filesystem::path& target);

// Removes the temporaries of target left by an interrupted write; those of a
// write still in progress (in this or another process) are kept. Returns how
// many were removed.
int RemoveStaleTemporaries(const std::filesystem::path& target);

// Removes the temporaries of every write in progress in this process, for a
// handler of a signal that ends it; safe to call from such a handler.
void RemoveLiveTemporaries() noexcept;

// Removes from folder every temporary of this writer, whatever its target,
// that no writer holds and that was last written before since: what killed
// runs left. Returns how many were removed.
int RemoveStaleTemporariesIn(const std::filesystem::path& folder, std::filesystem::file_time_type since);

// Removes the file or link path names, never a folder of that name; a file
// that is not there, or cannot be removed, is left as it is.
void RemoveFile(const std::filesystem::path& path);

// Follows symbolic links from path to the file they end at (which need not
// exist). A loop or a chain too long gives ELOOP.
std::filesystem::path ResolveLinks(const std::filesystem::path& path, std::error_code& error);

}  // namespace morvane
