/*
 * Loads XML databases through Document and walks them with Element, from files made by
 * WriteDatabase, from literal bytes and from damaged copies of a template. A test goes from Load
 * or LoadBytes to DocumentElement, then down by child index or sibling by sibling to the
 * attributes. The layout is fixed: the root's child 0 holds the field declarations and its child 1
 * the records. Values are compared as Windows-1252 bytes. Absent elements must come back null and
 * still answer calls, so a chain of lookups needs no checks between its steps.
 */
#include "platform/xmldoc/xml_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/data_file.h"
#include "support/small_database.h"
#include "support/test_files.h"

namespace morvane::xmldoc {
namespace {

using storage::RowValues;
using test::TempDir;
using test::WriteDatabase;

std::string TemplatePath() {
    return test::DataDir() + "/Morvane_xml.ref";
}

TEST(XmlDocument, ReadsTheStructureTheExportsUse) {
    TempDir dir;
    Document doc;
    std::string error;
    ASSERT_TRUE(doc.Load(
        WriteDatabase(dir.File("base"), {{.k = 4, .number = true}}, {RowValues{}, RowValues{}}), &error))
        << error;
    Element root = doc.DocumentElement();
    EXPECT_EQ(root.Name(), "DATAPACKET");
    EXPECT_EQ(root.Attribute("Version"), "2.0");
    ASSERT_EQ(root.ChildCount(), 2);

    Element fields = root.Child(0).Child(0);
    EXPECT_EQ(fields.Name(), "FIELDS");
    ASSERT_EQ(fields.ChildCount(), 23);
    for (int i = 0; i < 23; ++i) {
        Element field = fields.Child(i);
        // Builds the two-digit name from a zero-based index: i = 0 gives "F01", i = 9 gives "F10",
        // i = 22 gives "F23".
        std::string name = std::string("F") + char('0' + (i + 1) / 10) + char('0' + (i + 1) % 10);
        EXPECT_EQ(field.Attribute("attrname"), name);
        EXPECT_EQ(field.Attribute("WIDTH"), i == 4 ? "" : i == 22 ? "9000" : "4000") << name;
        // Attribute returns "" both for an absent and for an empty attribute, so only HasAttribute
        // proves that the numeric field, index 4 (F05), declares no WIDTH at all.
        EXPECT_EQ(field.HasAttribute("WIDTH"), i != 4) << name;
    }
    EXPECT_EQ(fields.Child(4).Attribute("fieldtype"), "r8");

    Element rows = root.Child(1);
    EXPECT_EQ(rows.Name(), "ROWDATA");
    EXPECT_EQ(rows.ChildCount(), 2);
    EXPECT_EQ(rows.Child(0).AttributeCount(), 23);
    EXPECT_TRUE(rows.Child(2).IsNull());
    EXPECT_TRUE(root.Child(-1).IsNull());
    // Child(2) is one past the last of two rows. Reading an attribute from the null element it
    // gives must yield empty text.
    EXPECT_EQ(rows.Child(2).Attribute("F01"), "");
}

TEST(XmlDocument, ValuesComeBackAsTheBytesWritten) {
    RowValues r;
    r[0] = "Andr\xE9 \"le grand\" & <fils>";
    r[1] = "l'\xE9t\xE9 \x80 100";
    r[21] = "ligne 1\r\nligne 2\nligne 3\rfin";
    r[22] = "C:\\photos\\a.jpg|  deux  espaces\ttab";
    TempDir dir;
    Document doc;
    ASSERT_TRUE(doc.Load(WriteDatabase(dir.File("base"), {}, {r})));
    Element row = doc.DocumentElement().Child(1).Child(0);
    EXPECT_EQ(row.Attribute("F01"), r[0]);
    EXPECT_EQ(row.Attribute("F02"), r[1]);
    // XML parsers normally turn raw line breaks inside an attribute into spaces. CR LF, a lone LF
    // and a lone CR must each survive the trip unchanged, or multi-line texts would be altered.
    EXPECT_EQ(row.Attribute("F22"), r[21]);
    // The writer turns a tab into '?'; everything else survives.
    EXPECT_EQ(row.Attribute("F23"), "C:\\photos\\a.jpg|  deux  espaces?tab");
    EXPECT_EQ(row.Attribute("F03"), "");
    // The writer stores an empty field as an empty attribute; it does not leave the attribute out.
    EXPECT_TRUE(row.HasAttribute("F03"));
}

TEST(XmlDocument, ReadsWhatTheRecordEngineWrites) {
    // References for line breaks, missing attributes for nulls, references
    // above 255 and raw Windows-1252 bytes from a file with no encoding.
    const std::string bytes =
        "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"F01\" fieldtype=\"string\" WIDTH=\"4000\"/></FIELDS><PARAMS/></METADATA>\r\n"
        "<ROWDATA><ROW F01=\"a&#013;&#010;b\"/><ROW/><ROW F01=\"&#8364;&#233;\xE9\x80&#x41;\"/></ROWDATA>"
        "</DATAPACKET>\r\n";
    Document doc;
    std::string error;
    ASSERT_TRUE(doc.LoadBytes(bytes, &error)) << error;
    Element rows = doc.DocumentElement().Child(1);
    ASSERT_EQ(rows.ChildCount(), 3);
    EXPECT_EQ(rows.Child(0).Attribute("F01"), "a\r\nb");
    EXPECT_FALSE(rows.Child(1).HasAttribute("F01"));
    EXPECT_EQ(rows.Child(1).Attribute("F01"), "");
    // &#8364; is the euro sign, byte 80 in Windows-1252, and &#233; is E9; the raw E9 and 80 pass
    // through, and &#x41; is A. The literal is split because "\x80A" would be read as one
    // hexadecimal escape.
    EXPECT_EQ(rows.Child(2).Attribute("F01"),
              "\x80\xE9\xE9\x80"
              "A");
}

TEST(XmlDocument, UnreadableFilesGiveAnError) {
    TempDir dir;
    const std::string tmpl = test::ReadBytes(TemplatePath());
    // The offsets are tied to the template's present bytes: after an edit to that file the cuts
    // and the spliced row fall elsewhere, and these cases may no longer test what their notes say.
    const std::string cases[] = {
        tmpl.substr(0, 1460),                                              // cut inside the closing tags
        tmpl.substr(0, 700),                                               // cut inside the declarations
        "",                                                                // empty
        "not xml at all",                                                  //
        tmpl.substr(0, 1447) + "<ROW F01=\"a\"b\"/>" + tmpl.substr(1447),  // unescaped quote
    };
    Document doc;
    for (const auto& bytes : cases) {
        const std::string path = dir.File("bad.xml");
        test::WriteBytes(path, bytes);
        std::string error;
        EXPECT_FALSE(doc.Load(path, &error)) << bytes.size();
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(doc.IsLoaded());
        EXPECT_TRUE(doc.DocumentElement().IsNull());
        EXPECT_EQ(doc.DocumentElement().Child(1).ChildCount(), 0);
    }
    std::string error;
    EXPECT_FALSE(doc.Load(dir.File("missing.xml"), &error));
    EXPECT_FALSE(error.empty());
}

TEST(XmlDocument, ChildrenByIndexInAnyOrder) {
    std::vector<RowValues> rows(500);
    // Each record carries its own index as text in F01, so a wrong element shows up as a wrong
    // number.
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i][0] = std::to_string(i);
    TempDir dir;
    Document doc;
    ASSERT_TRUE(doc.Load(WriteDatabase(dir.File("base"), {}, rows)));
    Element rowData = doc.DocumentElement().Child(1);
    ASSERT_EQ(rowData.ChildCount(), 500);
    // Mixes steps forward, long jumps, returns to the start and a repeated index, so a lookup that
    // continues from an earlier position must also cope with going back.
    for (int i : {0, 1, 2, 250, 499, 3, 498, 0, 17, 17})
        EXPECT_EQ(rowData.Child(i).Attribute("F01"), std::to_string(i));
    // Interleaving with another parent's children must not confuse the walk.
    Element fields = doc.DocumentElement().Child(0).Child(0);
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(rowData.Child(i).Attribute("F01"), std::to_string(i));
        ASSERT_EQ(fields.Child(i % 23).Name(), "FIELD");
    }
    EXPECT_TRUE(rowData.Child(500).IsNull());
    int count = 0;
    for (Element e = rowData.FirstChild(); e; e = e.NextSibling()) ++count;
    EXPECT_EQ(count, 500);
}

}  // namespace
}  // namespace morvane::xmldoc
