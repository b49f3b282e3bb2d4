/*
 * Runs the deletion check and the deletion itself on real files in a scratch folder, then compares
 * the returned values and the names left on disk. CheckDeletable looks at the parameter file next
 * to the chosen file, and DescribeDeleteCheck turns its answer into the question or the refusal.
 * DeleteDatabaseFiles works from the base name and returns two lists, which DeleteWarnings reduces
 * to messages. Each test has its own folder, so they share no state.
 */
#include "definition/delete_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "storage/parameter_file.h"
#include "support/test_files.h"

namespace morvane::definition {
namespace {

namespace fs = std::filesystem;
using test::FolderNames;
using test::TempDir;
using test::WriteBytes;

// Copies the reference parameter file and then patches its read-only mark: ' ' leaves the database
// open to deletion, 'P' protects it. The assertion inside ends only this helper, not the test that
// called it.
void WriteParameterFile(const std::string& path, char readOnlyMark) {
    WriteBytes(path, test::ReadBytes(test::DataDir() + "/Morvane_par.ref"));
    ASSERT_EQ(storage::WriteMark(path, storage::Mark::ReadOnly, readOnlyMark), storage::FileStatus::Ok);
}

TEST(DeleteDatabase, RemovesTheListedFilesOfTheBaseNameAndNothingElse) {
    TempDir dir;
    WriteParameterFile(dir.File("B.par"), ' ');
    // Near misses are mixed in on purpose: BB.xml only begins like B, while B.par.bak and
    // B.cip.bak2 look like backups but are not on the list and must survive.
    for (const char* name : {"B.cip", "B.xml", "B.xml.bak", "B.xml.bak2", "B.cip.bak", "B.par.bak", "B.txt",
                             "BB.xml", "C.xml", "C.par", "B.cip.bak2"})
        WriteBytes(dir.File(name), name);
    WriteBytes(dir.File("B.cip.Xy12Ab"), "MRVCIP01 cut short");  // left by an interrupted ciphered save

    const DeleteCheck check = CheckDeletable(dir.File("B.cip"));
    ASSERT_EQ(check.status, DeleteCheckStatus::Deletable);
    EXPECT_EQ(check.readOnlyMark, ' ');
    const DeleteResult result = DeleteDatabaseFiles(dir.File("B.cip"));

    // The chosen file comes first, then the parameter file. B.cip.Xy12Ab is absent here and also
    // from the folder listing below, so it is removed without being reported.
    const std::vector<std::string> order = {dir.File("B.cip"),      dir.File("B.par"),
                                            dir.File("B.xml"),      dir.File("B.xml.bak"),
                                            dir.File("B.xml.bak2"), dir.File("B.cip.bak")};
    EXPECT_EQ(result.deleted, order);
    EXPECT_TRUE(result.notDeleted.empty());
    EXPECT_EQ(FolderNames(dir.Path()),
              (std::vector<std::string>{"B.cip.bak2", "B.par.bak", "B.txt", "BB.xml", "C.par", "C.xml"}));
}

TEST(DeleteDatabase, ChecksTheChosenDatabasesParameterFile) {
    TempDir dir;
    WriteParameterFile(dir.File("P.par"), 'P');
    WriteBytes(dir.File("P.xml"), "data");
    WriteBytes(dir.File("Lone.xml"), "data");

    // The data file is chosen, but the mark that decides comes from P.par.
    const DeleteCheck protectedDb = CheckDeletable(dir.File("P.xml"));
    EXPECT_EQ(protectedDb.status, DeleteCheckStatus::Protected);
    EXPECT_EQ(protectedDb.readOnlyMark, 'P');
    EXPECT_EQ(DescribeDeleteCheck(protectedDb, 'E').text,
              "This data base is protected.\n\nPush the button \"Structure DB\" if you want to remove this "
              "protection");

    // The message names the derived Lone.par, not the Lone.xml that was passed in.
    const DeleteCheck lone = CheckDeletable(dir.File("Lone.xml"));
    EXPECT_EQ(lone.status, DeleteCheckStatus::ParameterMissing);
    EXPECT_EQ(DescribeDeleteCheck(lone, 'F').text,
              "Cannot open file :\n\n " + dir.File("Lone.par") + "\n\nError 31");

    WriteParameterFile(dir.File("Lone.par"), ' ');
    const Report question = DescribeDeleteCheck(CheckDeletable(dir.File("Lone.xml")), 'E');
    EXPECT_EQ(question.kind, MessageKind::Warning);
    EXPECT_EQ(question.text,
              "WARNING !!! This data base :\n" + dir.File("Lone.xml") +
                  "\nwill be detroyed.\n-----------------------------------------\nIt will not be "
                  "possible to restore it.\n-----------------------------------------");
    // All four files are still there, because checking and describing delete nothing.
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"Lone.par", "Lone.xml", "P.par", "P.xml"}));
}

TEST(DeleteDatabase, AFileThatCannotBeRemovedIsReportedAndTheOthersStillGo) {
    TempDir dir;
    WriteParameterFile(dir.File("B.par"), ' ');
    // Folders under the names of the chosen file and of a backup: never emptied.
    fs::create_directory(dir.Path() / "B.xml");
    WriteBytes(dir.File("B.xml/keep"), "inside");
    // This folder is empty, so its survival shows that a folder is refused even when a plain
    // remove would succeed.
    fs::create_directory(dir.Path() / "B.xml.bak");
    WriteBytes(dir.File("B.cip.bak"), "backup");

    const DeleteResult result = DeleteDatabaseFiles(dir.File("B.xml"));
    EXPECT_EQ(result.notDeleted, (std::vector<std::string>{dir.File("B.xml"), dir.File("B.xml.bak")}));
    // B.cip and B.xml.bak2 do not exist here and appear in neither list.
    EXPECT_EQ(result.deleted, (std::vector<std::string>{dir.File("B.par"), dir.File("B.cip.bak")}));
    EXPECT_TRUE(fs::exists(dir.File("B.xml/keep")));

    // The window warns about the chosen file and the parameter file only.
    const std::vector<Report> warnings = DeleteWarnings(result, 'F');
    // Two names failed but only one warning comes out, since B.xml.bak is a backup.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].kind, MessageKind::Warning);
    EXPECT_EQ(warnings[0].text, "Le fichier " + dir.File("B.xml") + " N'A PAS pu etre d\xE9truit");
}

}  // namespace
}  // namespace morvane::definition
