/*
 * Checks the filter, sort and search functions directly on an in-memory dataset, with no window.
 * Fill loads rows and orders them by F01 and F02; filters then narrow the record set, and
 * RecordSearch matches a word against each record's fields joined in a given column order. Row
 * numbers therefore refer to the ordered, filtered set and not to the order in which a test lists
 * its rows.
 */
#include <gtest/gtest.h>

#include "finding/filtering.h"
#include "finding/record_search.h"
#include "support/small_database.h"

using namespace morvane;
using namespace morvane::finding;
using dataset::Dataset;

namespace {

// 23 fields, F05 a number; rows given as (field, text) pairs.
void Fill(Dataset& data, const std::vector<std::vector<std::pair<int, std::string>>>& rows) {
    data.CreateDataset(test::TemplateFields({4}));
    for (const auto& row : rows) {
        data.Append();
        for (const auto& [field, text] : row) data.SetFieldText(field, text);
        data.Post();
    }
    data.SetIndexFieldNames("F01;F02");
}

// Goes through the rows in index order, so one comparison checks both which records pass and how
// they are ordered.
std::vector<std::string> FirstFields(const Dataset& data) {
    std::vector<std::string> out;
    for (int r = 0; r < data.RecordCount(); ++r) out.emplace_back(data.DisplayText(r, 0));
    return out;
}

std::vector<int> StorageColumns() {
    // The columns as they stand before any is moved: position i shows field i.
    std::vector<int> c(23);
    for (int i = 0; i < 23; ++i) c[i] = i;
    return c;
}

TEST(StandardFilter, BuildsTheExpressionFromVisibleBoxesVerbatim) {
    // Box i belongs to field i + 1, written with two digits, so boxes[21] becomes F22. An empty
    // string and a missing value both contribute nothing, and with no box left the expression is
    // empty.
    std::array<std::optional<std::string>, kUserFieldCount> boxes;
    EXPECT_EQ(BuildStandardFilter(boxes, false), "");
    boxes[0] = "Dupont";
    boxes[1] = "";
    boxes[2] = "Paris";
    boxes[3] = std::nullopt;  // the box of an undefined field
    EXPECT_EQ(BuildStandardFilter(boxes, false), "F01='Dupont' and F03='Paris'");
    EXPECT_EQ(BuildStandardFilter(boxes, true), "F01 like 'Dupont' and F03 like 'Paris'");
    boxes[21] = " l'ami* ";
    EXPECT_EQ(BuildStandardFilter(boxes, false), "F01='Dupont' and F03='Paris' and F22=' l'ami* '");
}

TEST(Filtering, AppliesRejectsAndRemovesExpressions) {
    Dataset data;
    Fill(data, {{{0, "Martin"}, {1, "Paul"}, {4, "130"}},
                {{0, "Bernard"}, {1, "PAULINE"}, {4, "140"}},
                {{0, "Durand"}, {1, "paul-henri"}},
                {{0, "Petit"}, {1, "Jean-Paul"}, {4, "12"}}});
    ApplyFilterExpression(data, "F02='paul*'");
    EXPECT_EQ(FirstFields(data), (std::vector<std::string>{"Bernard", "Durand", "Martin"}));
    ApplyFilterExpression(data, "F02='paul*' and (F05<136 or F14 IS NOT NULL)");
    // Bernard's 140 is too high, and Durand has neither an F05 nor an F14: an empty number does
    // not count as less than 136.
    EXPECT_EQ(FirstFields(data), (std::vector<std::string>{"Martin"}));

    // A rejected text leaves the record set as it was.
    EXPECT_THROW(ApplyFilterExpression(data, "F02='l'ami'"), dataset::FilterSyntaxError);
    EXPECT_THROW(ApplyFilterExpression(data, "F24='x'"), dataset::FilterSyntaxError);
    EXPECT_EQ(FirstFields(data), (std::vector<std::string>{"Martin"}));

    ApplyFilterExpression(data, "");  // an empty standard filter lets every record pass
    // Filtered stays true with an empty expression; RemoveFilterExpression is what switches it
    // off.
    EXPECT_TRUE(data.Filtered());
    EXPECT_EQ(data.RecordCount(), 4);
    ApplyFilterExpression(data, "F05>100");
    RemoveFilterExpression(data);
    EXPECT_FALSE(data.Filtered());
    EXPECT_EQ(data.RecordCount(), 4);
}

TEST(Filtering, PicturesOnlyNeedsAFirstFieldAndAPicture) {
    Dataset data;
    Fill(data, {{{0, "A"}, {22, "|a.jpg|||||||||"}},
                {{0, "B"}, {22, " "}},
                {{0, "C"}},
                {{1, "no first field"}, {22, "c.jpg"}},
                {{0, "D"}, {22, "d.bmp"}}});
    bool picturesOnly = true;
    // The handler looks at field 22 alone, so the missing first field of the c.jpg row has to be
    // caught by kPicturesOnlyExpression. Row A passes although the first entry of its picture list
    // is empty.
    data.SetOnFilterRecord(
        [&](const dataset::RecordAccess& r) { return !picturesOnly || PictureFieldPasses(r.Text(22)); });
    ApplyFilterExpression(data, kPicturesOnlyExpression);
    EXPECT_EQ(FirstFields(data), (std::vector<std::string>{"A", "D"}));
    EXPECT_TRUE(PictureFieldPasses("  "));
    EXPECT_FALSE(PictureFieldPasses(""));
}

TEST(Sorting, FieldListsOfTheSortButtons) {
    // The second field breaks ties: F01, or F02 when F01 itself leads.
    EXPECT_EQ(SortFieldList(0), "F01;F02");
    EXPECT_EQ(SortFieldList(1), "F02;F01");
    EXPECT_EQ(SortFieldList(21), "F22;F01");
}

TEST(RecordSearch, MatchesAcrossBlanksCaseAndFields) {
    Dataset data;
    Fill(data, {{{0, "DUPONT"}, {1, "Jean"}},
                {{0, "ab"}, {1, "c"}},
                {{0, "Zola"}, {21, "\xC9mile et Alexandrine"}, {22, "|photo.jpg|||||||||"}},
                {{0, "Nombre"}, {4, "136.5"}}});
    // Captures the dataset by reference and reads the row count on each call, so the record
    // appended further down is searched too.
    auto rowsMatching = [&](std::string_view word) {
        RecordSearch search(word, StorageColumns());
        std::vector<std::string> out;
        for (int r = 0; r < data.RecordCount(); ++r)
            if (search.Matches(data.Record(r))) out.emplace_back(data.DisplayText(r, 0));
        return out;
    };
    EXPECT_EQ(rowsMatching("pont jEAN"),
              (std::vector<std::string>{"DUPONT"}));               // end of F01, blank, start of F02
    EXPECT_EQ(rowsMatching("abc"), (std::vector<std::string>{}));  // values do not run together
    EXPECT_EQ(rowsMatching("ab c"), (std::vector<std::string>{"ab"}));
    // E9 and C9 are the small and capital form of one accented letter in a single-byte character
    // set. The escape ends before the M because M is no hex digit; a letter from A to F there
    // would be taken into it.
    EXPECT_EQ(rowsMatching("\xE9MILE"), (std::vector<std::string>{"Zola"}));   // case of accented letters
    EXPECT_EQ(rowsMatching("emile"), (std::vector<std::string>{}));            // accents count
    EXPECT_EQ(rowsMatching("PHOTO.JPG"), (std::vector<std::string>{"Zola"}));  // the picture field takes part
    EXPECT_EQ(rowsMatching("6.5"), (std::vector<std::string>{"Nombre"}));      // numbers by their text
    EXPECT_EQ(rowsMatching("").size(), 4u);                                    // the empty word is everywhere

    // Columns moved: the record text follows the display order.
    std::vector<int> moved = StorageColumns();
    // Puts F02 before F01, so DUPONT's record reads "Jean DUPONT" and "jean dup" runs across the
    // blank between them.
    std::swap(moved[0], moved[1]);
    RecordSearch swapped("jean dup", moved);
    EXPECT_EQ(swapped.FindRow(data, 0, data.RecordCount()), 1);  // ab, DUPONT, Nombre, Zola
    EXPECT_EQ(swapped.FindRow(data, 2, data.RecordCount()), -1);

    // Past a long value the fields keep their bounds.
    data.Append();
    data.SetFieldText(0, "Long");
    data.SetFieldText(1, std::string(300, 'x') + "ab");
    data.SetFieldText(2, "c");
    data.Post();
    EXPECT_EQ(rowsMatching("abc"), (std::vector<std::string>{}));
    EXPECT_EQ(rowsMatching("xab c"), (std::vector<std::string>{"Long"}));
}

TEST(RecordSearch, WalksOnlyTheFilteredRecordSet) {
    Dataset data;
    Fill(data, {{{0, "Alpha"}, {2, "Paris"}}, {{0, "Beta"}, {2, "Lyon"}}, {{0, "Gamma"}, {2, "Paris"}}});
    // Alpha is in Paris too but is filtered out, which leaves Beta as row 0 and Gamma as row 1.
    ApplyFilterExpression(data, "F01<>'Alpha'");
    RecordSearch search("paris", StorageColumns());
    EXPECT_EQ(search.FindRow(data, 0, data.RecordCount()), 1);
    EXPECT_EQ(data.DisplayText(1, 0), "Gamma");
    // The range starts at the record count and its end lies beyond it: the answer is -1, with no
    // row read past the last.
    EXPECT_EQ(search.FindRow(data, 2, 99), -1);
}

}  // namespace
