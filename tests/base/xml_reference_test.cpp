#include "base/xml_reference.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/dataset/datapacket_reader.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/dataset_error.h"
#include "platform/workbook/xml_reader.h"

namespace morvane {
namespace {

std::string Packet(const std::string& value) {
    return "<?xml version=\"1.0\"?><DATAPACKET><METADATA><FIELDS>"
           "<FIELD attrname=\"F01\" fieldtype=\"string\" WIDTH=\"40\"/></FIELDS></METADATA><ROWDATA>"
           "<ROW F01=\"" +
           value + "\"/></ROWDATA></DATAPACKET>";
}

// The record engine's load: the value, or the reason of the refusal.
std::string Loaded(const std::string& raw) {
    dataset::Dataset data;
    try {
        data.LoadFromBytes(Packet(raw));
        return std::string(data.DisplayText(0, 0));
    } catch (const dataset::DatasetError& e) {
        return std::string("refused: ") + e.what();
    }
}

std::optional<std::string> ReadAsRows(const std::string& raw,
                                      dataset::DatapacketRows::References references) {
    const std::string bytes = Packet(raw);
    dataset::DatapacketRows rows = dataset::DatapacketRows::OfBytes(bytes, references);
    try {
        if (!rows.Next()) return "no row";
        return std::string(rows.Values()[0]);
    } catch (const dataset::DatasetError&) {
        return std::nullopt;
    }
}

// Each reader of XML decodes through ReadXmlReference and keeps its own
// choice for what it cannot hold: the loader refuses the file (its reason
// told), the exports map a wide character to Windows-1252 and refuse a
// malformed reference as an XML reader would, the pick lists keep it as
// written, the workbook reader gives UTF-8 and keeps another program's text.
TEST(XmlReference, EachReaderTakesEveryKindOfReferenceItsWay) {
    const std::nullopt_t refused = std::nullopt;
    struct Case {
        const char* raw;
        std::string loaded;  // the value, or a piece of the refusal
        std::optional<std::string> exported;
        std::string listed;
        std::string sheet;
    } cases[] = {
        {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'", "&<>\"'", "&<>\"'", "&<>\"'"},
        {"&#233;&#122;&#0122;&#0000000122;", "\xE9zzz", "\xE9zzz", "\xE9zzz", "\xC3\xA9zzz"},
        {"&#xE9;&#xe9;&#x7A;", "\xE9\xE9z", "\xE9\xE9z", "\xE9\xE9z", "\xC3\xA9\xC3\xA9z"},
        {"&#128;&#1;", "\x80\x01", "\x80\x01", "\x80\x01", "\xC2\x80\x01"},
        // Beyond a single byte.
        {"&#8364;", "out of range or malformed: &#8364;", "\x80", "&#8364;", "\xE2\x82\xAC"},
        {"&#x4E2D;", "out of range or malformed: &#x4E2D;", "?", "&#x4E2D;", "\xE4\xB8\xAD"},
        {"&#0;", "out of range or malformed: &#0;", refused, "&#0;", "\xEF\xBF\xBD"},
        {"&#x110000;", "out of range or malformed", refused, "&#x110000;", "\xEF\xBF\xBD"},
        {"&#9999999999;", "out of range or malformed", refused, "&#9999999999;", "\xEF\xBF\xBD"},
        // Malformed.
        {"&#X41;", "out of range or malformed: &#X41;", refused, "&#X41;", "A"},
        {"&#xZZ;", "out of range or malformed: &#xZZ;", refused, "&#xZZ;", "&#xZZ;"},
        {"&#;", "unknown entity &#;", refused, "&#;", "&#;"},
        {"&nbsp;", "unknown entity &nbsp;", refused, "&nbsp;", "&nbsp;"},
        {"a & b", "bad character reference", refused, "a & b", "a & b"},
        {"&#000000000065;", "bad character reference", refused, "&#000000000065;", "&#000000000065;"},
        // The pick lists go on after the '&', the workbook after the ';'.
        {"&a&amp;", "unknown entity &a&amp;", refused, "&a&", "&a&amp;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        const std::string loaded = Loaded(c.raw);
        if (loaded.rfind("refused: ", 0) == 0)
            EXPECT_NE(loaded.find(c.loaded), std::string::npos) << loaded;
        else
            EXPECT_EQ(loaded, c.loaded);
        EXPECT_EQ(ReadAsRows(c.raw, dataset::DatapacketRows::References::Characters), c.exported);
        EXPECT_EQ(ReadAsRows(c.raw, dataset::DatapacketRows::References::KeptAsWritten), c.listed);
        std::string sheet;
        workbook::AppendUnescaped(c.raw, sheet);
        EXPECT_EQ(sheet, c.sheet);
    }
}

}  // namespace
}  // namespace morvane
