#include "platform/xmldoc/row_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/field_rows.h"
#include "platform/dataset/dataset.h"
#include "platform/xmldoc/xml_document.h"
#include "storage/data_file.h"
#include "support/test_files.h"

namespace morvane::xmldoc {
namespace {

using Rows = std::vector<std::array<std::string, 23>>;

const std::string kHead =
    "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
    "<FIELD attrname=\"F01\" fieldtype=\"string\" WIDTH=\"4000\"/></FIELDS></METADATA><ROWDATA>";

// Every row as the document component reads it: the values the exports had
// before the row reader.
Rows ThroughDocument(const std::string& path) {
    Document doc;
    EXPECT_TRUE(doc.Load(path));
    Rows rows;
    const Element rowData = doc.DocumentElement().Child(1);
    for (Element row = rowData.FirstChild(); row; row = row.NextSibling()) {
        std::array<std::string, 23> values;
        for (int k = 0; k < 23; ++k) values[static_cast<std::size_t>(k)] = row.Attribute(FieldName(k));
        rows.push_back(values);
    }
    return rows;
}

Rows ThroughReader(const std::string& path, RowReader::Step& last) {
    RowReader reader;
    EXPECT_TRUE(reader.Open(path)) << reader.Error();
    Rows rows;
    while ((last = reader.Next()) == RowReader::Step::Row) {
        std::array<std::string, 23> values;
        for (std::size_t k = 0; k < 23; ++k) values[k] = std::string(reader.Values()[k]);
        rows.push_back(values);
    }
    return rows;
}

TEST(RowReader, GivesWhatTheDocumentGives) {
    test::TempDir dir;
    // The program's row writer, with every kind of byte, and rows big enough
    // to cross the reader's blocks.
    std::vector<storage::RowValues> written;
    std::string everyByte;
    for (int b = 1; b < 256; ++b) everyByte += static_cast<char>(b);
    storage::RowValues first;
    first[0] = everyByte;
    first[21] = "line1\r\nline2";
    first[22] = "a.jpg|b.jpg";
    written.push_back(first);
    for (int r = 0; r < 1500; ++r) {
        storage::RowValues row;
        row[static_cast<std::size_t>(r % 23)] = std::string(3990, static_cast<char>('a' + r % 26)) + "&<>\"'";
        row[1] = std::to_string(r);
        written.push_back(row);
    }
    const std::string programs = dir.File("programs.xml");
    ASSERT_EQ(
        storage::BuildDataFile(test::DataDir() + "/Morvane_xml.ref", programs, storage::RowsFrom(written)),
        storage::FileStatus::Ok);

    // The record engine's own save of the same.
    const std::string engines = dir.File("engines.xml");
    {
        dataset::Dataset data;
        data.LoadFromFile(programs);
        data.SaveToFile(engines);
    }

    // What other writers may put: single quotes, white space and comments
    // between rows, end tags, attributes missing or unknown, hexadecimal
    // references, a declared UTF-8 file with raw UTF-8.
    const std::string others = dir.File("others.xml");
    test::WriteBytes(others,
                     kHead +
                         "\r\n  <ROW F01='say \"hi\"' F03=\"&#x41;&#233;&#8364;&#x4E2D;\" RowState=\"4\"/>\n"
                         "<!-- a comment -->\n<ROW  F02 = \"x\" ></ROW >\t<ROW/></ROWDATA></DATAPACKET>");
    const std::string utf8 = dir.File("utf8.xml");
    test::WriteBytes(utf8,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DATAPACKET><METADATA/><ROWDATA>"
                     "<ROW F01=\"caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD\"/></ROWDATA></DATAPACKET>");

    for (const std::string& path : {programs, engines, others, utf8}) {
        SCOPED_TRACE(path);
        RowReader::Step last{};
        const Rows rows = ThroughReader(path, last);
        EXPECT_EQ(last, RowReader::Step::End);
        EXPECT_EQ(rows, ThroughDocument(path));
    }
    RowReader::Step last{};
    const Rows rows = ThroughReader(programs, last);
    ASSERT_EQ(rows.size(), written.size());
    EXPECT_EQ(rows[0][21], "line1\r\nline2");
    EXPECT_EQ(rows[0][0].substr(0x3B, 6), "<=>?@A");
    EXPECT_EQ(ThroughReader(utf8, last).at(0)[0], "caf\xE9 \x80 ?");
}

TEST(RowReader, MalformedFilesFailWhereTheyAre) {
    test::TempDir dir;
    const char* cases[] = {
        "<ROW F01=\"open",                      // the file ends inside a value
        "<ROW F01=\"a<b\"/></ROWDATA>",         // '<' in a value
        "<ROW F01=\"&nbsp;\"/></ROWDATA>",      // an entity XML does not have
        "<ROW F01=\"a\"><X/></ROW></ROWDATA>",  // a child element
        "<ROW F01=\"a\"/>",                     // no end of ROWDATA
        "<ROWS/></ROWDATA>",                    // not a ROW
        "<ROW F01=a/></ROWDATA>",               // a value without quotes
    };
    for (const char* rest : cases) {
        SCOPED_TRACE(rest);
        const std::string path = dir.File("bad.xml");
        test::WriteBytes(path, kHead + rest);
        RowReader reader;
        ASSERT_TRUE(reader.Open(path));
        RowReader::Step step;
        while ((step = reader.Next()) == RowReader::Step::Row) {
        }
        EXPECT_EQ(step, RowReader::Step::Failed);
        EXPECT_FALSE(reader.Error().empty());
    }
    test::WriteBytes(dir.File("none.xml"), "<?xml version=\"1.0\"?><DATAPACKET/>");
    RowReader reader;
    EXPECT_FALSE(reader.Open(dir.File("none.xml")));
    EXPECT_FALSE(reader.Open(dir.File("missing.xml")));
}

}  // namespace
}  // namespace morvane::xmldoc
