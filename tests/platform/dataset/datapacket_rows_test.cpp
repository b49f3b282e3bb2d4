#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/field_rows.h"
#include "platform/dataset/datapacket_reader.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/dataset_error.h"
#include "storage/data_file.h"
#include "support/test_files.h"

namespace morvane::dataset {
namespace {

using Rows = std::vector<std::array<std::string, 23>>;

const std::string kHead =
    "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
    "<FIELD attrname=\"F01\" fieldtype=\"string\" WIDTH=\"4000\"/></FIELDS></METADATA><ROWDATA>";

// Every row as the loader reads it into records: what the exports give of a
// file the database opens.
Rows ThroughLoader(const std::string& path) {
    Dataset data;
    data.LoadFromFile(path);
    Rows rows;
    for (int r = 0; r < data.RecordCount(); ++r) {
        std::array<std::string, 23> values;
        for (int k = 0; k < 23; ++k)
            if (const int f = data.FieldIndex(FieldName(k)); f >= 0)
                values[static_cast<std::size_t>(k)] = data.DisplayText(r, f);
        rows.push_back(values);
    }
    return rows;
}

Rows ThroughRows(const std::string& path) {
    DatapacketRows reader = DatapacketRows::OfFile(path, DatapacketRows::References::Characters);
    Rows rows;
    while (reader.Next()) {
        std::array<std::string, 23> values;
        for (std::size_t k = 0; k < 23; ++k) values[k] = std::string(reader.Values()[k]);
        rows.push_back(values);
    }
    EXPECT_EQ(reader.Position(), reader.Size() - std::string("</DATAPACKET>").size()) << path;
    return rows;
}

std::array<std::string, 23> Row(std::initializer_list<std::pair<int, std::string>> values) {
    std::array<std::string, 23> row;
    for (const auto& [k, v] : values) row[static_cast<std::size_t>(k)] = v;
    return row;
}

TEST(DatapacketRows, GiveWhatTheLoaderGivesAndWhatOtherWritersPut) {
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
        Dataset data;
        data.LoadFromFile(programs);
        data.SaveToFile(engines);
    }
    for (const std::string& path : {programs, engines}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ThroughRows(path), ThroughLoader(path));
    }
    const Rows rows = ThroughRows(programs);
    ASSERT_EQ(rows.size(), written.size());
    EXPECT_EQ(rows[0][21], "line1\r\nline2");
    EXPECT_EQ(rows[0][0].substr(0x3B, 6), "<=>?@A");

    // What other writers may put: single quotes, white space and comments
    // between rows, end tags, attributes missing or unknown, hexadecimal
    // references, a declared UTF-8 file with raw UTF-8.
    const std::string others = dir.File("others.xml");
    test::WriteBytes(others,
                     kHead +
                         "\r\n  <ROW F01='say \"hi\"' F03=\"&#x41;&#233;&#8364;&#x4E2D;\" RowState=\"4\"/>\n"
                         "<!-- a comment -->\n<ROW  F02 = \"x\" ></ROW >\t<ROW/></ROWDATA></DATAPACKET>");
    EXPECT_EQ(ThroughRows(others),
              (Rows{Row({{0, "say \"hi\""}, {2, "A\xE9\x80?"}}), Row({{1, "x"}}), Row({})}));
    const std::string utf8 = dir.File("utf8.xml");
    test::WriteBytes(utf8,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DATAPACKET><METADATA/><ROWDATA>"
                     "<ROW F01=\"caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD\"/></ROWDATA></DATAPACKET>");
    EXPECT_EQ(ThroughRows(utf8), (Rows{Row({{0, "caf\xE9 \x80 ?"}})}));
}

TEST(DatapacketRows, MalformedFilesFailWhereTheyAre) {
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
        DatapacketRows reader = DatapacketRows::OfFile(path, DatapacketRows::References::Characters);
        try {
            while (reader.Next()) {
            }
            ADD_FAILURE() << "read to the end";
        } catch (const DatasetError& e) {
            EXPECT_FALSE(std::string(e.what()).empty());
        }
    }
    test::WriteBytes(dir.File("none.xml"), "<?xml version=\"1.0\"?><DATAPACKET/>");
    EXPECT_THROW(DatapacketRows::OfFile(dir.File("none.xml"), DatapacketRows::References::Characters),
                 DatasetError);
    EXPECT_THROW(DatapacketRows::OfFile(dir.File("missing.xml"), DatapacketRows::References::Characters),
                 DatasetError);
}

}  // namespace
}  // namespace morvane::dataset
