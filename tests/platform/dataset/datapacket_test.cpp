/*
 * Checks how a Dataset reads and writes DATAPACKET XML: which bytes load and to what values, which
 * are refused with a DatasetError, and what a save leaves on disk. Input comes from two builders.
 * ProgramWrittenFile puts rows from the storage writer behind the template's header, while Packet
 * wraps declarations and rows given as text, so a case can break one spot of a file. Many tests
 * save and load again, because a loss on the way out shows up only in the second load. The later
 * tests turn to the file system: failed writes, two savers at once, links, file modes and paths
 * that are not regular files. Files are written to a TempDir that belongs to the test.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <bit>
#include <filesystem>
#include <pugixml.hpp>
#include <random>
#include <thread>

#include "platform/dataset/datapacket_writer.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/number_text.h"
#include "storage/data_file.h"
#include "storage/parameter_file.h"
#include "support/test_files.h"

using namespace morvane;
using namespace morvane::dataset;
using morvane::storage::FieldName;

namespace {

// Both builders end with these 23 bytes, and the landmark test requires a saved file to end with
// exactly them, so a line break after the packet would fail there.
const std::string kClosing = "</ROWDATA></DATAPACKET>";

// A data file built the way the program's importers build one: the template's
// header, then rows with all 23 attributes.
std::string ProgramWrittenFile(const std::vector<storage::RowValues>& rows) {
    std::string bytes = test::ReadBytes(test::DataDir() + "/Morvane_xml.ref");
    // Cuts the template where its rows begin, which drops its own closing tags; kClosing puts them
    // back after the new rows. The offset must lie inside the template, since resize would
    // otherwise pad the header with zero bytes.
    bytes.resize(storage::kTemplateRowsOffset);
    for (const auto& r : rows) storage::AppendRow(bytes, r);
    return bytes + kClosing;
}

// A packet with our own header text, for engine-form rows.
std::string Packet(const std::string& fields, const std::string& rows) {
    // The XML declaration takes 38 bytes and two blanks follow, so substr(40) of a packet starts
    // at "<DATAPACKET". Cases below cut there to put another declaration in front, and they need a
    // new offset if this text changes.
    return "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" +
           fields + "</FIELDS><PARAMS/></METADATA><ROWDATA>" + rows + kClosing;
}
// Two text fields of width 10. The concurrency test takes the first declaration alone by cutting
// at the second "<FIELD", so the declarations must stay in this order with no text before them.
const std::string kTwoText =
    "<FIELD attrname=\"F01\" fieldtype=\"string\" WIDTH=\"10\"/><FIELD attrname=\"F02\" fieldtype=\"string\" "
    "WIDTH=\"10\"/>";

// Copies the values out as text, one inner vector for each record in field order. A null shows as
// an empty string here, so tests that care about null ask IsNull as well.
std::vector<std::vector<std::string>> AllValues(const Dataset& ds) {
    std::vector<std::vector<std::string>> out;
    for (int r = 0; r < ds.RecordCount(); ++r) {
        out.emplace_back();
        for (int f = 0; f < ds.FieldCount(); ++f) out.back().emplace_back(ds.DisplayText(r, f));
    }
    return out;
}

// Keys count from 0 while field names count from 1: key 0 is F01, 21 is F22 and 22 is F23. Fields
// not listed stay empty.
storage::RowValues Row(std::initializer_list<std::pair<int, std::string>> values) {
    storage::RowValues r;
    for (auto& [field, v] : values) r[static_cast<std::size_t>(field)] = v;
    return r;
}

}  // namespace

// Follows rows from the storage writer through load, save and load. The values hold what escaping
// could lose: markup characters, a backslash, CR and LF together and alone, bytes above 127, and
// leading, doubled and trailing blanks.
TEST(Datapacket, ProgramWrittenRowsSurviveLoadSaveLoad) {
    std::vector<storage::RowValues> rows = {
        Row({{0, "Dupont"},
             {1, "\xC9mile"},
             {2, "a\"b<c>&d'e\\f"},
             {21, "line one\r\nline two\nthree\rfour"},
             {22, "|C:\\pic\\a.jpg|||||||||"}}),
        Row({}),  // all 23 attributes empty
        Row({{0, "\x80 \xA1\xFF"}, {5, "  double  blanks "}}),
    };
    test::TempDir dir;
    std::string first = dir.File("first.xml"), second = dir.File("second.xml");
    test::WriteBytes(first, ProgramWrittenFile(rows));

    Dataset ds;
    ds.LoadFromFile(first);
    ASSERT_EQ(ds.FieldCount(), 23);
    ASSERT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.Field(22).width, 9000);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int f = 0; f < 23; ++f)
            EXPECT_EQ(ds.DisplayText(static_cast<int>(r), f), rows[r][static_cast<std::size_t>(f)])
                << "row " << r << " field " << f;
    // The second row was written with 23 empty attributes, and an empty attribute must load as
    // null rather than as a stored empty text.
    EXPECT_TRUE(ds.Record(1).IsNull(0));

    ds.SaveToFile(second);
    Dataset again;
    again.LoadFromFile(second);
    EXPECT_EQ(AllValues(again), AllValues(ds));
    // The engine's own form is a fixed point.
    std::string saved = test::ReadBytes(second);
    // Saves what was just loaded over the same file. Equal bytes mean that load and save add
    // nothing of their own, so repeated saves cannot make a file drift.
    again.SaveToFile(second);
    EXPECT_EQ(test::ReadBytes(second), saved);
}

// Pins the byte positions and the order of elements in a saved file, first by searching the raw
// bytes and then through pugixml, so the result does not rest on this loader's own reading.
TEST(Datapacket, SavedFileKeepsTheLandmarks) {
    test::TempDir dir;
    Dataset ds;
    ds.LoadFromBytes(ProgramWrittenFile({Row({{0, "x\r\ny\xE9"}, {1, "2"}})}));
    ds.SaveToFile(dir.File("out.XML"));
    std::string bytes = test::ReadBytes(dir.File("out.XML"));

    EXPECT_EQ(bytes.substr(0, 14), "<?xml version=");
    std::size_t rowdata = bytes.find("<ROWDATA>");
    EXPECT_GE(rowdata, 600u);
    // A failed find returns npos, which passes the lower bound but not this one, so the pair also
    // proves that the tag is there.
    EXPECT_LE(rowdata, 9990u);
    // "</FIELDS>" is 9 bytes long, so a start below 9991 puts the whole tag within the first 10000
    // bytes.
    EXPECT_LT(bytes.find("</FIELDS>"), 10000u - 9);
    ASSERT_GE(bytes.size(), kClosing.size());
    EXPECT_EQ(bytes.substr(bytes.size() - kClosing.size()), kClosing);
    // Line breaks and bytes above 127 may appear only as references, even between elements: a raw
    // CR, LF or tab anywhere in the file fails here.
    for (unsigned char c : bytes) EXPECT_TRUE(c >= 0x20 && c < 0x80) << int(c);
    // The "/>" straight after F02 shows that the 21 null fields behind it wrote nothing. CR and LF
    // come out as decimal references padded to three digits.
    EXPECT_NE(bytes.find("F01=\"x&#013;&#010;y&#233;\" F02=\"2\"/>"), std::string::npos);
    // The search cannot hit the declaration attrname="F03", where the name is followed by a quote
    // and not by an equals sign.
    EXPECT_EQ(bytes.find("F03="), std::string::npos) << "null values are left out";

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(bytes.c_str()));
    pugi::xml_node packet = doc.document_element();
    EXPECT_STREQ(packet.name(), "DATAPACKET");
    EXPECT_STREQ(packet.attribute("Version").value(), "2.0");
    EXPECT_STREQ(packet.first_child().name(), "METADATA");
    EXPECT_STREQ(packet.first_child().next_sibling().name(), "ROWDATA");
    pugi::xml_node fields = packet.first_child().first_child();
    EXPECT_STREQ(fields.name(), "FIELDS");
    int n = 0;
    for (pugi::xml_node f : fields.children("FIELD")) {
        EXPECT_FALSE(std::string(f.attribute("attrname").value()).empty());
        // n counts from 0, so 22 is F23, the one field the template declares with 9000. Widths
        // must come through the load and the save unchanged.
        EXPECT_STREQ(f.attribute("WIDTH").value(), n == 22 ? "9000" : "4000");
        ++n;
    }
    EXPECT_EQ(n, 23);

    // Few fields: <ROWDATA> is still pushed past byte 600, without a node in between.
    Dataset small;
    // One short declaration leaves the header far below 600 bytes, so the writer has to fill the
    // gap itself.
    small.CreateDataset({{"A", FieldKind::Text, 5}});
    small.SaveToFile(dir.File("small.xml"));
    std::string s = test::ReadBytes(dir.File("small.xml"));
    EXPECT_GE(s.find("<ROWDATA>"), 600u);
    pugi::xml_document smallDoc;
    ASSERT_TRUE(smallDoc.load_string(s.c_str()));
    // pugixml drops text made only of white space by default, so blanks used as filling do not
    // count as a node. An element or other text in the gap would be found here in place of
    // ROWDATA.
    EXPECT_STREQ(smallDoc.document_element().first_child().next_sibling().name(), "ROWDATA");
}

// F03 is a number field, empty in the first row and absent from the second, so the rule is checked
// for numbers as well as text. F02 has a value in both rows and shows that IsNull does not simply
// answer true.
TEST(Datapacket, EmptyAndMissingAttributesAreBothNull) {
    Dataset ds;
    ds.LoadFromBytes(Packet(kTwoText + "<FIELD attrname=\"F03\" fieldtype=\"r8\"/>",
                            "<ROW F01=\"\" F02=\"x\" F03=\"\"/><ROW F02=\"y\"/>"));
    ASSERT_EQ(ds.RecordCount(), 2);
    for (int r = 0; r < 2; ++r) {
        EXPECT_TRUE(ds.Record(r).IsNull(0));
        EXPECT_TRUE(ds.Record(r).IsNull(2));
        EXPECT_FALSE(ds.Record(r).IsNull(1));
    }
}

// Each text field takes its length from lengths[(r + f) % 7], and odd rows write their attributes
// backwards. Rows r and r + 7 share their lengths but differ in parity, so 14 rows give each text
// field every length once in each order. Row 1, for example, has lengths 1, 255, 256 and 65535 in
// F01, F03, F04 and F06, and the numbers 20 and 50 in F02 and F05.
TEST(Datapacket, ValuesOfEveryLengthKeepTheirPlaceAndNumbers) {
    // Records hold short lengths in one byte and long ones apart: lengths on
    // both sides of that line, long values before and after the numbers, and
    // attributes out of field order (the loader puts the bytes back in order).
    const std::size_t lengths[] = {0, 1, 254, 255, 256, 4000, 65535};
    const int kinds[] = {0, 1, 0, 0, 1, 0};  // 1: a number field
    std::string fields;
    for (int f = 0; f < 6; ++f)
        fields += "<FIELD attrname=\"" + FieldName(f) + "\" fieldtype=\"" + (kinds[f] ? "r8" : "string") +
                  "\" WIDTH=\"9000\"/>";
    std::vector<std::vector<std::string>> expected;
    std::string rows;
    for (std::size_t r = 0; r < 14; ++r) {
        std::vector<std::string> values(6);
        std::string row = "<ROW";
        for (int step = 0; step < 6; ++step) {
            const int f = r % 2 ? 5 - step : step;
            std::string& v = values[static_cast<std::size_t>(f)];
            const std::size_t at = r + static_cast<std::size_t>(f);
            if (kinds[f]) {
                // Every third place leaves the number empty, so nulls fall between values. The
                // others are plain integers such as "20", whose display text equals what was
                // written, which lets the length and byte checks treat them like text.
                v = at % 3 ? std::to_string(at * 10) : "";
            } else {
                // A capital first, so that a value read from the wrong place shows.
                v = std::string(lengths[at % 7], static_cast<char>('a' + f));
                if (!v.empty()) v.front() = static_cast<char>('A' + f);
            }
            row += " " + FieldName(f) + "=\"" + v + "\"";
        }
        rows += row + "/>";
        expected.push_back(values);
    }
    // Run on the loaded, the typed and the reread records alike. ASSERT_EQ leaves only this lambda
    // when it fails, so the next stage still runs, and it keeps the loop below from indexing
    // expected with a record count that does not match.
    auto check = [&](const Dataset& ds, const char* how) {
        ASSERT_EQ(AllValues(ds), expected) << how;
        for (int r = 0; r < ds.RecordCount(); ++r) {
            const StoredRecord rec = ds.Record(r);
            std::string joined;
            for (int f = 0; f < 6; ++f) {
                const std::string& v = expected[static_cast<std::size_t>(r)][static_cast<std::size_t>(f)];
                joined += v;
                EXPECT_EQ(rec.Length(f), v.size()) << how << " " << r << " " << f;
                EXPECT_EQ(rec.IsNull(f), v.empty()) << how << " " << r << " " << f;
                if (kinds[f] && !v.empty()) {
                    EXPECT_EQ(rec.Number(f), std::stod(v)) << how << " " << r;
                }
            }
            // A record's bytes are its values joined in field order, without separators and
            // whatever the order of the attributes. A null adds nothing.
            EXPECT_EQ(rec.Bytes(), joined) << how << " " << r;
        }
    };
    Dataset ds;
    ds.LoadFromBytes(Packet(fields, rows));
    check(ds, "loaded");

    // The same records typed in, and saved and read back.
    Dataset typed;
    // Takes the declarations from the loaded set, so typing goes through the same fields. Texts of
    // 65535 bytes lie well past the WIDTH of 9000 declared above and must still be kept whole.
    typed.CreateDataset(ds.Fields());
    for (const auto& values : expected) {
        typed.Append();
        for (int f = 0; f < 6; ++f) typed.SetFieldText(f, values[static_cast<std::size_t>(f)]);
        typed.Post();
    }
    check(typed, "typed");
    test::TempDir dir;
    typed.SaveToFile(dir.File("L.xml"));
    Dataset reread;
    reread.LoadFromFile(dir.File("L.xml"));
    check(reread, "saved");
}

// Covers decimal and hexadecimal references, with and without leading zeros, and the five entities
// XML defines. Raw line breaks in a value must stay as they are, although a standard XML parser
// turns them into blanks.
TEST(Datapacket, ReferencesAndEntitiesDecodeToSingleBytes) {
    struct Case {
        const char* raw;
        std::string decoded;
    } cases[] = {
        {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
        {"&#233;&#128;&#013;&#010;&#9;", "\xE9\x80\r\n\t"},
        {"&#xE9;&#092;&#255;&#1;", "\xE9\\\xFF\x01"},
        {"raw\r\nkept\rtoo\n", "raw\r\nkept\rtoo\n"},
        {"a>b", "a>b"},
    };
    for (const auto& c : cases) {
        Dataset ds;
        ds.LoadFromBytes(Packet("<FIELD attrname=\"F01\" fieldtype=\"string\" WIDTH=\"40\"/>",
                                std::string("<ROW F01=\"") + c.raw + "\"/>"));
        EXPECT_EQ(ds.DisplayText(0, 0), c.decoded) << c.raw;
    }
    // Single quotes delimit values as well.
    Dataset ds;
    // F02 comes first in the row, yet field 0 must still be F01: values are placed by attribute
    // name, not by position. The double quotes inside a value delimited by single quotes are plain
    // text.
    ds.LoadFromBytes(Packet(kTwoText, "<ROW F02='say \"hi\"' F01='1'/>"));
    EXPECT_EQ(ds.DisplayText(0, 0), "1");
    EXPECT_EQ(ds.DisplayText(0, 1), "say \"hi\"");
}

TEST(Datapacket, BlanksQuotesAndTheDeclaredWidth) {
    Dataset ds;
    // White space is put wherever a tag allows it: a line break after the element name, blanks
    // around the equals sign, a tab between attributes, and blanks before "/>", ">" and the end of
    // the end tag.
    ds.LoadFromBytes(Packet(kTwoText, "<ROW\n F01 = \"1\"\tF02='2' /><ROW  F02=\"y\"  F01=\"x\"  ></ROW >"));
    EXPECT_EQ(AllValues(ds), (std::vector<std::vector<std::string>>{{"1", "2"}, {"x", "y"}}));
    // The declared width never refuses a file: the importers write F22 up to
    // 9000 bytes under the template's WIDTH 4000. What a field cannot hold
    // loads cut, told with the record and the field; nothing else is lost.
    const std::string f22 = "<FIELD attrname=\"F22\" fieldtype=\"string\" WIDTH=\"4000\"/>";
    const std::string f23 = "<FIELD attrname=\"F23\" fieldtype=\"string\" WIDTH=\"9000\"/>";
    const std::string notes(9000, 'n');
    ds.LoadFromBytes(Packet(f22, "<ROW F22=\"short\"/><ROW F22=\"" + notes + "\"/>"));
    EXPECT_EQ(ds.DisplayText(1, 0), notes);
    EXPECT_TRUE(ds.LastLoadReport().Empty());
    std::string escaped;
    // The limit counts decoded bytes. These 65535 references take 393210 bytes in the file but
    // fill a field exactly, so nothing may be cut or reported.
    for (int i = 0; i < 65535; ++i) escaped += "&#233;";
    ds.LoadFromBytes(Packet(f22, "<ROW F22=\"" + escaped + "\"/>"));
    EXPECT_EQ(ds.DisplayText(0, 0).size(), 65535u);
    EXPECT_TRUE(ds.LastLoadReport().Empty());

    // The value decodes to 65535 + 1 + 1 + 70000 bytes, so 70002 are dropped. F23 in the same row
    // and the row after it show that the loader finds the real end of the value and goes on from
    // there.
    ds.LoadFromBytes(Packet(f22 + f23, "<ROW/><ROW F22=\"" + escaped + "x&amp;" + std::string(70000, 'y') +
                                           "\" F23=\"after\"/><ROW F22=\"z\"/>"));
    ASSERT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.DisplayText(1, 0), std::string(65535, '\xE9'));
    EXPECT_EQ(ds.DisplayText(1, 1), "after");
    EXPECT_EQ(ds.DisplayText(2, 0), "z");
    const auto& cut = ds.LastLoadReport().cutValues;
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].field, "F22");
    // Records are counted from 1 in the report, so the second row is 2, while DisplayText counts
    // it as 1.
    EXPECT_EQ(cut[0].record, 2);
    // What lies past the cut is still read as a value: markup there is refused.
    EXPECT_THROW(ds.LoadFromBytes(Packet(f22, "<ROW F22=\"" + escaped + "x<y\"/>")), DatasetError);
}

// Byte 0 is left out because the loader refuses a reference to it. The other 255 values must come
// back in order after escaping and loading.
TEST(Datapacket, WriterEscapesEveryByteLosslessly) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    std::string escaped;
    AppendEscaped(escaped, all);
    // The bound is 0x7F and not 0x80, so the DEL byte must be escaped too; the sample below shows
    // it as "&#127;".
    for (unsigned char c : escaped) ASSERT_TRUE(c >= 0x20 && c < 0x7F && c != '<' && c != '"') << int(c);
    std::string sample;
    AppendEscaped(sample, "a\r\n\x80\xE9\\&'\"<>\x7F");
    EXPECT_EQ(sample, "a&#013;&#010;&#128;&#233;\\&amp;&apos;&quot;&lt;&gt;&#127;");

    Dataset ds;
    ds.LoadFromBytes(Packet("<FIELD attrname=\"F01\" fieldtype=\"string\" WIDTH=\"255\"/>",
                            "<ROW F01=\"" + escaped + "\"/>"));
    EXPECT_EQ(ds.DisplayText(0, 0), all);
}

// Number fields show one normal form of the value, not the text of the file: "-0.50" gives "-0.5",
// "1e3" gives "1000", "+2" gives "2" and "0.000001" gives "1E-6". Text fields keep their blanks.
TEST(Datapacket, NumberFieldsAndOtherDeclarations) {
    // The shape of files the engine writes: memo as bin.hex text, integer types,
    // optional attributes beside attrname, blanks kept.
    Dataset ds;
    ds.LoadFromBytes(
        "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"F01\" fieldtype=\"string\" WIDTH=\"30\"/><FIELD attrname=\"F02\" "
        "fieldtype=\"i4\"/>"
        "<FIELD attrname=\"F03\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
        "<FIELD fieldname=\"Length (cm)\" attrname=\"F04\" fieldtype=\"r8\" required=\"true\"/>"
        "</FIELDS><PARAMS LCID=\"1033\" DEFAULT_ORDER=\"1\"><!-- c --></PARAMS></METADATA><ROWDATA>"
        "<ROW F01=\"    NYSE\" F02=\"2777815\" F03=\"one&#013;&#010;two\" "
        "F04=\"19.6850393700787\"/>"
        "<ROW F04=\"1e3\" F01=\"J.W.  Luscher Mfg.\" F02=\"-0.50\"/>\n"
        "<ROW F02=\"+2\" F04=\"0.000001\"></ROW>"
        "<ROW F02=\" 12,5 \" F04=\"  \"/>"  // a text field retyped as number keeps typed values
        "</ROWDATA></DATAPACKET>\n");
    ASSERT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(ds.Field(1).kind, FieldKind::Number);
    EXPECT_EQ(ds.Field(2).kind, FieldKind::Text);
    // A lookup by name ignores case, although a file that declares its field as "f01" is refused
    // in the test of unreadable files.
    EXPECT_EQ(ds.FieldIndex("f04"), 3);
    EXPECT_EQ(ds.DisplayText(0, 0), "    NYSE");
    EXPECT_EQ(ds.DisplayText(0, 1), "2777815");
    EXPECT_EQ(ds.DisplayText(0, 2), "one\r\ntwo");
    EXPECT_EQ(ds.DisplayText(0, 3), "19.6850393700787");
    EXPECT_DOUBLE_EQ(ds.Record(0).Number(3), 19.6850393700787);
    EXPECT_EQ(ds.DisplayText(1, 0), "J.W.  Luscher Mfg.");
    EXPECT_EQ(ds.DisplayText(1, 1), "-0.5");
    EXPECT_EQ(ds.DisplayText(1, 3), "1000");
    EXPECT_EQ(ds.DisplayText(2, 1), "2");
    EXPECT_EQ(ds.DisplayText(2, 3), "1E-6");
    EXPECT_TRUE(ds.Record(2).IsNull(0));
    EXPECT_EQ(ds.DisplayText(3, 1), "12.5");
    EXPECT_DOUBLE_EQ(ds.Record(3).Number(1), 12.5);
    EXPECT_TRUE(ds.Record(3).IsNull(3));
    // A number field holding only blanks, like F04 in the last row, counts as empty and not as a
    // value that failed to convert.
    EXPECT_TRUE(ds.LastLoadReport().notNumbers.empty());
}

// A value that is not a number costs that value only, and the record still loads. A single comma
// is taken as the decimal sign, so "12,5" is 12.5, but "1,5,0" is not a number.
TEST(Datapacket, ValuesOfANumberFieldThatAreNotNumbersLoadEmptyAndAreCounted) {
    const std::string fields = kTwoText + "<FIELD attrname=\"F05\" fieldtype=\"r8\"/>" +
                               "<FIELD attrname=\"F06\" fieldtype=\"r8\"/>";
    Dataset ds;
    ds.LoadFromBytes(
        Packet(fields,
               "<ROW F01=\"a\" F05=\"abc\" F06=\"1,5,0\"/><ROW F01=\"b\" F05=\"12,5\" F06=\"inf\"/>"
               "<ROW F01=\"c\" F05=\" 7 \" F06=\"1e999\"/><ROW F01=\"d\" F05=\"x\"/>"));
    ASSERT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(AllValues(ds),
              (std::vector<std::vector<std::string>>{
                  {"a", "", "", ""}, {"b", "", "12.5", ""}, {"c", "", "7", ""}, {"d", "", "", ""}}));
    const LoadReport& report = ds.LastLoadReport();
    // There is one entry for each field with failures, not one for each value. F05 fails on "abc"
    // and "x"; F06 fails on "1,5,0", "inf" and "1e999", which is beyond the largest double. The
    // missing F06 of the last row is not counted.
    ASSERT_EQ(report.notNumbers.size(), 2u);
    EXPECT_EQ(report.notNumbers[0].field, "F05");
    EXPECT_EQ(report.notNumbers[0].count, 2);
    EXPECT_EQ(report.notNumbers[1].field, "F06");
    EXPECT_EQ(report.notNumbers[1].count, 3);
    // Saving stores them empty; the next load has nothing to report.
    std::string saved;
    // SaveTo hands the file over to the callback, and appending keeps the result right however
    // many pieces it comes in.
    ds.SaveTo([&](std::string_view bytes) { saved += bytes; });
    Dataset again;
    again.LoadFromBytes(saved);
    EXPECT_EQ(AllValues(again), AllValues(ds));
    EXPECT_TRUE(again.LastLoadReport().notNumbers.empty());
}

// The values sit at the edges of the double format: the largest, the smallest normal and subnormal
// ones, neighbours beyond 2^53, and sizes where the text may change between plain and exponent
// form.
TEST(Datapacket, EveryNumberReadsBackToTheSameBits) {
    const double values[] = {
        1.7976931348623157e308,
        -1.7976931348623157e308,
        0.30000000000000004,
        123456789012345678.0,
        9007199254740993.0,  // 2^53 + 1 is not a double: its neighbour is
        9007199254740992.0,
        18014398509481990.0,
        4.9406564584124654e-324,
        2.2250738585072009e-308,
        2.2250738585072014e-308,
        -0.0,
        1.0 / 3,
        2.0 / 3,
        0.1,
        1e15,
        999999999999999.9,
        1e-5,
        9.999999999999999e-6,
        123456.78901234567,
        -5e-324,
    };
    std::string rows;
    // As another program would write them: every digit, C's exponent form.
    for (double v : values) {
        char text[40];
        // Seventeen significant digits are enough to identify any double, so a difference found
        // later comes from the loader or the writer and not from this text.
        std::snprintf(text, sizeof text, "%.17g", v);
        rows += "<ROW F03=\"" + std::string(text) + "\"/>";
    }
    Dataset ds;
    ds.LoadFromBytes(Packet("<FIELD attrname=\"F03\" fieldtype=\"r8\"/>", rows));
    test::TempDir dir;
    ds.SaveToFile(dir.File("T.xml"));
    Dataset back;
    back.LoadFromFile(dir.File("T.xml"));
    ASSERT_EQ(back.RecordCount(), static_cast<int>(std::size(values)));
    for (int r = 0; r < back.RecordCount(); ++r) {
        // The comparison with 0 is true for -0.0 as well, so the expected value becomes +0.0.
        // Without this step the bit comparison would fail on the sign bit.
        const double v = values[r] == 0 ? 0.0 : values[r];  // -0 is stored as 0
        // Comparing bits allows no tolerance at all and tells 0 from -0, which a comparison of
        // doubles would not.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back.Record(r).Number(0)), std::bit_cast<std::uint64_t>(v))
            << back.DisplayText(r, 0);
        EXPECT_EQ(back.DisplayText(r, 0), ds.DisplayText(r, 0));
    }
    // As the issue found them: the largest double no longer saves as a number above it.
    EXPECT_EQ(back.DisplayText(0, 0), "1.7976931348623157E308");
    // Doubles of this size lie 16 apart, so 123456789012345678 is held as 123456789012345680, and
    // 17 digits are enough to write it.
    EXPECT_EQ(back.DisplayText(3, 0), "1.2345678901234568E17");
}

TEST(Datapacket, AbsurdCountsAreRefusedEarly) {
    std::string attributes;
    for (int i = 0; i < 100000; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
    std::string declarations;
    // Only 23 names exist, so the declaration at i = 23 is F01 again. The load can stop at the
    // 24th of the 200000 declarations.
    for (int i = 0; i < 200000; ++i)
        declarations +=
            "<FIELD attrname=\"" + std::string(FieldName(i % 23)) + "\" fieldtype=\"string\" WIDTH=\"9\"/>";
    const std::string head = "<?xml version=\"1.0\"?><DATAPACKET><METADATA><FIELDS>";
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"100,000 attributes on PARAMS",
         head + kTwoText + "</FIELDS><PARAMS" + attributes + "/></METADATA><ROWDATA/></DATAPACKET>",
         "too many attributes"},
        {"200,000 field declarations", head + declarations + "</FIELDS></METADATA><ROWDATA/></DATAPACKET>",
         "declared twice"},
    };
    for (const Case& c : cases) {
        Dataset ds;
        try {
            ds.LoadFromBytes(c.bytes);
            ADD_FAILURE() << c.what;
        } catch (const DatasetError& e) {
            // The reason must name the rule that stopped the load. Any other DatasetError would
            // mean that the input got past the check meant for it.
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

// Dataset is stricter here than DatapacketRows, which takes files of other writers: an unknown
// attribute such as RowState, a reference above 255 and raw bytes above 127 are all refused.
TEST(Datapacket, UnreadableFilesGiveTheLoadError) {
    const std::string r8 = "<FIELD attrname=\"F03\" fieldtype=\"r8\"/>";
    const std::string deep(2000, '<');
    std::string nested;
    for (int i = 0; i < 500; ++i) nested += "<P>";
    // The control byte case joins two strings because a hexadecimal escape takes every hex digit
    // after it: written in one literal, "\x01" followed by "b" would become a single escape.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"not XML", "hello"},
        {"no declarations", Packet("", "")},
        {"no METADATA", "<DATAPACKET Version=\"2.0\"><ROWDATA></ROWDATA></DATAPACKET>"},
        {"no ROWDATA", "<DATAPACKET><METADATA><FIELDS>" + kTwoText + "</FIELDS></METADATA></DATAPACKET>"},
        {"other document element", "<PACKET><METADATA/></PACKET>"},
        {"unknown field type", Packet("<FIELD attrname=\"D\" fieldtype=\"date\"/>", "")},
        {"binary blob", Packet("<FIELD attrname=\"G\" fieldtype=\"bin.hex\" SUBTYPE=\"Graphics\"/>", "")},
        {"text without width", Packet("<FIELD attrname=\"F01\" fieldtype=\"string\"/>", "")},
        {"field declared twice", Packet(kTwoText + kTwoText, "")},
        {"raw byte above 127", Packet(kTwoText, "<ROW F01=\"\xE9t\xE9\"/>")},
        {"reference above 255", Packet(kTwoText, "<ROW F01=\"&#256;\"/>")},
        {"reference to byte 0", Packet(kTwoText, "<ROW F01=\"&#0;\"/>")},
        {"bad hex reference", Packet(kTwoText, "<ROW F01=\"&#xZZ;\"/>")},
        {"unknown entity", Packet(kTwoText, "<ROW F01=\"&eacute;\"/>")},
        {"bare ampersand", Packet(kTwoText, "<ROW F01=\"a & b\"/>")},
        {"less-than in value", Packet(kTwoText, "<ROW F01=\"a<b\"/>")},
        {"raw control byte", Packet(kTwoText, std::string("<ROW F01=\"a\x01") + "b\"/>")},
        {"unknown attribute", Packet(kTwoText, "<ROW F01=\"1\" RowState=\"4\"/>")},
        {"attribute twice", Packet(kTwoText, "<ROW F01=\"1\" F01=\"2\"/>")},
        {"no blank between attributes", Packet(kTwoText, "<ROW F01=\"1\"F02=\"2\"/>")},
        {"unterminated value", Packet(kTwoText, "<ROW F01=\"1/>")},
        {"other element in ROWDATA", Packet(kTwoText, "<RECORD F01=\"1\"/>")},
        {"text in ROWDATA", Packet(kTwoText, "oops")},
        {"mismatched end tag",
         "<DATAPACKET><METADATA><FIELDS>" + kTwoText + "</FIELD></METADATA></DATAPACKET>"},
        {"content after the packet", Packet(kTwoText, "") + "<MORE/>"},
        {"a comment after the packet", Packet(kTwoText, "") + "\n<!-- x -->"},
        {"a byte after the packet", Packet(kTwoText, "") + " x"},
        {"a second packet", Packet(kTwoText, "") + Packet(kTwoText, "")},
        {"no XML declaration", Packet(kTwoText, "").substr(Packet(kTwoText, "").find("<DATAPACKET"))},
        {"a blank line before the declaration", "\n" + Packet(kTwoText, "")},
        {"a byte-order mark", "\xEF\xBB\xBF" + Packet(kTwoText, "")},
        {"declaration not closed", "<?xml version=\"1.0\" <DATAPACKET/>"},
        {"declaration with junk", "<?xml version=\"1.0\" junk?>" + Packet(kTwoText, "").substr(40)},
        {"declaration of another XML version", "<?xml version=\"2.0\"?><DATAPACKET/>"},
        {"declaration without quotes", "<?xml version=1.0?><DATAPACKET/>"},
        {"standalone neither yes nor no", "<?xml version=\"1.0\" standalone=\"maybe\"?><DATAPACKET/>"},
        {"a second declaration",
         "<?xml version=\"1.0\"?><?xml version=\"1.0\"?>" + Packet(kTwoText, "").substr(40)},
        {"field name that is not ours",
         Packet("<FIELD attrname=\"Name\" fieldtype=\"string\" WIDTH=\"9\"/>", "")},
        {"field F24", Packet("<FIELD attrname=\"F24\" fieldtype=\"string\" WIDTH=\"9\"/>", "")},
        {"field F00", Packet("<FIELD attrname=\"F00\" fieldtype=\"string\" WIDTH=\"9\"/>", "")},
        {"field f01", Packet("<FIELD attrname=\"f01\" fieldtype=\"string\" WIDTH=\"9\"/>", "")},
        {"field name escaped", Packet("<FIELD attrname=\"F&amp;1\" fieldtype=\"string\" WIDTH=\"9\"/>", "")},
        {"field name with a byte above 127",
         Packet("<FIELD attrname=\"F&#233;1\" fieldtype=\"string\" WIDTH=\"9\"/>", "")},
        {"nested far too deep", "<DATAPACKET><METADATA><FIELDS>" + kTwoText + "</FIELDS>" + nested},
        {"doctype", "<!DOCTYPE x [<!ENTITY e \"v\">]><DATAPACKET/>"},
        {"unterminated comment", "<!-- " + Packet(kTwoText, "")},
        {"many open brackets", deep},
    };
    for (const auto& c : cases) {
        Dataset ds;
        EXPECT_THROW(ds.LoadFromBytes(c.bytes), DatasetError) << c.what;
        // The set is new for each case, so staying inactive shows that a refused file leaves no
        // half-loaded fields or records behind.
        EXPECT_FALSE(ds.Active()) << c.what;
    }
}

TEST(Datapacket, EveryTruncationAndRandomDamageIsRefusedOrRead) {
    std::vector<storage::RowValues> rows;
    for (int i = 0; i < 8; ++i)
        rows.push_back(Row({{0, "Nom " + std::to_string(i)}, {1, "\xE9t\xE9\r\n\""}, {22, "|a.jpg|b"}}));
    const std::string valid = ProgramWrittenFile(rows);
    // Every proper prefix of a valid file is incomplete.
    for (std::size_t n = 0; n < valid.size(); ++n) {
        Dataset ds;
        ASSERT_THROW(ds.LoadFromBytes(std::string_view(valid).substr(0, n)), DatasetError) << n;
    }
    // A fixed seed gives the same damage on every run, so a failure can be repeated.
    std::mt19937 rng(12345);
    // Split in two because the digits would otherwise be read as part of the escape "\xE9". The
    // array ends with a zero byte, which the "sizeof alphabet - 1" below keeps out of the choice.
    const char alphabet[] =
        "<>/=\"'&#;ROW F01 \r\n\x80\xE9"
        "0123456789x";
    for (int i = 0; i < 3000; ++i) {
        std::string damaged = valid;
        int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            std::size_t at = rng() % damaged.size();
            switch (rng() % 3) {
                case 0:
                    damaged[at] = alphabet[rng() % (sizeof alphabet - 1)];
                    break;
                case 1:
                    // Removes one to eight bytes. Near the end erase takes what is left, so the
                    // count needs no check.
                    damaged.erase(at, 1 + rng() % 8);
                    break;
                default:
                    damaged.insert(at, 1, alphabet[rng() % (sizeof alphabet - 1)]);
                    break;
            }
            // The next edit takes a remainder by damaged.size(), which must not be zero.
            if (damaged.empty()) damaged = "<";
        }
        Dataset ds;
        // Damage may leave a readable file, so both outcomes pass. A refusal must be a
        // DatasetError, though; any other exception leaves the loop and fails the test.
        try {
            ds.LoadFromBytes(damaged);
            // What loads must be whole records of declared fields.
            for (int r = 0; r < ds.RecordCount(); ++r)
                for (int f = 0; f < ds.FieldCount(); ++f)
                    ASSERT_LE(ds.DisplayText(r, f).size(), static_cast<std::size_t>(ds.Field(f).width));
        } catch (const DatasetError&) {
        }
    }
}

// One load fails on a row behind a valid header, the other on a path that cannot be opened.
// Neither may touch the records already held, so a new file has to be read in full before it takes
// the place of the old one.
TEST(Datapacket, FailedLoadKeepsTheOpenDatabase) {
    Dataset ds;
    ds.LoadFromBytes(Packet(kTwoText, "<ROW F01=\"kept\"/>"));
    EXPECT_THROW(ds.LoadFromBytes(Packet(kTwoText, "<ROW F01=\"&bad;\"/>")), DatasetError);
    EXPECT_THROW(ds.LoadFromFile("/nonexistent/folder/file.xml"), DatasetError);
    ASSERT_TRUE(ds.Active());
    EXPECT_EQ(ds.FieldText(0), "kept");
}

TEST(Datapacket, SaveReplacesTheTargetAtomically) {
    test::TempDir dir;
    const std::string target = dir.File("base.xml");
    test::WriteBytes(target, "old contents");
    Dataset ds;
    ds.LoadFromBytes(Packet(kTwoText, "<ROW F01=\"new\"/>"));
    ds.SaveToFile(target);
    Dataset back;
    back.LoadFromFile(target);
    EXPECT_EQ(back.FieldText(0), "new");
    // Counts the entries of the folder: the target must be the only one, so a temporary file left
    // by the save would make it 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no temporary left";

    // A write that fails part-way (file size limit) leaves the previous file whole.
    std::string many;
    // The rows alone come to 66890 bytes, far above the limit of 4096 set below, so the write is
    // sure to run into it.
    for (int i = 0; i < 2000; ++i) many += "<ROW F01=\"" + std::to_string(i) + "\" F02=\"0123456789\"/>";
    Dataset big;
    big.LoadFromBytes(Packet(kTwoText, many));
    std::string before = test::ReadBytes(target);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, it lets the
    // write fail with an error that the save can report. It has to be ignored before the limit
    // goes down.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. An ordinary process may not raise a lowered hard limit
    // again, and the limit holds for the whole process, so it must be put back before anything
    // else writes.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_THROW(big.SaveToFile(target), DatasetError);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(test::ReadBytes(target), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

    // A target that cannot be replaced, and a folder that does not exist.
    std::filesystem::create_directories(dir.Path() / "busy" / "inside");
    EXPECT_THROW(ds.SaveToFile(dir.File("busy")), DatasetError);
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "busy" / "inside"));
    EXPECT_THROW(ds.SaveToFile(dir.File("missing/base.xml")), DatasetError);
    // The two entries are base.xml and busy. The failed saves may leave no temporary file and may
    // not create the folder "missing".
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

TEST(Datapacket, ConcurrentSavesLeaveOneWholeVersion) {
    test::TempDir dir;
    const std::string target = dir.File("T.xml");
    auto version = [](char letter, int rows) {
        std::string many;
        for (int i = 0; i < rows; ++i) many += "<ROW F01=\"" + std::string(10, letter) + "\"/>";
        auto ds = std::make_unique<Dataset>();
        // The search from position 1 skips the first "<FIELD" and finds the second, so only the
        // declaration of F01 is used.
        ds->LoadFromBytes(Packet(kTwoText.substr(0, kTwoText.find("<FIELD", 1)), many));
        return ds;
    };
    // Large enough that the two writes overlap.
    auto first = version('a', 150000), second = version('b', 200000);
    first->SaveToFile(target);
    const std::string firstBytes = test::ReadBytes(target);
    second->SaveToFile(target);
    const std::string secondBytes = test::ReadBytes(target);
    for (int round = 0; round < 8; ++round) {
        // Each thread saves its own Dataset, so the target path is all that the two share.
        std::thread a([&] { first->SaveToFile(target); });
        std::thread b([&] { second->SaveToFile(target); });
        a.join();
        b.join();
        const std::string result = test::ReadBytes(target);
        // Either saver may finish last. ASSERT_TRUE on the comparison keeps a failure from
        // printing files of several megabytes, as ASSERT_EQ would.
        ASSERT_TRUE(result == firstBytes || result == secondBytes) << "round " << round;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(Datapacket, SaveWritesALinksTargetAndRefusesAReadOnlyFile) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.Path() / "real");
    test::WriteBytes(dir.File("real/T.xml"), "old");
    // The link's target is relative, so it is resolved from the folder that holds the link and not
    // from the working directory.
    std::filesystem::create_symlink("real/T.xml", dir.Path() / "T.xml");
    Dataset ds;
    ds.LoadFromBytes(Packet(kTwoText, "<ROW F01=\"new\"/>"));
    // With FollowingLinks the new contents go to real/T.xml and the link itself stays. Renaming a
    // new file over the link's own path would put a plain file in its place and leave the old data
    // behind it.
    ds.SaveToFile(dir.File("T.xml"), AtomicFileOptions().FollowingLinks());
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path() / "T.xml"));
    Dataset back;
    back.LoadFromFile(dir.File("real/T.xml"));
    EXPECT_EQ(back.FieldText(0), "new");

    const std::string readOnly = dir.File("R.xml");
    test::WriteBytes(readOnly, "protected");
    // Replacing a file by rename needs write access to its folder, not to the file, so the mode
    // alone would not stop a save. The refusal has to come from a check, and its message must say
    // "read-only".
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::group_read |
                                               std::filesystem::perms::others_read);
    try {
        ds.SaveToFile(readOnly);
        ADD_FAILURE() << "a read-only file was replaced";
    } catch (const DatasetError& e) {
        EXPECT_NE(std::string(e.what()).find("read-only"), std::string::npos) << e.what();
    }
    EXPECT_EQ(test::ReadBytes(readOnly), "protected");
}

// Loads the same bytes once from a file and once from memory and expects equal values, so a row or
// reference that falls across a block border must not change what is read.
TEST(Datapacket, AFileReadInBlocksGivesWhatItsBytesGive) {
    // Rows of every length across the blocks the reader goes through, one row
    // longer than half a block, references cut at every place.
    std::mt19937 rng(99);
    std::vector<storage::RowValues> rows;
    for (int i = 0; i < 30000; ++i) {
        storage::RowValues r;
        r[0] = "Nom " + std::to_string(i);
        r[static_cast<std::size_t>(1 + rng() % 21)] =
            std::string(rng() % 300, static_cast<char>('a' + rng() % 26));
        // Set after the random field, so it wins when that field is also 21. These bytes are
        // stored as references six bytes long, which gives block borders many chances to fall
        // inside one.
        r[21] = std::string(rng() % 40, '\xE9');
        rows.push_back(r);
        if (i == 12000) {
            storage::RowValues big;
            // Seven full fields of six-byte references make one row of about 2.7 million bytes.
            for (std::size_t f = 0; f < 7; ++f) big[f] = std::string(65535, '\xE9');
            rows.push_back(big);
        }
    }
    const std::string bytes = ProgramWrittenFile(rows);
    // Guards the test itself: if rows came out shorter, the file might no longer pass through
    // enough blocks to prove anything.
    ASSERT_GT(bytes.size(), std::size_t{12} << 20);
    test::TempDir dir;
    test::WriteBytes(dir.File("T.xml"), bytes);
    Dataset fromFile, fromBytes;
    fromFile.LoadFromFile(dir.File("T.xml"));
    fromBytes.LoadFromBytes(bytes);
    ASSERT_EQ(fromFile.RecordCount(), static_cast<int>(rows.size()));
    EXPECT_TRUE(AllValues(fromFile) == AllValues(fromBytes));

    // A fault far into the file is reported alike, with its record.
    for (std::size_t at : {bytes.size() / 2, bytes.size() - 30}) {
        std::string damaged = bytes;
        damaged.insert(at, "<");
        test::WriteBytes(dir.File("D.xml"), damaged);
        std::string fileReason, bytesReason;
        try {
            fromFile.LoadFromFile(dir.File("D.xml"));
        } catch (const DatasetError& e) {
            fileReason = e.what();
        }
        try {
            fromBytes.LoadFromBytes(damaged);
        } catch (const DatasetError& e) {
            bytesReason = e.what();
        }
        EXPECT_FALSE(fileReason.empty()) << at;
        // Equal messages mean that a record number counted across blocks agrees with the one
        // counted over the whole text.
        EXPECT_EQ(fileReason, bytesReason);
        // rfind with position 0 tests for a prefix: the message must begin with "record ".
        EXPECT_EQ(fileReason.rfind("record ", 0), 0u) << fileReason;
    }
}

TEST(Datapacket, OnlyARegularFileIsRead) {
    test::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("T.xml").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.Path() / "D.xml");
    // Each path fails differently if merely opened and read: the FIFO waits for a writer, the
    // folder opens but gives no bytes, and /dev/zero never ends. The kind of file must therefore
    // be checked before reading, and the message must say so.
    for (const std::string& path : {dir.File("T.xml"), dir.File("D.xml"), std::string("/dev/zero")}) {
        Dataset ds;
        try {
            ds.LoadFromFile(path);  // a FIFO without a writer would block a plain open
            ADD_FAILURE() << path;
        } catch (const DatasetError& e) {
            EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
        }
    }
}
