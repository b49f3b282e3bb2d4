/*
 * Checks the values offered by a field's pick list, from reading a data file to caching the
 * result. A distinct-column reader extracts one field from a file or from bytes, and
 * PickListValues turns the result into sorted text. The tests compare this path with literal
 * lists, with the record engine's own sorting and with the same data read from memory. The last
 * one counts file reads to show when the cache goes back to disk.
 */
#include "view/pick_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/data_file_generation.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/dataset_error.h"
#include "storage/binary_file.h"
#include "storage/data_file.h"
#include "support/small_database.h"
#include "support/test_files.h"

namespace morvane::view {
namespace {

using storage::RowValues;
using test::ReadBytes;
using test::Row;
using test::TempDir;
using test::WriteBytes;
using test::WriteDatabase;

// Goes from file to list without the cache, so each call reads the file as it stands.
std::vector<std::string> Values(const std::string& xml, const char* field) {
    return PickListValues(dataset::ReadDistinctColumnFile(xml, field));
}

TEST(PickListTest, DistinctNonEmptyValuesInTheFieldsOrder) {
    TempDir dir;
    // This Row counts fields from 0: key 4 is F05 and key 8 is F09, the field declared as a
    // number.
    const std::string xml = WriteDatabase(
        dir.File("B"), {{.k = 8, .number = true}},
        {Row({{4, "Lyon"}, {8, "10"}}), Row({{8, "9"}}), Row({{4, "Paris"}, {8, "9.0"}}),
         Row({{4, "Lyon"}, {8, "12,5"}}), Row({{4, "paris"}, {8, "-3"}}), Row({{4, "\xC9mile"}}),
         Row({{4, "Emile"}}), Row({{4, "Lyon "}}), Row({{4, "a \"b\" <c> & d\\e"}})});
    // Quotes, angle brackets, the ampersand and the backslash come back as they were given. "Lyon"
    // appears once for its two rows, but "Lyon " with a trailing space is a value of its own. The
    // accented name follows its plain spelling instead of going after the other letters.
    EXPECT_EQ(Values(xml, "F05"), (std::vector<std::string>{"a \"b\" <c> & d\\e", "Emile", "\xC9mile", "Lyon",
                                                            "Lyon ", "paris", "Paris"}));
    // Numbers are compared by value, so "9" and "9.0" become one entry, and "12,5" with a decimal
    // comma is offered as "12.5".
    EXPECT_EQ(Values(xml, "F09"), (std::vector<std::string>{"-3", "9", "10", "12.5"}));
    EXPECT_TRUE(Values(xml, "F07").empty());
    // A field the file does not declare offers nothing.
    EXPECT_TRUE(Values(xml, "F99").empty());
}

TEST(PickListTest, SameValuesAsTheRecordEngineOnAFileItSaved) {
    TempDir dir;
    std::vector<RowValues> rows;
    const char* towns[] = {"Lyon",
                           "Paris",
                           "paris",
                           "Orl\xE9"
                           "ans",
                           "Saint-\xC9tienne",
                           "",
                           "Nice",
                           "N\xEEmes"};
    // The factor 37 scatters the numbers 0 to 22 over the rows, and every third row adds ".5": i =
    // 1 gives "14", i = 3 gives "19.5". Repeats are therefore spread out, and one town in eight is
    // empty.
    for (int i = 0; i < 400; ++i)
        rows.push_back(Row(
            {{0, towns[i % 8]}, {1, std::to_string((i * 37) % 23) + (i % 3 ? "" : ".5")}, {22, "|a.jpg|b"}}));
    const std::string built = WriteDatabase(dir.File("B"), {{.k = 1, .number = true}}, rows);

    dataset::Dataset ds;
    ds.LoadFromFile(built);
    const std::string saved = dir.File("Saved.xml");
    ds.SaveToFile(saved);
    for (const char* field : {"F01", "F02", "F23"}) {
        // Sorting by the field puts equal values next to each other, so comparing with the last
        // value kept is enough to drop repeats.
        ds.SetIndexFieldNames(field);
        std::vector<std::string> expected;
        const int f = ds.FieldIndex(field);
        for (int row = 0; row < ds.RecordCount(); ++row) {
            const std::string value(ds.DisplayText(row, f));
            if (!value.empty() && (expected.empty() || expected.back() != value)) expected.push_back(value);
        }
        // The file as built and the file as saved by the engine may be laid out differently, yet
        // both must give the same list.
        EXPECT_EQ(Values(built, field), expected) << field;
        EXPECT_EQ(Values(saved, field), expected) << field;
    }
}

TEST(PickListTest, ReadsAnyLayoutTheLoaderAccepts) {
    // The packet mixes what a reader must cope with: a row inside a comment, either kind of quote,
    // attributes in either order, spaces around the equals sign, a tab after the tag name and a
    // field with a child element.
    const std::string packet =
        "<?xml version=\"1.0\" standalone=\"yes\"?>\n<!-- <ROW F01=\"not a row\"/> -->\n"
        "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>\n"
        "  <FIELD attrname=\"F01\" fieldtype=\"string\" WIDTH=\"40\"><PARAM x='1'/></FIELD>\n"
        "  <FIELD fieldtype='r8' attrname='F02'/>\n"
        "</FIELDS><PARAMS/></METADATA><ROWDATA>\n"
        "<ROW F02=\"7\" F01=\"B&#233;b&#xE9;\"/>\n"
        "<ROW\tF01 = 'It&apos;s' />"
        "<!-- a comment --><ROW F02='-1'/><ROW F01=\"B&#233;b&#233;\" F02=\"7\"/>"
        "</ROWDATA></DATAPACKET>";
    // The decimal reference 233 and the hexadecimal E9 are the same character, so the two
    // spellings of this name make one value.
    const auto f01 = PickListValues(dataset::ReadDistinctColumn(packet, "F01"));
    EXPECT_EQ(f01, (std::vector<std::string>{"B\xE9"
                                             "b\xE9",
                                             "It's"}));
    const auto f02 = dataset::ReadDistinctColumn(packet, "F02");
    EXPECT_EQ(f02.Kind, dataset::FieldKind::Number);
    EXPECT_EQ(PickListValues(f02), (std::vector<std::string>{"-1", "7"}));

    // In turn: no input, no fields or rows, no row section, and an attribute value whose quote is
    // not closed. Each must throw rather than give a short list.
    for (const char* broken : {"", "<DATAPACKET/>", "<FIELDS><FIELD attrname=\"F01\"/></FIELDS>",
                               "<FIELDS><FIELD attrname=\"F01\"/></FIELDS><ROWDATA><ROW F01=\"open"})
        EXPECT_THROW(dataset::ReadDistinctColumn(broken, "F01"), dataset::DatasetError) << broken;
}

TEST(PickListTest, AFileReadInBlocksGivesWhatItsBytesGive) {
    // Some 12 MiB: values, references, comments and the declarations' comment
    // fall across the blocks the file is read in.
    std::string bytes = ReadBytes(test::DataDir() + "/Morvane_xml.ref");
    // Cuts the template where its rows begin, so that rows can be appended; the closing tags are
    // put back after the loop.
    bytes.resize(storage::kTemplateRowsOffset);
    // 5 << 20 is 5,242,880 dashes, which push the field declarations more than 5 MiB into the
    // file.
    bytes.insert(bytes.find("<FIELDS"), "<!--" + std::string(5 << 20, '-') + "-->");
    for (int i = 0; i < 40000; ++i) {
        RowValues r;
        r[0] = "Nom&#233; " + std::to_string(i % 997);
        r[1] = std::string(static_cast<std::size_t>(i % 300), static_cast<char>('a' + i % 26));
        r[21] = std::to_string(i % 13) + std::string(static_cast<std::size_t>(i % 40), 'x');
        storage::AppendRow(bytes, r);
        // Adds 40 commented-out rows. If one were read as data, F01 would have 998 values instead
        // of the 997 expected at the end.
        if (i % 1000 == 7) bytes += "<!-- <ROW F01=\"hidden\"/> -->";
    }
    bytes += "</ROWDATA></DATAPACKET>";
    TempDir dir;
    const std::string xml = dir.File("T.xml");
    WriteBytes(xml, bytes);
    for (const char* field : {"F01", "F02", "F22"}) {
        const auto fromFile = Values(xml, field);
        EXPECT_EQ(fromFile, PickListValues(dataset::ReadDistinctColumn(bytes, field))) << field;
        // Two empty lists would also be equal, so this makes sure that the comparison above had
        // something to compare.
        EXPECT_GT(fromFile.size(), 12u) << field;
    }
    EXPECT_EQ(Values(xml, "F01").size(), 997u);
}

TEST(PickListTest, CacheHoldsWhileTheFileOnDiskIsTheSame) {
    TempDir dir;
    const std::string xml =
        WriteDatabase(dir.File("B"), {}, {Row({{0, "Lyon"}, {1, "x"}}), Row({{0, "Paris"}})});
    PickListCache cache;
    EXPECT_EQ(cache.Values(xml, "F01"), (std::vector<std::string>{"Lyon", "Paris"}));
    // The repeated request must come from memory: the counter below still stands at 1. Another
    // field of the same file then costs a read of its own.
    EXPECT_EQ(cache.Values(xml, "F01").size(), 2u);
    EXPECT_EQ(cache.FileReads(), 1);
    EXPECT_EQ(cache.Values(xml, "F02"), (std::vector<std::string>{"x"}));
    EXPECT_EQ(cache.FileReads(), 2);

    // Rewritten in place with the same size: the time stamp or the generation tells.
    std::string bytes = ReadBytes(xml);
    bytes.replace(bytes.find("Paris"), 5, "Brest");
    WriteBytes(xml, bytes);
    // Two quick writes can fall within one time stamp step, and the size is unchanged, so the new
    // generation is what surely marks the file as different.
    NextDataFileGeneration();
    EXPECT_EQ(cache.Values(xml, "F01"), (std::vector<std::string>{"Brest", "Lyon"}));
    EXPECT_EQ(cache.FileReads(), 3);

    // Replaced by another file (a save writes a new one and renames it).
    const std::string other = dir.File("other.xml");
    WriteBytes(other, bytes);
    // The new file has the same bytes as the old one, so the read counter, not the values, shows
    // that the replacement was noticed.
    std::filesystem::rename(other, xml);
    cache.Values(xml, "F01");
    EXPECT_EQ(cache.FileReads(), 4);
    cache.Values(xml, "F01");
    EXPECT_EQ(cache.FileReads(), 4);

    // Gone, then unreadable: nothing to offer, and no stale values.
    std::filesystem::remove(xml);
    EXPECT_TRUE(cache.Values(xml, "F01").empty());
    WriteBytes(xml, "not a data file");
    // The column reader throws on malformed input, but the cache must turn that into an empty
    // list.
    EXPECT_TRUE(cache.Values(xml, "F01").empty());
    EXPECT_TRUE(cache.Values(dir.File("none.xml"), "F01").empty());
}

}  // namespace
}  // namespace morvane::view
