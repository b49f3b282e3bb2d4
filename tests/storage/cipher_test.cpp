/*
 * Exercises the enciphering of files under a key, the deciphering back, and the rules for keys.
 * The fixture gives each test its own folder with fixed paths for the plain, ciphered and output
 * files. Tests usually make a good ciphered file first, then either decipher it or damage its
 * bytes and expect a refusal. Results are judged by status, by file contents and by the folder
 * listing, which reveals leftover temporary files. Header offsets and chunk sizes are repeated
 * here as constants, so a change of layout has to be made here too.
 */
#include "storage/cipher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "support/test_files.h"

using namespace morvane::storage;
using morvane::test::ReadBytes;
using morvane::test::TempDir;
using morvane::test::WriteBytes;
namespace fs = std::filesystem;

namespace morvane::storage {
// GoogleTest finds this through argument-dependent lookup, so it has to stand in the namespace of
// CipherStatus.
void PrintTo(CipherStatus s, std::ostream* os) {
    // Indexed by the numeric value of the status, so the names must keep the order of the
    // enumerators, and a new status needs its name at the same place.
    const char* names[] = {"kOk", "kInputUnreadable", "kOutputUnwritable", "kWrongKeyOrDamaged"};
    *os << names[static_cast<int>(s)];
}
}  // namespace morvane::storage

namespace {

constexpr std::size_t kChunk = 64 * 1024;
// Each full chunk grows by 17 bytes when sealed, so two full chunks make a file of 68 + 2 * 65553
// = 131174 bytes.
constexpr std::size_t kSealedChunk = kChunk + 17;
constexpr std::size_t kHeader = 68;
// The limits are 8-byte little-endian numbers: passes in bytes 12 to 19, memory in bytes 20 to 27.
constexpr std::size_t kOpsAt = 12;
constexpr std::size_t kMemAt = 20;

// Cheap derivation so that tests looping over many files stay quick; the
// stored limits are read back, so deciphering needs no hint.
const KdfLimits kFast = kMinKdfLimits;

// Gives the same bytes on every run, and a shorter pattern is the beginning of a longer one. Bits
// 23 to 30 of the state are used because the low bits of such a generator repeat after a short
// period.
std::string Pattern(std::size_t size) {
    std::string s(size, '\0');
    uint32_t x = 12345;
    for (auto& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 23);
    }
    return s;
}

// A set makes comparisons independent of the order in which the folder is read.
std::set<std::string> Listing(const fs::path& folder) {
    const auto names = morvane::test::FolderNames(folder);
    return {names.begin(), names.end()};
}

// Overwrites bytes in place, lowest first, without growing the string: `at + width` must lie
// within it and width may be 8 at most. For 1 << 40 the sixth byte becomes 1 and the others 0.
void PutLe(std::string& bytes, std::size_t at, uint64_t v, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

class CipherTest : public ::testing::Test {
protected:
    std::string Plain() const { return dir.File("base.xml"); }
    std::string Ciphered() const { return dir.File("base.cip"); }
    std::string Out() const { return dir.File("out.xml"); }

    // Writes `plain`, enciphers it under `key` and returns the ciphered bytes.
    std::string MakeCiphered(const std::string& plain, const std::string& key = "ab12",
                             const KdfLimits& limits = kFast) {
        WriteBytes(Plain(), plain);
        // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_EQ(EncipherFile(Plain(), Ciphered(), key, limits), CipherStatus::kOk);
        return ReadBytes(Ciphered());
    }

    // A refused decipher must leave no plaintext and no temporary behind.
    void ExpectRefused(const std::string& key, const std::string& what) {
        // Taken before the call so that an output file already there is accepted. Only names are
        // compared, so a test that cares about the contents of that file has to read it itself.
        std::set<std::string> before = Listing(dir.Path());
        EXPECT_EQ(DecipherFile(Ciphered(), Out(), key), CipherStatus::kWrongKeyOrDamaged) << what;
        EXPECT_EQ(Listing(dir.Path()), before) << what;
    }

    TempDir dir;
};

}  // namespace

TEST(KeyRules, Validity) {
    struct Case {
        const char* key;
        bool valid;
    };
    // A letter and a digit must both occur among the first six characters. The literals starting
    // with \xE9 are split because a hex escape would otherwise swallow the following 1.
    const Case cases[] = {
        {"a1", true},
        {"b-7", true},
        {"Zz9", true},
        {"\xE9"
         "1x",
         true},
        {"abcdef", false},
        {"123456", false},
        {"a", false},
        {"", false},
        {"abcdef1", false},  // the digit lies beyond the 6 characters that count
        {"\xE9"
         "1",
         false},  // accented letters are not letters here
    };
    for (const auto& c : cases) EXPECT_EQ(KeyIsValid(c.key), c.valid) << c.key;
}

TEST(KeyRules, KeyCheckValue) {
    // Stored values are compared across runs of the program: these must never change.
    EXPECT_EQ(ComputeKeyCheck("ab12").value, -1267608732);
    EXPECT_EQ(ComputeKeyCheck("").value, 983867118);
    EXPECT_EQ(ComputeKeyCheck("Z9z9Z9").value, 1591141392);

    EXPECT_NE(ComputeKeyCheck("ab12").value, ComputeKeyCheck("Ab12").value);
    EXPECT_NE(ComputeKeyCheck("ab12").value, ComputeKeyCheck("ba12").value);  // position counts
    // A short key has the same check value as the key filled up with the characters for the
    // missing positions. Equal values therefore do not prove equal keys:
    // WrongKeyLeavesNothingAndKeepsExistingFile expects "ab12.;" to be refused for a file made
    // under "ab12".
    EXPECT_EQ(ComputeKeyCheck("ab12").value, ComputeKeyCheck("ab12.;").value);
    EXPECT_EQ(ComputeKeyCheck("Z9z9Z9").value, ComputeKeyCheck("Z9z9Z9extra").value);

    // The x is the seventh character, beyond those that count, so only the digit is seen.
    KeyCheck c = ComputeKeyCheck("--7---x");
    EXPECT_TRUE(c.digitSeen);
    EXPECT_FALSE(c.letterSeen);
}

TEST_F(CipherTest, RoundTrip) {
    // An empty file, one short chunk, exactly two full chunks, and three full chunks followed by
    // one of 5 bytes.
    const std::size_t sizes[] = {0, 37, 2 * kChunk, 3 * kChunk + 5};
    for (std::size_t size : sizes) {
        std::string plain = Pattern(size);
        std::string ciphered = MakeCiphered(plain, "Key9");
        ASSERT_EQ(DecipherFile(Ciphered(), Out(), "Key9"), CipherStatus::kOk) << size;
        EXPECT_EQ(ReadBytes(Out()), plain) << size;
        EXPECT_EQ(ReadBytes(Plain()), plain) << "input left as it was";
    }
    // Later passes wrote over the files of earlier ones, so three names remain and no temporary.
    EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"base.xml", "base.cip", "out.xml"}));
}

TEST_F(CipherTest, RoundTripWithDefaultCost) {
    std::string plain = "<?xml version=\"1.0\"?><DATAPACKET/>";
    MakeCiphered(plain, "s3cret", kDefaultKdfLimits);
    ASSERT_EQ(DecipherFile(Ciphered(), Out(), "s3cret"), CipherStatus::kOk);
    EXPECT_EQ(ReadBytes(Out()), plain);
}

TEST_F(CipherTest, WrongKeyLeavesNothingAndKeepsExistingFile) {
    MakeCiphered("<?xml version=\"1.0\"?>", "ab12");
    WriteBytes(Out(), "earlier working file");
    // Near misses: another case, another digit, the same check value, one character less, and no
    // key at all.
    for (const char* key : {"Ab12", "ab13", "ab12.;", "ab1", ""}) ExpectRefused(key, key);
    EXPECT_EQ(ReadBytes(Out()), "earlier working file");
}

TEST_F(CipherTest, EveryAlteredByteIsRefused) {
    const std::string good = MakeCiphered("<?xml version=\"1.0\"?> ROW", "ab12");
    for (std::size_t i = 0; i < good.size(); ++i) {
        std::string bad = good;
        // Flips a single bit of a fresh copy, so header and sealed data are each tested with
        // exactly one altered byte.
        bad[i] = static_cast<char>(bad[i] ^ 0x01);
        WriteBytes(Ciphered(), bad);
        ExpectRefused("ab12", "byte " + std::to_string(i));
    }
    WriteBytes(Ciphered(), good.substr(0, good.size() - 1));
    ExpectRefused("ab12", "cut by one byte");
    WriteBytes(Ciphered(), good + 'x');
    ExpectRefused("ab12", "extended by one byte");
}

TEST_F(CipherTest, CutOrExtendedAtChunkBoundaries) {
    // Two full chunks: the second carries the final tag and fills its whole slot.
    const std::string good = MakeCiphered(Pattern(2 * kChunk), "ab12");
    // Data that ends on a chunk boundary gets no extra empty chunk. The cuts below rely on these
    // positions.
    ASSERT_EQ(good.size(), kHeader + 2 * kSealedChunk);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The pieces are genuine sealed chunks, so only their order, number or final tag can give the
    // change away. Adding '\0' as a character appends one zero byte, whereas the string "\0" would
    // append nothing.
    const Case cases[] = {
        {"final chunk dropped", good.substr(0, kHeader + kSealedChunk)},
        {"header only", good.substr(0, kHeader)},
        {"one byte after the final chunk", good + '\0'},
        {"a chunk repeated", good.substr(0, kHeader + kSealedChunk) + good.substr(kHeader)},
        {"chunks swapped",
         good.substr(0, kHeader) + good.substr(kHeader + kSealedChunk) + good.substr(kHeader, kSealedChunk)},
    };
    for (const auto& c : cases) {
        WriteBytes(Ciphered(), c.bytes);
        ExpectRefused("ab12", c.what);
    }
}

TEST_F(CipherTest, HostileHeaders) {
    const std::string good = MakeCiphered("<?xml version=\"1.0\"?>", "ab12");
    struct Case {
        const char* what;
        std::function<void(std::string&)> change;
    };
    // Limits outside the accepted range must be refused from the header, before that much work or
    // memory is spent. The shifted 1 is 64 bits wide because shifting an int by 40 is undefined.
    // Cutting to 20 bytes ends the file just before the memory limit.
    const Case cases[] = {
        {"bad magic", [](std::string& b) { b[0] = 'X'; }},
        {"other algorithm", [](std::string& b) { PutLe(b, 8, 1, 4); }},
        {"no passes", [](std::string& b) { PutLe(b, kOpsAt, 0, 8); }},
        {"endless passes", [](std::string& b) { PutLe(b, kOpsAt, uint64_t{1} << 40, 8); }},
        {"terabyte of memory", [](std::string& b) { PutLe(b, kMemAt, uint64_t{1} << 40, 8); }},
        {"just over the memory cap",
         [](std::string& b) { PutLe(b, kMemAt, kMaxKdfLimits.memLimit + 1024, 8); }},
        {"too little memory", [](std::string& b) { PutLe(b, kMemAt, 100, 8); }},
        {"truncated header", [](std::string& b) { b.resize(20); }},
        {"empty file", [](std::string& b) { b.clear(); }},
        {"plain data file", [](std::string& b) { b = "<?xml version=\"1.0\" standalone=\"yes\"?>"; }},
    };
    for (const auto& c : cases) {
        std::string bad = good;
        c.change(bad);
        WriteBytes(Ciphered(), bad);
        ExpectRefused("ab12", c.what);
    }
}

TEST_F(CipherTest, CipheredBytesShowNoTraceOfData) {
    std::string text;
    while (text.size() < 4000) text += "Dupont;";
    const std::string first = MakeCiphered(text, "ab12");
    const std::string second = MakeCiphered(text, "ab12");
    // Enciphering the same text twice under one key must not give the same bytes, or equal files
    // could be recognised.
    EXPECT_NE(first, second);
    // The text repeats every 7 bytes, so seven starting points cover each 4-byte sequence in it,
    // from "Dupo" to ";Dup".
    for (const std::string& ciphered : {first, second})
        for (std::size_t i = 0; i < 7; ++i)
            EXPECT_EQ(ciphered.find(text.substr(i, 4)), std::string::npos) << text.substr(i, 4);
}

TEST_F(CipherTest, ErrorStatuses) {
    const std::string missing = dir.File("missing.xml");
    const std::string noFolder = dir.File("no/such/folder/base.cip");
    WriteBytes(Plain(), "data");
    EXPECT_EQ(EncipherFile(missing, Ciphered(), "ab12", kFast), CipherStatus::kInputUnreadable);
    EXPECT_EQ(EncipherFile(Plain(), noFolder, "ab12", kFast), CipherStatus::kOutputUnwritable);
    // Twice the maximum memory is refused when writing, since HostileHeaders shows that a file
    // storing more than the maximum could not be read back.
    EXPECT_EQ(EncipherFile(Plain(), Ciphered(), "ab12", {1, kMaxKdfLimits.memLimit * 2}),
              CipherStatus::kOutputUnwritable);
    EXPECT_FALSE(fs::exists(Ciphered()));

    MakeCiphered("data", "ab12");
    EXPECT_EQ(DecipherFile(missing, Out(), "ab12"), CipherStatus::kInputUnreadable);
    EXPECT_EQ(DecipherFile(Ciphered(), dir.File("no/such/folder/base.xml"), "ab12"),
              CipherStatus::kOutputUnwritable);
    EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"base.xml", "base.cip"}));
}

TEST_F(CipherTest, FailedEncipherKeepsPreviousFile) {
    const std::string previous = MakeCiphered("previous records", "ab12");
    // A folder opens for reading but fails at the first read, after the new
    // file has been started.
    fs::create_directory(dir.File("unreadable.xml"));
    EXPECT_EQ(EncipherFile(dir.File("unreadable.xml"), Ciphered(), "ab12", kFast),
              CipherStatus::kInputUnreadable);
    // The old file must stay byte for byte the same although writing had begun, so new data may
    // not go straight into it.
    EXPECT_EQ(ReadBytes(Ciphered()), previous);
    EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"base.xml", "base.cip", "unreadable.xml"}));
    ASSERT_EQ(DecipherFile(Ciphered(), Out(), "ab12"), CipherStatus::kOk);
    EXPECT_EQ(ReadBytes(Out()), "previous records");
}

#ifndef _WIN32
TEST_F(CipherTest, FailedEncipherInReadOnlyFolderKeepsPreviousFile) {
    if (geteuid() == 0) GTEST_SKIP() << "running as root: folder permissions are not enforced";
    const std::string previous = MakeCiphered("previous records", "ab12");
    // Read and search permission let the input be opened while no new file can be created beside
    // it.
    fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    CipherStatus status = EncipherFile(Plain(), Ciphered(), "ab12", kFast);
    // Restored before the checks, so that the folder is writable again whatever they find.
    fs::permissions(dir.Path(), fs::perms::owner_all);
    EXPECT_EQ(status, CipherStatus::kOutputUnwritable);
    EXPECT_EQ(ReadBytes(Ciphered()), previous);
}

TEST_F(CipherTest, PlainFileIsForItsOwnerOnly) {
    MakeCiphered("secret records", "ab12");
    // With the mask cleared, a mode of 0600 can only come from DecipherFile itself. The mask
    // belongs to the whole process and is put back before an ASSERT can leave the test.
    mode_t oldMask = ::umask(0);
    WriteBytes(Out(), "stale working file");
    ::chmod(Out().c_str(), 0666);
    CipherStatus status = DecipherFile(Ciphered(), Out(), "ab12");
    ::umask(oldMask);
    ASSERT_EQ(status, CipherStatus::kOk);
    struct stat st {};
    ASSERT_EQ(::stat(Out().c_str(), &st), 0);
    // The stale file was open to everyone, so 0600 shows that its old mode is not carried over.
    // The mask 0777 drops the file type bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadBytes(Out()), "secret records");
}
#endif
