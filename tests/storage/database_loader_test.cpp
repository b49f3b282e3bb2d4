/*
 * Loads plain and ciphered databases through the loader and checks what is in memory, what is on
 * disk and which status comes back. The shared struct builds a small database, enciphers its data
 * file and deletes the plain one, so records can only come from the ciphered file. The first test
 * watches the folders during a good load, the second makes loads fail over records already loaded,
 * and the last asks whether output must be kept to its owner.
 */
#include "storage/database_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "storage/cipher.h"
#include "storage/parameter_file.h"
#include "support/small_database.h"
#include "support/test_files.h"

namespace morvane::storage {
namespace {

namespace fs = std::filesystem;

// A database "B" of two records, its data file ciphered under "ab12" beside it.
struct CipheredDatabase {
    CipheredDatabase() {
        std::vector<RowValues> rows(2);
        rows[0][0] = "Martin";
        rows[1][0] = "Secret";
        test::WriteDatabase(dir.File("B"), {}, rows);
        EXPECT_EQ(EncipherFile(xml, cip, "ab12", kFastLimits), CipherStatus::kOk);
        fs::remove(xml);
    }
    // Static so that the lambdas in the failure cases can encipher again without an object.
    static inline const KdfLimits kFastLimits = kMinKdfLimits;
    // Must stay declared before the paths: members are initialised in order of declaration, and
    // both paths are made from the folder.
    test::TempDir dir;
    std::string xml = dir.File("B.xml"), cip = dir.File("B.cip");
};

TEST(DatabaseLoader, CipheredDatabaseLoadsInMemoryAndNothingReachesTheDisk) {
    CipheredDatabase db;
    test::TempDir tmp;
    const char* oldTmp = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the text getenv pointed to. Afterwards the old pointer
    // is only tested for null, which tells an unset variable from an empty one.
    const std::string savedTmp = oldTmp ? oldTmp : "";
    ::setenv("TMPDIR", tmp.Path().c_str(), 1);
    const auto before = test::FolderFiles(db.dir.Path());

    dataset::Dataset data;
    ParameterSummary parameters;
    std::string plaintext;
    ASSERT_TRUE(LoadDatabase(db.cip, "ab12", data, parameters).Ok());
    EXPECT_EQ(data.RecordCount(), 2);
    EXPECT_EQ(parameters.identifier, "Morvane V2.7");
    ASSERT_TRUE(LoadRecords(db.cip, "ab12", data, &plaintext).Ok());
    EXPECT_NE(plaintext.find("Secret"), std::string::npos);
    EXPECT_EQ(test::FolderFiles(db.dir.Path()), before);
    // TMPDIR points to this empty folder, so a temporary file made in the usual place would show
    // up here.
    EXPECT_TRUE(fs::is_empty(tmp.Path()));
    if (oldTmp)
        ::setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

TEST(DatabaseLoader, EachFailureHasItsStatusAndKeepsWhatWasLoaded) {
    struct Case {
        const char* name;
        std::function<std::string(CipheredDatabase&)> prepare;  // the data file to load
        const char* key;
        LoadStatus status;
    };
    // "abcdef" has no digit and is refused as a key, while "Ab12" is a valid key that does not fit
    // the file. The diary text deciphers correctly under its key but is no data file, which has a
    // status of its own. The extension decides how a file is read and its case counts.
    const Case cases[] = {
        {"no valid key", [](CipheredDatabase& d) { return d.cip; }, "abcdef", LoadStatus::kKeyInvalid},
        {"wrong key", [](CipheredDatabase& d) { return d.cip; }, "Ab12", LoadStatus::kWrongKey},
        {"ciphered file missing", [](CipheredDatabase& d) { return d.dir.File("C.cip"); }, "ab12",
         LoadStatus::kCipheredUnreadable},
        {"ciphered text that is no data file",
         [](CipheredDatabase& d) {
             test::WriteBytes(d.xml, "Dear diary");
             EXPECT_EQ(EncipherFile(d.xml, d.cip, "ab12", CipheredDatabase::kFastLimits), CipherStatus::kOk);
             return d.cip;
         },
         "ab12", LoadStatus::kNotDataFile},
        {"plain file that is no data file",
         [](CipheredDatabase& d) {
             test::WriteBytes(d.xml, "<?xml version=\"1.0\"?><nothing/>");
             return d.xml;
         },
         "", LoadStatus::kIncorrectlyFormatted},
        {"upper-case .CIP is read as a plain file",
         [](CipheredDatabase& d) {
             fs::rename(d.cip, d.dir.File("B.CIP"));
             return d.dir.File("B.CIP");
         },
         "ab12", LoadStatus::kIncorrectlyFormatted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, because a prepare function may rewrite or rename the files.
        CipheredDatabase db;
        dataset::Dataset data;
        ASSERT_TRUE(LoadRecords(db.cip, "ab12", data).Ok());
        const std::string file = c.prepare(db);
        EXPECT_EQ(LoadRecords(file, c.key, data).status, c.status);
        // Two records were loaded before the failing call, so a loader that cleared the dataset
        // first would be caught here.
        EXPECT_EQ(data.RecordCount(), 2);
    }
}

TEST(DatabaseLoader, OutputOfACipheredDatabaseIsForItsOwnerOnly) {
    CipheredDatabase db;
    EXPECT_TRUE(OwnerOnlyOutput(db.cip));
    EXPECT_FALSE(OwnerOnlyOutput(db.xml));
    ASSERT_EQ(WriteMark(db.dir.File("B.par"), Mark::Cipher, 'C'), FileStatus::Ok);
    // The plain file no longer exists, so the answer rests on its path and on the mark in the
    // parameter file beside it: false before the mark was written, true after.
    EXPECT_TRUE(OwnerOnlyOutput(db.xml));
}

}  // namespace
}  // namespace morvane::storage
