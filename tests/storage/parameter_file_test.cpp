/*
 * Checks the parameter file's readers and writers against the raw bytes as well as against each
 * other. Template tests read the reference file in place, while the fixture's tests patch a copy,
 * compare slices of it at known offsets and read the same values back. Some calls take a path,
 * others a BinaryFile that the caller has opened. The failure tests preset output variables, so
 * that a surviving value shows the reader left it alone.
 */
#include "storage/parameter_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_files.h"

namespace morvane::storage {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

std::string TemplateBytes() {
    return ReadBytes(test::DataDir() + "/Morvane_par.ref");
}

// Gives each test its own copy of the template to patch, so no change carries over to another test
// or into the reference file.
class ParameterFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.File("base.par");
        WriteBytes(path_, TemplateBytes());
    }
    TempDir dir_;
    std::string path_;
};

TEST(ParameterTemplate, HoldsTheLayoutAndUsableDefaults) {
    const std::string t = TemplateBytes();
    ASSERT_EQ(t.size(), static_cast<std::size_t>(kParameterFileSize));
    EXPECT_EQ(t.substr(0, 12), kIdentifier);
    // Bytes 13 to 15 hold the read-only, cipher and save-pending marks, in that order; a blank
    // means the mark is not set.
    EXPECT_EQ(t.substr(13, 3), "   ");
    for (int k = 0; k < kFieldCount; ++k) EXPECT_EQ(t.substr(TypeOffset(k), 6), "string") << k;

    const std::string path = test::DataDir() + "/Morvane_par.ref";
    std::string label;
    ASSERT_EQ(ReadLabel(path, 0, label), FileStatus::Ok);
    EXPECT_EQ(label, "Nom");
    ASSERT_EQ(ReadLabel(path, 1, label), FileStatus::Ok);
    EXPECT_EQ(label, "Pr\xE9nom");
    // Fields an import does not fill must stay undefined.
    for (int k = 2; k < 22; ++k) {
        ASSERT_EQ(ReadLabel(path, k, label), FileStatus::Ok);
        EXPECT_EQ(label, "") << k;
    }
    ASSERT_EQ(ReadLabel(path, 22, label), FileStatus::Ok);
    // The trailing spaces belong to the label: it has no terminator before them, and the reader
    // does not trim.
    EXPECT_EQ(label, "PHOTO          ");
    std::int32_t width = 0;
    ASSERT_EQ(ReadWidth(path, 0, width), FileStatus::Ok);
    EXPECT_EQ(width, 145);
}

TEST_F(ParameterFileTest, LabelWritersAndReader) {
    BinaryFile f;
    ASSERT_EQ(f.Open(path_, BinaryFile::Mode::ReadWrite), FileStatus::Ok);
    // The padded writer cuts at 15 characters; a shorter text gets a terminator and then spaces up
    // to 15 bytes. "Ville" thus becomes 5 letters, one zero byte and 9 spaces, and an empty label
    // one zero byte and 14 spaces.
    ASSERT_EQ(WritePaddedLabel(f, 3, "ABCDEFGHIJKLMNO"), FileStatus::Ok);
    ASSERT_EQ(WritePaddedLabel(f, 4, ""), FileStatus::Ok);
    ASSERT_EQ(WritePaddedLabel(f, 5, "Ville"), FileStatus::Ok);
    ASSERT_EQ(WritePaddedLabel(f, 6, "ABCDEFGHIJKLMNOPQRS"), FileStatus::Ok);
    ASSERT_EQ(WriteTerminatedLabel(f, 7, "Code postal"), FileStatus::Ok);
    ASSERT_EQ(WriteTerminatedLabel(f, 8, "ABCDEFGHIJKLMNOPQRS"), FileStatus::Ok);
    ASSERT_EQ(f.Close(), FileStatus::Ok);

    const std::string bytes = ReadBytes(path_);
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(kParameterFileSize));
    EXPECT_EQ(bytes.substr(LabelOffset(3), 16), std::string("ABCDEFGHIJKLMNO") + '\0');
    EXPECT_EQ(bytes.substr(LabelOffset(4), 15), std::string(1, '\0') + std::string(14, ' '));
    EXPECT_EQ(bytes.substr(LabelOffset(5), 15), std::string("Ville") + '\0' + std::string(9, ' '));
    EXPECT_EQ(bytes.substr(LabelOffset(6), 16), std::string("ABCDEFGHIJKLMNO") + '\0');
    EXPECT_EQ(bytes.substr(LabelOffset(8), 16), std::string("ABCDEFGHIJKLMNO") + '\0');
    // Nothing outside the labels moved.
    std::string expected = TemplateBytes();
    // Only 15 bytes are taken over for padded labels but 16 for terminated ones. The sixteenth
    // byte of a padded label must therefore still be the template's, and a writer that touched it
    // would fail the comparison below.
    for (int k : {3, 4, 5, 6}) expected.replace(LabelOffset(k), 15, bytes.substr(LabelOffset(k), 15));
    for (int k : {7, 8}) expected.replace(LabelOffset(k), 16, bytes.substr(LabelOffset(k), 16));
    EXPECT_EQ(bytes, expected);

    struct Case {
        int k;
        std::string label;
    };
    const Case cases[] = {{3, "ABCDEFGHIJKLMNO"}, {4, ""},
                          {5, "Ville"},           {6, "ABCDEFGHIJKLMNO"},
                          {7, "Code postal"},     {8, "ABCDEFGHIJKLMNO"}};
    for (const auto& c : cases) {
        // The old text must be replaced even when the label read is empty, as for field 4.
        std::string label = "stale";
        EXPECT_EQ(ReadLabel(path_, c.k, label), FileStatus::Ok);
        EXPECT_EQ(label, c.label) << c.k;
    }

    // A full label without terminator next to a non-zero byte still stops at 15.
    std::string raw = ReadBytes(path_);
    raw.replace(LabelOffset(9), 16, "123456789012345X");
    WriteBytes(path_, raw);
    std::string label;
    ASSERT_EQ(ReadLabel(path_, 9, label), FileStatus::Ok);
    EXPECT_EQ(label, "123456789012345");
}

TEST_F(ParameterFileTest, TypesTestOnlyTheFirstByte) {
    ASSERT_EQ(WriteType(path_, 4, FieldType::Number), FileStatus::Ok);
    ASSERT_EQ(WriteType(path_, 5, FieldType::Number), FileStatus::Ok);
    ASSERT_EQ(WriteType(path_, 5, FieldType::Text), FileStatus::Ok);
    std::string raw = ReadBytes(path_);
    EXPECT_EQ(raw.substr(TypeOffset(4), 6), "integr");
    EXPECT_EQ(raw.substr(TypeOffset(5), 6), "string");
    // A lower-case 'i' alone makes a field a number, whatever follows it. Blanks, zero bytes and a
    // capital 'I' all read as text.
    raw.replace(TypeOffset(6), 6, "ixxxxx");
    raw.replace(TypeOffset(7), 6, "      ");
    raw.replace(TypeOffset(8), 6, std::string(6, '\0'));
    raw.replace(TypeOffset(9), 6, "Integr");
    WriteBytes(path_, raw);

    struct Case {
        int k;
        FieldType type;
    };
    const Case cases[] = {{4, FieldType::Number}, {5, FieldType::Text}, {6, FieldType::Number},
                          {7, FieldType::Text},   {8, FieldType::Text}, {9, FieldType::Text}};
    for (const auto& c : cases) {
        // Starts from the opposite type, so a reader that returned Ok without setting it would be
        // caught.
        FieldType type = c.type == FieldType::Text ? FieldType::Number : FieldType::Text;
        EXPECT_EQ(ReadType(path_, c.k, type), FileStatus::Ok);
        EXPECT_EQ(type, c.type) << c.k;
    }
}

TEST_F(ParameterFileTest, WidthsAreLittleEndianSigned) {
    ASSERT_EQ(WriteWidth(path_, 0, 600), FileStatus::Ok);
    ASSERT_EQ(WriteWidth(path_, 22, -2), FileStatus::Ok);
    const std::string raw = ReadBytes(path_);
    // 600 is 0x0258, stored low byte first as 58 02 00 00. The explicit length 4 keeps the two
    // zero bytes, at which the string would otherwise end.
    EXPECT_EQ(raw.substr(57, 4), std::string("\x58\x02\0\0", 4));
    // Field 22 starts 1760 bytes after field 0, that is 22 records of 80 bytes. -2 is stored in
    // two's complement.
    EXPECT_EQ(raw.substr(1817, 4), "\xFE\xFF\xFF\xFF");
    std::int32_t width = 0;
    ASSERT_EQ(ReadWidth(path_, 22, width), FileStatus::Ok);
    EXPECT_EQ(width, -2);
    ASSERT_EQ(ReadWidth(path_, 0, width), FileStatus::Ok);
    EXPECT_EQ(width, 600);
}

TEST_F(ParameterFileTest, MarksAndIdentifier) {
    ASSERT_EQ(WriteMark(path_, Mark::ReadOnly, 'P'), FileStatus::Ok);
    ASSERT_EQ(WriteMark(path_, Mark::Cipher, 'C'), FileStatus::Ok);
    ASSERT_EQ(WriteMark(path_, Mark::SavePending, 'S'), FileStatus::Ok);
    // The slice starts one byte before the marks to show that the zero byte after the identifier
    // is untouched.
    EXPECT_EQ(ReadBytes(path_).substr(12, 4), std::string("\0PCS", 4));
    ASSERT_EQ(WriteMark(path_, Mark::Cipher, ' '), FileStatus::Ok);
    char mark = 0;
    ASSERT_EQ(ReadMark(path_, Mark::Cipher, mark), FileStatus::Ok);
    EXPECT_EQ(mark, ' ');
    ASSERT_EQ(ReadMark(path_, Mark::ReadOnly, mark), FileStatus::Ok);
    EXPECT_EQ(mark, 'P');

    std::string id;
    ASSERT_EQ(ReadIdentifier(path_, id), FileStatus::Ok);
    EXPECT_EQ(id, "Morvane V2.7");
    EXPECT_FALSE(IsSixteenFieldIdentifier(id));
    std::string raw = ReadBytes(path_);
    // Bytes 9 to 11 are the version number, so "Morvane V2.7" becomes "Morvane V2.3" with the file
    // length unchanged.
    raw.replace(9, 3, "2.3");
    WriteBytes(path_, raw);
    ASSERT_EQ(ReadIdentifier(path_, id), FileStatus::Ok);
    EXPECT_TRUE(IsSixteenFieldIdentifier(id));
    // The whole identifier must match: one character more or less is not a sixteen-field file.
    EXPECT_FALSE(IsSixteenFieldIdentifier("Morvane V2.3x"));
    EXPECT_FALSE(IsSixteenFieldIdentifier("Morvane V2."));
}

TEST(WidthFromEntry, DefaultAndCeiling) {
    struct Case {
        const char* text;
        std::int32_t width;
    };
    // Text that is not a plain number, a negative one included, gives 145, and anything above 600
    // gives 600. Zero is kept and a leading space is accepted. The last entry does not fit in 32
    // bits and must still end at the ceiling, not wrap round.
    const Case cases[] = {{"abc", 145}, {"999", 600}, {"", 145},     {"601", 600},
                          {"600", 600}, {"80", 80},   {"0", 0},      {"12a", 145},
                          {" 90", 90},  {"-5", 145},  {"4567", 600}, {"99999999999", 600}};
    for (const auto& c : cases) EXPECT_EQ(WidthFromEntry(c.text), c.width) << '"' << c.text << '"';
}

TEST(ParameterFileFailures, EachStepSaysWhatFailed) {
    TempDir dir;
    const std::string missing = dir.File("missing.par");
    std::string label = "kept";
    EXPECT_EQ(ReadLabel(missing, 0, label), FileStatus::OpenFailed);
    EXPECT_EQ(label, "kept");
    EXPECT_EQ(WriteWidth(missing, 0, 10), FileStatus::OpenFailed);
    // Writers patch existing files only.
    EXPECT_FALSE(std::filesystem::exists(missing));

    // A folder opens for reading on some systems but never reads.
    std::filesystem::create_directory(dir.File("folder.par"));
    std::int32_t width = 7;
    FileStatus s = ReadWidth(dir.File("folder.par"), 0, width);
    EXPECT_TRUE(s == FileStatus::OpenFailed || s == FileStatus::ReadFailed);
    EXPECT_EQ(width, 7);

    // On a file that was never opened, the seek is the first step to fail. Index 23 fails the same
    // way on a good file, since 22 is the last field.
    BinaryFile closed;
    EXPECT_EQ(ReadLabel(closed, 0, label), FileStatus::SeekFailed);
    EXPECT_EQ(WriteMark(closed, Mark::Cipher, 'C'), FileStatus::SeekFailed);
    EXPECT_EQ(ReadLabel(test::DataDir() + "/Morvane_par.ref", 23, label), FileStatus::SeekFailed);
}

TEST(ParameterFileFailures, ReadsPastTheEndOfAShortFileChangeNothing) {
    TempDir dir;
    const std::string path = dir.File("short.par");
    // Ends in the middle of F01's label and before its width.
    WriteBytes(path, TemplateBytes().substr(0, LabelOffset(0) + 2));

    std::string label = "kept";
    ASSERT_EQ(ReadLabel(path, 0, label), FileStatus::Ok);
    EXPECT_EQ(label, "No");
    // A label wholly past the end comes back empty, whereas a width, type or mark keeps the
    // caller's value.
    ASSERT_EQ(ReadLabel(path, 5, label), FileStatus::Ok);
    EXPECT_EQ(label, "");
    std::int32_t width = 321;
    ASSERT_EQ(ReadWidth(path, 0, width), FileStatus::Ok);
    EXPECT_EQ(width, 321);
    FieldType type = FieldType::Number;
    ASSERT_EQ(ReadType(path, 3, type), FileStatus::Ok);
    EXPECT_EQ(type, FieldType::Number);
    // Field 0's type lies before the cut, so it is really read and replaces the Number left by the
    // call above.
    ASSERT_EQ(ReadType(path, 0, type), FileStatus::Ok);
    EXPECT_EQ(type, FieldType::Text);
    std::string id;
    ASSERT_EQ(ReadIdentifier(path, id), FileStatus::Ok);
    EXPECT_EQ(id, "Morvane V2.7");

    WriteBytes(path, "Morv");
    ASSERT_EQ(ReadIdentifier(path, id), FileStatus::Ok);
    EXPECT_EQ(id, "Morv");
    // Four bytes do not reach the mark at offset 13, so the preset 'P' stays.
    char mark = 'P';
    ASSERT_EQ(ReadMark(path, Mark::ReadOnly, mark), FileStatus::Ok);
    EXPECT_EQ(mark, 'P');
}

}  // namespace
}  // namespace morvane::storage
