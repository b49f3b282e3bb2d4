/*
 * Checks the French and English texts: single texts by id and language flag, the table of control
 * texts of a window, and the filling of %s and %d places. The flag 'F' selects French and the
 * other flags tried give English. Accented texts are expected as Windows-1252 bytes.
 */
#include "base/texts.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

using namespace morvane;

namespace {

// Gives the first Hint row of a control, or null when it has none. The pointer is used after the
// loop, so the rows must live on after ControlTexts returns.
const ControlText* HintRow(const std::string& control) {
    for (const ControlText& row : ControlTexts("TForm1"))
        if (row.Control == control && row.Property == TextProperty::Hint) return &row;
    return nullptr;
}

}  // namespace

TEST(Texts, FrenchOnlyForFlagF_AndWindows1252Bytes) {
    // The literal is split after \xE9 because a hex escape swallows every hex digit that follows,
    // and the 'd' of "diter" is one.
    EXPECT_EQ(Text(TextId::TextFieldHint, 'F'),
              "Texte  (Double-cliquez pour \xE9"
              "diter)");
    EXPECT_EQ(Text(TextId::NumberFieldHint, 'F'), "Valeur num\xE9rique");
    for (char other : {'E', 'x', '\0', 'f'})
        EXPECT_EQ(Text(TextId::NumberFieldHint, other), "Numerical value");
    EXPECT_EQ(Text(TextId::RegistryKeyMissing, 'F'), "La cl\xE9 App Paths\\Morvane_V3.4 n'existe pas");
    // This text stays English even under 'F'.
    EXPECT_EQ(Text(TextId::ConfigCannotRead, 'F'), "Cannot open file \"Morvane_conf.ref\" for reading");
}

TEST(Texts, MainWindowTableHasEveryRowOnceWithBothLanguages) {
    // The index belongs to the key because a control can have several rows of one property:
    // DBNavigator1 has ten item hints, 0 to 9.
    std::set<std::tuple<std::string, TextProperty, int>> seen;
    for (const ControlText& row : ControlTexts("TForm1")) {
        EXPECT_TRUE(seen.insert({row.Control, row.Property, row.Index}).second) << "twice: " << row.Control;
        EXPECT_FALSE(row.French.empty()) << row.Control;
        EXPECT_FALSE(row.English.empty()) << row.Control;
    }
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(seen.count({"DBNavigator1", TextProperty::ItemHint, i})) << i;
    EXPECT_TRUE(ControlTexts("NoSuchWindow").empty());
}

TEST(Texts, NameRangesCoverExactlyTheirControls) {
    const std::string sort = "Order records according to this field";
    const std::string filter = "Filter to use for this field";
    for (int n : {6, 11, 16, 31, 36, 41}) {
        const ControlText* row = HintRow("BitBtn" + std::to_string(n));
        ASSERT_NE(row, nullptr) << n;
        EXPECT_EQ(row->English, sort);
        EXPECT_EQ(row->French, "Trier les enregistrements selon ce champ");
    }
    for (int n : {3, 13, 16, 20, 23, 28}) {
        const ControlText* row = HintRow("Edit" + std::to_string(n));
        ASSERT_NE(row, nullptr) << n;
        EXPECT_EQ(row->English, filter);
    }
    // Neighbours of the ranges keep texts of their own, or none.
    EXPECT_NE(HintRow("BitBtn17")->English, sort);
    EXPECT_NE(HintRow("Edit14")->English, filter);
    EXPECT_NE(HintRow("Edit15")->English, filter);
    EXPECT_NE(HintRow("Edit22")->English, filter);
    EXPECT_EQ(HintRow("Edit21"), nullptr);
    EXPECT_EQ(HintRow("BitBtn30"), nullptr);
}

TEST(Texts, FillsReplaceTheirPlacesAndNeverFillInsideAValue) {
    // Two equal places tell the fillers apart: FillIn with one value stops after the first,
    // FillInAll repeats the value. Searching again from the start after each fill would find the
    // %s inside a value such as "a%sb" and put the next value there.
    const std::string twoPlaces = "The field %s holds %s value(s)";
    struct Case {
        const char* name;
        std::string got, want;
    };
    // The substr lengths cut RetypeNonNumbers to the opening being compared: 30 characters with
    // "F05" and "3", 31 when the first value is "a%sb", 29 when the second value is left out.
    const Case cases[] = {
        {"first place only", FillIn(twoPlaces, "F05"), "The field F05 holds %s value(s)"},
        {"no place", FillIn("nothing to fill", "x"), "nothing to fill"},
        {"every place", FillInAll(twoPlaces, "n"), "The field n holds n value(s)"},
        {"every place, value with a place", FillInAll(twoPlaces, "%s"), "The field %s holds %s value(s)"},
        {"two values", TextWith(TextId::RetypeNonNumbers, 'E', "F05", "3").substr(0, 30),
         "The field F05 holds 3 value(s)"},
        {"first value with a place", TextWith(TextId::RetypeNonNumbers, 'E', "a%sb", "3").substr(0, 31),
         "The field a%sb holds 3 value(s)"},
        {"second value left out", TextWith(TextId::RetypeNonNumbers, 'E', "F05").substr(0, 29),
         "The field F05 holds  value(s)"},
        {"one place, second value unused", TextWith(TextId::ReportFileExists, 'E', "a%s", "b"),
         "The file :\na%s\nalready exist. \nOverwrite ?"},
        {"text without a place", TextWith(TextId::NumberFieldHint, 'E', "x", "y"), "Numerical value"},
        {"values in order, counts too", FillIn("File %s has %d records", {"a%db", "7"}),
         "File a%db has 7 records"},
        {"fewer values than places", FillIn(twoPlaces, {"F05"}), "The field F05 holds %s value(s)"},
        {"more values than places", FillIn("%d left", {"3", "x"}), "3 left"},
        {"a lone value fills only %s", FillIn("%d of %s", "x"), "%d of x"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}
