/*
 * Checks the writing of the XML data file down to single bytes: escaping of values, rows of 23
 * attributes, the template, and edits made at fixed offsets. A data file is built by copying the
 * template, seeking to the row offset, writing rows over the closing tags and writing those tags
 * again. Appending later works the same way from the end of an existing file. This depends on
 * declarations and tags standing exactly where the constants say, so one test holds the template
 * to them. Expected files are mostly derived from the template's own bytes with small
 * replacements.
 */
#include "storage/data_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace morvane::storage {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

std::string TemplatePath() {
    return test::DataDir() + "/Morvane_xml.ref";
}

// Also serves as a base for expected rows: a test inserts escaped values between the empty quotes.
std::string EmptyRow() {
    return "<ROW F01=\"\" F02=\"\" F03=\"\" F04=\"\" F05=\"\" F06=\"\" F07=\"\" F08=\"\" F09=\"\" F10=\"\" "
           "F11=\"\" F12=\"\" F13=\"\" F14=\"\" F15=\"\" F16=\"\" F17=\"\" F18=\"\" F19=\"\" F20=\"\" "
           "F21=\"\" F22=\"\" F23=\"\"/>";
}

TEST(EscapeValue, EveryClassOfByte) {
    struct Case {
        std::string in, out;
    };
    // Markup characters become named entities, and the backslash and bytes from 0x80 up become
    // three-digit decimal references, such as E9 to &#233;. Control characters, tab included, turn
    // into a question mark and are lost, but CR and LF stay as they are. The control string is
    // given its length because it starts with a zero byte, where a plain literal would end.
    const Case cases[] = {
        {"a\"b<c", "a&quot;b&lt;c"},
        {"&'>", "&amp;&apos;&gt;"},
        {"\\", "&#092;"},
        {"\xE9", "&#233;"},
        {"\xA1\xFF", "&#161;&#255;"},
        {"\x80", "&#128;"},
        {"\x85", "&#133;"},
        {"\x81\x9C\xA0", "&#129;&#156;&#160;"},
        {"\x07", "?"},
        {std::string("\0\x09\x0B\x0C\x0E\x1F", 6), "??????"},
        {"\r\n", "\r\n"},
        {" ~\x7F/|;#=", " ~\x7F/|;#="},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeValue(c.in), c.out) << "input " << c.in;

    // Appending keeps what is already there.
    std::string out = "x";
    // This overload appends to its second argument instead of returning a new string.
    EscapeValue("<", out);
    EXPECT_EQ(out, "x&lt;");
}

TEST(EscapeValue, EveryByteBecomesOneToSixBytes) {
    for (int b = 0; b < 256; ++b) {
        std::string e = EscapeValue(std::string(1, static_cast<char>(b)));
        // One byte for a character kept or replaced by a question mark, 4 for &lt;, 5 for &amp;, 6
        // for &quot; or a numeric reference such as &#128;.
        EXPECT_TRUE(e.size() == 1 || e.size() == 4 || e.size() == 5 || e.size() == 6) << b;
        // Nothing written may end an attribute or start markup.
        EXPECT_EQ(e.find_first_of("\"<>"), std::string::npos) << b;
    }
}

TEST(AppendRow, AllEmptyRecordWritesAll23Attributes) {
    std::string out;
    // Empty values still get their attribute, so a row names all the fields whatever it holds.
    AppendRow(out, RowValues{});
    EXPECT_EQ(out, EmptyRow());
}

TEST(AppendRow, ValuesGoToTheirAttributesEscaped) {
    RowValues v;
    // Index 0 goes to F01, so index 9 is F10 and index 22 is F23.
    v[0] = "Dupont";
    v[9] = "a&b";
    v[22] = "c:\\x.jpg";
    std::string out = "<prefix/>";
    AppendRow(out, v);
    std::string expected = EmptyRow();
    // The 5 skips F01=" and the length 0 makes the replacement a pure insertion between the
    // quotes. Each position is searched anew because earlier insertions shift the rest.
    expected.replace(expected.find("F01=\"\"") + 5, 0, "Dupont");
    expected.replace(expected.find("F10=\"\"") + 5, 0, "a&amp;b");
    expected.replace(expected.find("F23=\"\"") + 5, 0, "c:&#092;x.jpg");
    EXPECT_EQ(out, "<prefix/>" + expected);
}

TEST(DataTemplate, KeepsEveryOffsetTheWritersRelyOn) {
    std::string t = ReadBytes(TemplatePath());
    ASSERT_EQ(t.size(), static_cast<std::size_t>(kTemplateSize));
    EXPECT_EQ(t.substr(0, 14), kXmlStart);
    // Only F02 to F21 have a slot that can be rewritten. The slots follow each other every 57
    // bytes: a declaration of 55 characters and two more bytes.
    for (int n = 2; n <= 21; ++n) {
        std::size_t slot = static_cast<std::size_t>(DeclarationSlotOffset(n));
        std::string name = std::string("F") + char('0' + n / 10) + char('0' + n % 10);
        EXPECT_EQ(t.substr(slot, 57),
                  "<FIELD attrname=\"" + name + "\" fieldtype=\"string\" WIDTH=\"4000\"/>  ")
            << name;
    }
    // The first slot starts at 149, so the last one is at 149 + 19 * 57 = 1232.
    EXPECT_EQ(DeclarationSlotOffset(21), 1232);
    EXPECT_EQ(t.substr(kTemplateRowDataOffset, 9), kRowDataTag);
    // The rows start where the closing tags stand, and nothing follows those tags in the template.
    EXPECT_EQ(t.substr(kTemplateRowsOffset), kClosingTags);
    // These three fields lie outside the slots, so only their presence is checked, not their
    // place.
    for (const char* decl : {"<FIELD attrname=\"F01\" fieldtype=\"string\" WIDTH=\"4000\"/>",
                             "<FIELD attrname=\"F22\" fieldtype=\"string\" WIDTH=\"4000\"/>",
                             "<FIELD attrname=\"F23\" fieldtype=\"string\" WIDTH=\"9000\"/>"})
        EXPECT_NE(t.find(decl), std::string::npos) << decl;
}

TEST(CopyDataTemplate, RefusesToOverwriteUnlessAsked) {
    TempDir dir;
    const std::string target = dir.File("base.xml");
    ASSERT_TRUE(CopyDataTemplate(TemplatePath(), target, false));
    EXPECT_EQ(ReadBytes(target), ReadBytes(TemplatePath()));

    WriteBytes(target, "old data");
    EXPECT_FALSE(CopyDataTemplate(TemplatePath(), target, false));
    // The refusal must come before the target is opened for writing, or the old data would already
    // be gone.
    EXPECT_EQ(ReadBytes(target), "old data");
    EXPECT_TRUE(CopyDataTemplate(TemplatePath(), target, true));
    EXPECT_EQ(ReadBytes(target), ReadBytes(TemplatePath()));

    EXPECT_FALSE(CopyDataTemplate(dir.File("missing.ref"), dir.File("other.xml"), false));
    // A missing source must not leave an empty target behind.
    EXPECT_FALSE(std::filesystem::exists(dir.File("other.xml")));
}

TEST(WriteNumericDeclaration, ReplacesOnlyItsSlot) {
    TempDir dir;
    const std::string target = dir.File("n.xml");
    ASSERT_TRUE(CopyDataTemplate(TemplatePath(), target, false));
    BinaryFile f;
    ASSERT_EQ(f.Open(target, BinaryFile::Mode::ReadWrite), FileStatus::Ok);
    for (int n : {2, 7, 21}) EXPECT_EQ(WriteNumericDeclaration(f, n), FileStatus::Ok);
    // F01 and F22 are the nearest fields without a slot. Accepting them would overwrite bytes
    // outside the slots.
    EXPECT_EQ(WriteNumericDeclaration(f, 1), FileStatus::SeekFailed);
    EXPECT_EQ(WriteNumericDeclaration(f, 22), FileStatus::SeekFailed);
    ASSERT_EQ(f.Close(), FileStatus::Ok);

    std::string expected = ReadBytes(TemplatePath());
    // The numeric declaration has 38 characters and is filled with 17 spaces to the 55 of the one
    // it replaces, so nothing after it moves.
    expected.replace(149, 55, "<FIELD attrname=\"F02\" fieldtype=\"r8\"/>                 ");
    // F07 is five slots after F02: 149 + 57 * 5 = 434.
    expected.replace(149 + 57 * 5, 55, "<FIELD attrname=\"F07\" fieldtype=\"r8\"/>                 ");
    expected.replace(1232, 55, "<FIELD attrname=\"F21\" fieldtype=\"r8\"/>                 ");
    EXPECT_EQ(ReadBytes(target), expected);
}

// Build by rows as the importers do: template copy, rows from 1447, closing tags.
std::string Build(const TempDir& dir, const std::vector<RowValues>& rows) {
    const std::string target = dir.File("built.xml");
    // The copy below refuses an existing target, and a test may build twice in one folder. The
    // path is the same each time, so the result of one build must be read before the next.
    std::filesystem::remove(target);
    EXPECT_TRUE(CopyDataTemplate(TemplatePath(), target, false));
    BinaryFile f;
    EXPECT_EQ(f.Open(target, BinaryFile::Mode::ReadWrite), FileStatus::Ok);
    // Writing starts over the template's closing tags, so they have to be written again after the
    // last row, even when there are no rows.
    EXPECT_EQ(f.Seek(kTemplateRowsOffset), FileStatus::Ok);
    for (const auto& r : rows) EXPECT_EQ(WriteRow(f, r), FileStatus::Ok);
    EXPECT_EQ(WriteClosingTags(f), FileStatus::Ok);
    EXPECT_EQ(f.Close(), FileStatus::Ok);
    return target;
}

TEST(BuildByRows, NoRowsEqualsTemplateAndRowsFollowEachOther) {
    TempDir dir;
    const std::string tmpl = ReadBytes(TemplatePath());
    EXPECT_EQ(ReadBytes(Build(dir, {})), tmpl);

    RowValues a, b;
    a[0] = "Martin";
    // The line break must come through unescaped, while the C9 byte in the other row is written as
    // &#201;.
    a[21] = "ligne 1\r\nligne 2";
    b[1] = "\xC9lise";
    std::string rows;
    AppendRow(rows, a);
    AppendRow(rows, b);
    EXPECT_EQ(ReadBytes(Build(dir, {a, b})),
              tmpl.substr(0, kTemplateRowsOffset) + rows + std::string(kClosingTags));
}

TEST(PositionForAppend, AppendsOverTheClosingTags) {
    TempDir dir;
    RowValues a, b;
    a[0] = "one";
    b[0] = "two";
    const std::string path = Build(dir, {a});
    const std::string before = ReadBytes(path);

    BinaryFile f;
    ASSERT_EQ(f.Open(path, BinaryFile::Mode::ReadWrite), FileStatus::Ok);
    // Leaves the position on the first byte of the closing tags, so the next row replaces them.
    ASSERT_EQ(PositionForAppend(f), FileStatus::Ok);
    ASSERT_EQ(WriteRow(f, b), FileStatus::Ok);
    ASSERT_EQ(WriteClosingTags(f), FileStatus::Ok);
    ASSERT_EQ(f.Close(), FileStatus::Ok);

    std::string row;
    AppendRow(row, b);
    // The closing tags are 23 bytes long; everything before them must be unchanged.
    EXPECT_EQ(ReadBytes(path), before.substr(0, before.size() - 23) + row + std::string(kClosingTags));
}

TEST(PositionForAppend, RefusesAFileThatDoesNotEndWithTheClosingTags) {
    TempDir dir;
    const std::string tmpl = ReadBytes(TemplatePath());
    const std::string cases[] = {
        tmpl + "\r\n",                    // engine or editor added a line break
        tmpl.substr(0, tmpl.size() - 1),  // truncated
        "</ROWDATA></DATAPACKET",         // shorter than the tags
        "",
    };
    for (const auto& bytes : cases) {
        const std::string path = dir.File("bad.xml");
        WriteBytes(path, bytes);
        BinaryFile f;
        ASSERT_EQ(f.Open(path, BinaryFile::Mode::ReadWrite), FileStatus::Ok);
        // Without the exact tags at the end, a row would overwrite data or land after the end of
        // the document. Files shorter than the tags get this same status, not a seek error.
        EXPECT_EQ(PositionForAppend(f), FileStatus::UnexpectedContent) << bytes.size();
        ASSERT_EQ(f.Close(), FileStatus::Ok);
        EXPECT_EQ(ReadBytes(path), bytes);
    }
}

TEST(FindTag, SearchesOnlyItsWindow) {
    TempDir dir;
    const std::string path = dir.File("tags.xml");
    struct Case {
        std::size_t at;
        std::optional<std::int64_t> found;
    };
    // The search starts at offset 600. A tag at 9990 ends on byte 9998 and is found, while one at
    // 9991 would reach byte 9999 and is not.
    const Case cases[] = {{599, std::nullopt}, {600, 600}, {9990, 9990}, {9991, std::nullopt}};
    for (const auto& c : cases) {
        std::string bytes(12000, ' ');
        bytes.replace(c.at, 9, "<ROWDATA>");
        WriteBytes(path, bytes);
        BinaryFile f;
        ASSERT_EQ(f.Open(path, BinaryFile::Mode::Read), FileStatus::Ok);
        // Starts with a value that is neither empty nor a possible offset, so the call itself must
        // set or clear it. A missing tag is still reported as Ok.
        std::optional<std::int64_t> offset = -1;
        EXPECT_EQ(FindRowDataTag(f, offset), FileStatus::Ok);
        EXPECT_EQ(offset, c.found) << "tag at " << c.at;
    }

    // The first occurrence wins, and a short file is searched as far as it goes.
    WriteBytes(path, std::string(700, ' ') + "<ROWDATA>" + "<ROWDATA>");
    BinaryFile f;
    ASSERT_EQ(f.Open(path, BinaryFile::Mode::Read), FileStatus::Ok);
    std::optional<std::int64_t> offset;
    EXPECT_EQ(FindRowDataTag(f, offset), FileStatus::Ok);
    // The file has only 718 bytes, well short of the window's end, and the second tag at 709 must
    // be ignored.
    EXPECT_EQ(offset, 700);

    BinaryFile t;
    ASSERT_EQ(t.Open(TemplatePath(), BinaryFile::Mode::Read), FileStatus::Ok);
    EXPECT_EQ(FindRowDataTag(t, offset), FileStatus::Ok);
    EXPECT_EQ(offset, kTemplateRowDataOffset);
    EXPECT_EQ(FindFieldsEndTag(t, offset), FileStatus::Ok);
    ASSERT_TRUE(offset.has_value());
    // A plain search through the whole template serves as an independent answer.
    EXPECT_EQ(ReadBytes(TemplatePath()).find("</FIELDS>"), static_cast<std::size_t>(*offset));
}

}  // namespace
}  // namespace morvane::storage
