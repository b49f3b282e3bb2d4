/*
 * Tests reading a database's definition and writing it back changed, without any window.
 * ReadDefinition gives labels, types and marks; a Restructuring carries the wanted labels and
 * boxes; RestructureDatabase writes them to the parameter file and returns a status that
 * DescribeRestructure puts into words. The tests compare raw bytes, so a write outside the
 * intended places shows up.
 */
#include "definition/restructure.h"

#include <gtest/gtest.h>

#include "definition_fixture.h"
#include "storage/parameter_file.h"
#include "support/test_files.h"

namespace morvane::definition {
namespace {

using storage::FieldType;
using storage::FileStatus;
using test::ReadBytes;
using test::TempDir;

// Every test gets a fresh fixture object and so its own database B. Field indexes start at 0:
// index 3 is left without a label and index 4 holds numbers.
class RestructureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(
            test_support::MakeDatabase(dir.File("B"), {{0, "Nom"}, {1, "Ville"}, {2, "Rue"}, {4, "Age"}}, {4})
                .status,
            CreateStatus::Created);
    }
    std::string Par() const { return dir.File("B.par"); }
    std::string Xml() const { return dir.File("B.xml"); }
    // Starts a change from what is on disk, so a test alters only what it is about. The last value
    // says that the cipher box was not clicked.
    Restructuring Current() const {
        Definition d;
        EXPECT_EQ(ReadDefinition(Xml(), d), FileStatus::Ok);
        return Restructuring{d.labels, d.readOnly, d.ciphered, false};
    }
    TempDir dir;
};

TEST_F(RestructureTest, ReadsLabelsTypesAndMarks) {
    ASSERT_EQ(storage::WriteMark(Par(), storage::Mark::ReadOnly, 'P'), FileStatus::Ok);
    ASSERT_EQ(storage::WriteMark(Par(), storage::Mark::Cipher, 'C'), FileStatus::Ok);
    Definition d;
    // The ciphered file's name leads to the same parameter file.
    ASSERT_EQ(ReadDefinition(dir.File("B.cip"), d), FileStatus::Ok);
    EXPECT_EQ(d.labels[0], "Nom");
    EXPECT_EQ(d.labels[2], "Rue");
    // A field that was given no label reads back as an empty string.
    EXPECT_EQ(d.labels[3], "");
    EXPECT_EQ(d.types[4], FieldType::Number);
    EXPECT_EQ(d.types[2], FieldType::Text);
    EXPECT_TRUE(d.readOnly);
    EXPECT_TRUE(d.ciphered);

    EXPECT_EQ(ReadDefinition(dir.File("Other.xml"), d), FileStatus::OpenFailed);
    EXPECT_EQ(RestructureReadMessage(FileStatus::OpenFailed, dir.File("Other.xml")),
              "Cannot open file :\n\n " + dir.File("Other.par") + "\n\nError 31");
}

TEST_F(RestructureTest, WritesLabelsAndMarksOnly) {
    const std::string xmlBefore = ReadBytes(Xml());
    // The expected file is the old one patched in place, so a change to any other byte fails the
    // comparison.
    std::string expected = ReadBytes(Par());
    Restructuring change = Current();
    change.labels[2] = "";                 // F03 leaves the view
    change.labels[4] = "ABCDEFGHIJKLMNO";  // 15 characters
    change.labels[21] = "Notes";
    change.readOnly = true;
    change.ciphered = true;
    change.cipherBoxClicked = true;
    const RestructureResult result = RestructureDatabase(Xml(), change);
    ASSERT_EQ(result.status, RestructureStatus::Done);

    // The three marks lie side by side: read-only at byte 13, cipher at 14, save pending at 15.
    expected.replace(13, 3, "PCS");
    // Label k takes 15 bytes at 41 + 80 * k, so index 2 starts at 201. An empty label is a zero
    // byte and 14 spaces; the explicit length 1 is needed because the zero would otherwise end the
    // literal.
    expected.replace(41 + 80 * 2, 15, std::string("\0", 1) + std::string(14, ' '));
    // A label of the full 15 characters has no room for a closing zero byte and is stored without
    // one.
    expected.replace(41 + 80 * 4, 15, "ABCDEFGHIJKLMNO");
    expected.replace(41 + 80 * 21, 15, std::string("Notes\0", 6) + std::string(9, ' '));
    EXPECT_EQ(ReadBytes(Par()), expected);
    EXPECT_EQ(ReadBytes(Xml()), xmlBefore);
    // rfind with position 0 can match only at the start, so this checks the beginning of the text.
    EXPECT_EQ(
        DescribeRestructure(result, 'E').text.rfind("The structure of the database : " + Xml() + "\n", 0),
        0u);
}

TEST_F(RestructureTest, MarkBytesFollowTheBoxes) {
    struct Case {
        bool readOnly, ciphered, clicked;
        const char* marks;
    };
    // 'S' only when the cipher box was clicked: validating again without
    // touching it clears an earlier 'S' and keeps the cipher choice.
    const Case cases[] = {{false, true, true, " CS"},
                          {false, true, false, " C "},
                          {true, false, false, "P  "},
                          {false, false, true, "  S"},
                          {false, false, false, "   "}};
    // The cases run on one database, each starting from the marks of the one before. The second
    // therefore begins with " CS" and shows the 'S' being cleared.
    for (const Case& c : cases) {
        Restructuring change = Current();
        change.readOnly = c.readOnly;
        change.ciphered = c.ciphered;
        change.cipherBoxClicked = c.clicked;
        ASSERT_EQ(RestructureDatabase(Xml(), change).status, RestructureStatus::Done);
        EXPECT_EQ(ReadBytes(Par()).substr(13, 3), c.marks);
    }
}

TEST_F(RestructureTest, RefusalsWriteNothing) {
    const std::string before = ReadBytes(Par());
    for (int k : {0, 1}) {
        Restructuring change = Current();
        change.labels[k].clear();
        // The read-only box is set as well, so that a write of the marks before the refusal would
        // change the file.
        change.readOnly = true;
        const RestructureResult result = RestructureDatabase(Xml(), change);
        EXPECT_EQ(result.status, RestructureStatus::LabelsMissing);
        EXPECT_EQ(
            DescribeRestructure(result, 'E').text,
            "You must load an existing database, \nand provide a name for at least the two first fields");
    }
    EXPECT_EQ(ReadBytes(Par()), before);

    // The change itself is valid, since Current reads database B; only the target is missing. The
    // message ends in error 33 here, against 31 when reading fails.
    const RestructureResult missing = RestructureDatabase(dir.File("None.xml"), Current());
    EXPECT_EQ(missing.status, RestructureStatus::OpenFailed);
    EXPECT_EQ(DescribeRestructure(missing, 'F').text,
              "Cannot open file :\n\n " + dir.File("None.par") + "\n\nError 33");
}

}  // namespace
}  // namespace morvane::definition
