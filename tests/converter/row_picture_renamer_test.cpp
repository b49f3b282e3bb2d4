/*
 * Feeds XML fragments to RowPictureRenamer and checks that F17 becomes F23 only where it is an
 * attribute name of a ROW tag, all other bytes coming out unchanged. Each case runs once whole and
 * once byte by byte, so the result cannot depend on where the input is cut. Finish follows the
 * last Feed, so that input ending inside a name, such as <ROW F1, still comes out complete.
 */
#include "converter/row_picture_renamer.h"

#include <gtest/gtest.h>

#include <string>

using morvane::converter::RowPictureRenamer;

namespace {

std::string Whole(const std::string& in, std::uint64_t* renamed = nullptr) {
    RowPictureRenamer r;
    std::string out;
    r.Feed(in, out);
    r.Finish(out);
    if (renamed) *renamed = r.Renamed();
    return out;
}

std::string ByteByByte(const std::string& in) {
    RowPictureRenamer r;
    std::string out;
    // The view covers one loop variable and is good for this call only, so the renamer must itself
    // remember a name begun in earlier calls, such as "F1" before its "7".
    for (char c : in) r.Feed(std::string_view(&c, 1), out);
    r.Finish(out);
    return out;
}

struct Case {
    const char* name;
    std::string in;
    std::string expected;
    // Counts names changed, not rows read: "two rows" has three ROW tags but expects 2, since the
    // middle one has no F17.
    std::uint64_t renamed;
};

TEST(RowPictureRenamer, RenamesOnlyTheAttributeNameOfRows) {
    const Case cases[] = {
        {"engine row", R"(<ROW F01="a" F17="p.jpg"/>)", R"(<ROW F01="a" F23="p.jpg"/>)", 1},
        {"first attribute", R"(<ROW F17="p"/>)", R"(<ROW F23="p"/>)", 1},
        {"single quotes", R"(<ROW F01='x' F17='p'/>)", R"(<ROW F01='x' F23='p'/>)", 1},
        {"blanks around =", "<ROW\n\tF17 = \"p\" ></ROW>", "<ROW\n\tF23 = \"p\" ></ROW>", 1},
        {"two rows", R"(<ROW F17="a"/><ROW F01="b"/><ROW F17="c"/>)",
         R"(<ROW F23="a"/><ROW F01="b"/><ROW F23="c"/>)", 2},
        {"F17= inside a value", R"(<ROW F01="x F17=&quot;y&quot; F17=" F17="p"/>)",
         R"(<ROW F01="x F17=&quot;y&quot; F17=" F23="p"/>)", 1},
        // A double quote may stand raw inside a value quoted with apostrophes.
        {"pattern inside an apostrophe value", R"(<ROW F01=' a" F17="b ' F02="c"/>)",
         R"(<ROW F01=' a" F17="b ' F02="c"/>)", 0},
        {"longer names", R"(<ROW F171="a" XF17="b" F1="c"/>)", R"(<ROW F171="a" XF17="b" F1="c"/>)", 0},
        {"other elements", R"(<FIELD attrname="F17"/><PARAMS F17="x"/><ROWS F17="y"/>)",
         R"(<FIELD attrname="F17"/><PARAMS F17="x"/><ROWS F17="y"/>)", 0},
        {"quoted > in another tag", R"(<PARAMS a="<ROW F17='x'/>"/><ROW F17="p"/>)",
         R"(<PARAMS a="<ROW F17='x'/>"/><ROW F23="p"/>)", 1},
        {"comment", R"(<!-- <ROW F17="x"/> --><ROW F17="p"/>)", R"(<!-- <ROW F17="x"/> --><ROW F23="p"/>)",
         1},
        {"end tags", R"(</FIELDS></METADATA><ROWDATA><ROW F17="p"></ROW></ROWDATA>)",
         R"(</FIELDS></METADATA><ROWDATA><ROW F23="p"></ROW></ROWDATA>)", 1},
        {"cut inside a name", R"(<ROW F1)", R"(<ROW F1)", 0},
    };
    for (const Case& c : cases) {
        std::uint64_t renamed = 0;
        EXPECT_EQ(Whole(c.in, &renamed), c.expected) << c.name;
        EXPECT_EQ(renamed, c.renamed) << c.name;
        EXPECT_EQ(ByteByByte(c.in), c.expected) << c.name << " (byte by byte)";
    }
}

}  // namespace
