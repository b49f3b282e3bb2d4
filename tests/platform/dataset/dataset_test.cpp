/*
 * Exercises an in-memory table of records: how it sorts, searches, moves its cursor, edits,
 * filters, saves and notifies, together with the number text and text comparison behind those
 * operations. A typical case fills a small table through the ordinary append, set and post calls,
 * picks an order or a filter, then reads the outcome back by display row. Sorting is checked
 * against short hand-written lists and against an independent stable sort of random rows. Display
 * rows and field indexes count from 0, while record numbers count from 1, so keep the two apart
 * when changing an expectation.
 */
#include "platform/dataset/dataset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/dataset/collation.h"
#include "platform/dataset/number_text.h"

using namespace morvane::dataset;

namespace {

// Fields: F01 text, F02 text, F05 number (named as in a database).
void Fill(Dataset& ds, const std::vector<std::tuple<std::string, std::string, std::string>>& rows) {
    // The tests address fields by these positions: 0 is F01, 1 is F02 and 2 is F05. An empty
    // string given for F05 ends up as null, which several sort and filter cases depend on.
    ds.CreateDataset(
        {{"F01", FieldKind::Text, 40}, {"F02", FieldKind::Text, 40}, {"F05", FieldKind::Number, 0}});
    // Rows go in one by one before an order or filter is set, so their sequence here is the
    // storage order that tie-breaking and saving are checked against.
    for (const auto& [a, b, n] : rows) {
        ds.Append();
        ds.SetFieldText(0, a);
        ds.SetFieldText(1, b);
        ds.SetFieldText(2, n);
        ds.Post();
    }
    // Appending leaves the cursor on the last row. Going back gives each test the same start,
    // record 1 with Bof set.
    ds.First();
}

// Reads by display row, so the result follows the active order and filter, and the cursor stays
// where it was. Tests can therefore check RecNo or the current field right after calling it.
std::vector<std::string> Column(const Dataset& ds, int field) {
    std::vector<std::string> out;
    for (int r = 0; r < ds.RecordCount(); ++r) out.emplace_back(ds.DisplayText(r, field));
    return out;
}

// Counts the notifications of each kind and keeps the row numbers passed with data changes, so a
// test can check both how often and for which display row it was told.
struct Recorder : DatasetObserver {
    int sets = 0, currents = 0, states = 0;
    std::vector<int> dataRows;
    void RecordSetChanged() override { ++sets; }
    void CurrentChanged() override { ++currents; }
    void RecordDataChanged(int row) override { dataRows.push_back(row); }
    void StateChanged() override { ++states; }
};

}  // namespace

// Pins where the notation changes: a 15-digit integer stays plain while 1e15 gets an exponent, and
// 1e-5 is written out while 1.5e-6 is not. Negative zero loses its sign, and 0.1 + 0.2 keeps 17
// digits because fewer would read back as 0.3 or another neighbour.
TEST(NumberText, DisplayForms) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {9, "9"},
        {2777815, "2777815"},
        {-0.5, "-0.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.3, "0.3"},
        {19.6850393700787, "19.6850393700787"},
        {1.0 / 3, "0.3333333333333333"},
        {123456789012345, "123456789012345"},
        {1e15, "1E15"},
        {1e-5, "0.00001"},
        {1.5e-6, "1.5E-6"},
        {-2.5e20, "-2.5E20"},
        {999999999999999.9, "999999999999999.9"},
        {1.7976931348623157e308, "1.7976931348623157E308"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value), c.text) << c.value;
}

TEST(NumberText, CanonicalTextIsExactlyWhatFormattingGives) {
    // The loader keeps canonical text as read; it must equal what it would format.
    std::mt19937_64 rng(7);
    // The shift leaves a 53-bit integer, and exp * 3 - 52 runs from -76 to -1, so magnitudes reach
    // from tiny fractions up to just under 2^52. Both the plain and the exponent notation
    // therefore occur.
    std::uniform_int_distribution<int> digits(1, 17), exp(-8, 17);
    for (int i = 0; i < 20000; ++i) {
        double v = std::ldexp(static_cast<double>(rng() >> 11), exp(rng) * 3 - 52);
        if (rng() & 1) v = -v;
        std::string formatted = FormatNumber(v);
        // Exponent text is left out because this loop makes no claim about it; only plain output
        // has to be recognised as canonical.
        if (formatted.find('E') == std::string::npos) {
            ASSERT_TRUE(IsCanonicalNumberText(formatted)) << formatted;
        }
        // Text as a file may have it: random digit strings.
        std::string t = (rng() & 1) ? "-" : "";
        int n = digits(rng);
        for (int k = 0; k < n; ++k) t += static_cast<char>('0' + rng() % 10);
        // The point lands after at least one digit and at the latest behind the last one. With
        // "-12", n is 2, so the results are "-1.2" or "-12."; n is at least 1, which keeps the
        // modulo valid.
        if (rng() & 1) t.insert(t.size() - static_cast<std::size_t>(rng() % n), ".");
        auto parsed = ParseNumber(t);
        // The implication runs one way only. Random text that is not canonical is simply passed
        // over, but text accepted as canonical must come back unchanged after parsing and
        // formatting.
        if (parsed && IsCanonicalNumberText(t)) {
            ASSERT_EQ(FormatNumber(*parsed), t);
        }
    }
    // These spell numbers in ways the formatter would not: a signed zero, spare zeros, a plus
    // sign, a bare point, or plain digits where the size calls for an exponent, as with the
    // 16-digit integer.
    for (const char* t : {"-0", "0.0", "1.50", "01", "+1", "1e5", ".5", "5.", "0.000001", "1234567890123456"})
        EXPECT_FALSE(IsCanonicalNumberText(t)) << t;
}

TEST(NumberText, TypedNumbers) {
    bool isNull = false;
    // Typed input may use a comma or a point as the decimal mark and may have blanks around it.
    EXPECT_EQ(ParseTypedNumber(" 3,5 ", &isNull), 3.5);
    EXPECT_EQ(ParseTypedNumber("3.5", &isNull), 3.5);
    // Blank and malformed input both return no value. The flag tells them apart: blank means null,
    // malformed means an error to report.
    EXPECT_FALSE(ParseTypedNumber("  ", &isNull));
    EXPECT_TRUE(isNull);
    // The flag is still true from the blank input above, so the first pass also shows that a
    // failed parse resets it. The list covers mixed or repeated separators, inner blanks, special
    // values, hexadecimal and overflow.
    for (const char* bad : {"abc", "1,2,3", "1.2,3", "3 5", "nan", "inf", "0x10", "1e999"}) {
        EXPECT_FALSE(ParseTypedNumber(bad, &isNull)) << bad;
        EXPECT_FALSE(isNull) << bad;
    }
}

TEST(Ordering, FrenchCollationKeepsAccentsAndCaseTogether) {
    // Accented letters are single bytes, 0xE9 being a small e with acute. The literal for 0xC7
    // followed by a is split in two because a hex escape swallows every hex digit after it, and a
    // is one.
    std::vector<std::string> values = {"Emmanuel",
                                       "EMILE",
                                       "\xE9mile",
                                       "Emile",
                                       "",
                                       "emile",
                                       "\xC9mile",
                                       "zo\xE9",
                                       "Zoe",
                                       "abc",
                                       "\xC7"
                                       "a",
                                       "ca"};
    std::vector<std::tuple<std::string, std::string, std::string>> rows;
    for (const auto& v : values) rows.emplace_back(v, "", "");
    Dataset ds;
    Fill(ds, rows);
    ds.SetIndexFieldNames("F01");
    // Letters decide first, then accents, then case with small before capital. So the unaccented
    // spellings of emile precede the accented ones, Zoe precedes its accented form despite the
    // capital, and all spellings of emile precede Emmanuel because i comes before m.
    EXPECT_EQ(Column(ds, 0), (std::vector<std::string>{"", "abc", "ca",
                                                       "\xC7"
                                                       "a",
                                                       "emile", "Emile", "EMILE", "\xE9mile", "\xC9mile",
                                                       "Emmanuel", "Zoe", "zo\xE9"}));
    EXPECT_LT(CompareCollated("\xC9mile", "Emmanuel"), 0);
    EXPECT_EQ(CompareCollated("Emile", "Emile"), 0);
}

TEST(Ordering, NumbersByValueTextByCharacters) {
    Dataset ds;
    Fill(ds, {{"a", "9", "9"}, {"b", "10", "10"}, {"c", "100", "100"}, {"d", "", ""}, {"e", "-1", "-1"}});
    // Null sorts ahead of every number, even -1. The same digits in the text field F02 compare
    // character by character below, which puts 100 before 9.
    ds.SetIndexFieldNames("F05;F01");
    EXPECT_EQ(Column(ds, 2), (std::vector<std::string>{"", "-1", "9", "10", "100"}));
    ds.SetIndexFieldNames("F02;F01");
    EXPECT_EQ(Column(ds, 1), (std::vector<std::string>{"", "-1", "10", "100", "9"}));
    // The first name in the list is valid, so the next check shows that a bad list is refused as a
    // whole and the earlier order stays in force.
    EXPECT_THROW(ds.SetIndexFieldNames("F01;F99"), DatasetError);
    EXPECT_EQ(ds.IndexFieldNames(), "F02;F01");
}

TEST(Ordering, SecondKeyThenStorageOrderBreakTies) {
    Dataset ds;
    Fill(ds, {{"Martin", "Paul", "1"},
              {"Dupont", "Zo\xE9", "1"},
              {"Martin", "Anne", "1"},
              {"dupont", "Anne", "1"},
              {"Martin", "Anne", "2"}});
    ds.SetIndexFieldNames("F01;F02");
    // The small-letter dupont sorts before Dupont on the first key alone, so Anne precedes the
    // accented name there. Among the Martin rows the second key puts both Annes before Paul, and
    // the equal Annes keep storage order, 1 before 2.
    EXPECT_EQ(Column(ds, 1), (std::vector<std::string>{"Anne", "Zo\xE9", "Anne", "Anne", "Paul"}));
    EXPECT_EQ(Column(ds, 2), (std::vector<std::string>{"1", "1", "1", "2", "1"}));
    ds.SetIndexFieldNames("F05");  // one key: ties keep storage order
    EXPECT_EQ(Column(ds, 0), (std::vector<std::string>{"Martin", "Dupont", "Martin", "dupont", "Martin"}));
    // The current record stays current across a new order.
    ASSERT_TRUE(ds.Locate("F01", "dupont"));
    // In F05 order the located record was fourth. Under F02 then F01 it leads the Anne rows, so
    // its record number becomes 1 while it remains the current record.
    ds.SetIndexFieldNames("F02;F01");
    EXPECT_EQ(ds.FieldText(0), "dupont");
    EXPECT_EQ(ds.RecNo(), 1);
}

// Setting the order it already has does not sort again, so edits must leave the
// rows exactly where a fresh sort puts them, ties included.
TEST(Ordering, EditsLeaveTheOrderAFreshSortGives) {
    std::mt19937 random(7);
    // Three letters per key give only nine key pairs for about 40 rows, so ties are plentiful. The
    // constant seed makes a failure repeatable.
    auto pick = [&](const char* letters) { return std::string(1, letters[random() % 3]); };
    Dataset ds;
    std::vector<std::tuple<std::string, std::string, std::string>> rows;
    // F05 carries a different number in each row, so comparing that column alone reveals the exact
    // order of rows whose keys are equal.
    for (int i = 0; i < 40; ++i) rows.emplace_back(pick("abc"), pick("xyz"), std::to_string(i));
    Fill(ds, rows);
    ds.SetIndexFieldNames("F01;F02");
    for (int step = 0; step < 60; ++step) {
        // Record numbers start at 1, hence the added one. Each round of three steps edits, inserts
        // and deletes one row, so the count moves between 40 and 41 and the modulo never divides
        // by zero.
        ds.SetRecNo(static_cast<int>(random() % static_cast<unsigned>(ds.RecordCount())) + 1);
        switch (step % 3) {
            case 0:
                ds.Edit();
                ds.SetFieldText(0, pick("abc"));
                ds.Post();
                break;
            case 1:
                ds.Insert();
                ds.SetFieldText(0, pick("abc"));
                ds.SetFieldText(1, pick("xyz"));
                // Numbers from 101 upward cannot collide with the initial 0 to 39, so inserted
                // rows stay identifiable too.
                ds.SetFieldText(2, std::to_string(100 + step));
                ds.Post();
                break;
            default:
                ds.Delete();
                break;
        }
    }
    ds.SetIndexFieldNames("F01;F02");
    const std::vector<std::string> kept = Column(ds, 2);
    // Clearing the key list makes the next call a real sort. Without this line the kept order
    // would only be compared with itself.
    ds.SetIndexFieldNames("");
    ds.SetIndexFieldNames("F01;F02");
    EXPECT_EQ(kept, Column(ds, 2));
}

TEST(Ordering, RankedSortAgreesWithDirectComparison) {
    std::mt19937 rng(99);
    const char* pieces[] = {"e", "E", "\xE9", "\xC9", "a", "b", "", "z", " ", "1"};
    // Few distinct numbers, then many: the two ways numbers are ranked.
    for (int wide : {0, 1}) {
        std::vector<std::tuple<std::string, std::string, std::string>> rows;
        for (int i = 0; i < 3000; ++i) {
            std::string a, b;
            for (int k = static_cast<int>(rng() % 4); k > 0; --k) a += pieces[rng() % 10];
            for (int k = static_cast<int>(rng() % 3); k > 0; --k) b += pieces[rng() % 10];
            // About one number in seven is null. The narrow round draws from at most 100 distinct
            // values, 50 integers with or without a half, while the wide round draws from two
            // million.
            std::string n = rng() % 7 == 0 ? ""
                            : wide
                                ? FormatNumber(static_cast<double>(rng() % 2000000) / 7.0 - 1000)
                                : std::to_string(static_cast<int>(rng() % 50) - 25) + (rng() % 2 ? ".5" : "");
            rows.emplace_back(a, b, n);
        }
        Dataset ds;
        Fill(ds, rows);
        // The last list packs too many bits for the position to ride along.
        for (const char* index : {"F01;F02", "F05;F01", "F02;F05;F01", "F05;F01;F02;F05;F01;F02"}) {
            ds.SetIndexFieldNames(index);
            // Each key list starts again from the unsorted rows, since ties must fall back to
            // storage order and not to the result of the previous list.
            std::vector<std::tuple<std::string, std::string, std::string>> sorted = rows;
            std::vector<int> keys;
            // Pulls the key columns out of the list by their last digits: 1 and 2 become columns 0
            // and 1, and 5 becomes column 2. "F05;F01" thus gives 2, 0. A field name with other
            // digits would need a change here.
            for (char c : std::string(index))
                if (c == '1' || c == '2' || c == '5') keys.push_back(c == '5' ? 2 : c - '1');
            auto key = [&](const std::tuple<std::string, std::string, std::string>& r,
                           int k) -> const std::string& {
                return k == 0 ? std::get<0>(r) : k == 1 ? std::get<1>(r) : std::get<2>(r);
            };
            // The sort has to be stable: rows equal on every key then keep their storage order,
            // which is what the dataset promises.
            std::stable_sort(sorted.begin(), sorted.end(), [&](const auto& x, const auto& y) {
                for (int k : keys) {
                    int c;
                    if (k == 2) {
                        // Empty number text is tested first because std::stod throws on it. Two
                        // nulls compare equal, and a null against a number sorts first.
                        bool nx = key(x, k).empty(), ny = key(y, k).empty();
                        double vx = nx ? 0 : std::stod(key(x, k)), vy = ny ? 0 : std::stod(key(y, k));
                        c = nx != ny ? (nx ? -1 : 1) : (vx < vy ? -1 : vy < vx);
                    } else {
                        c = CompareCollated(key(x, k), key(y, k));
                    }
                    if (c) return c < 0;
                }
                return false;
            });
            for (int r = 0; r < ds.RecordCount(); ++r) {
                ASSERT_EQ(ds.DisplayText(r, 0), std::get<0>(sorted[static_cast<std::size_t>(r)]))
                    << index << " row " << r;
                ASSERT_EQ(ds.DisplayText(r, 1), std::get<1>(sorted[static_cast<std::size_t>(r)]))
                    << index << " row " << r;
            }
        }
    }
}

TEST(Locate, OptionsAndCurrentOrder) {
    Dataset ds;
    Fill(ds, {{"Martin", "", "3.5"}, {"dupontel", "", "1"}, {"DUPONT", "", ""}, {"Dupont", "", "2"}});
    ds.SetIndexFieldNames("F01");  // Dupont, DUPONT, dupontel, Martin
    struct Case {
        const char* value;
        bool ci, partial;
        const char* found;  // nullptr: no match
    } cases[] = {
        {"dup", true, true, "Dupont"},      {"pont", true, true, nullptr},
        {"Dupont", false, false, "Dupont"}, {"dupont", true, false, "Dupont"},
        {"dupont", false, false, nullptr},  {"dupont", false, true, "dupontel"},
        {"", false, true, "Dupont"},        {"DUPONT", false, false, "DUPONT"},
        {"MARTIN", true, false, "Martin"},
    };
    for (const auto& c : cases) {
        // Starting from the last record, Martin, makes a failed search recognisable by the
        // unchanged current record. It also shows that a search covers the whole set in display
        // order: "dup" finds Dupont, although dupontel is stored earlier.
        ds.Last();
        bool ok = ds.Locate("F01", c.value, {c.ci, c.partial});
        EXPECT_EQ(ok, c.found != nullptr) << c.value;
        EXPECT_EQ(ds.FieldText(0), c.found ? c.found : "Martin")
            << c.value << ": current unchanged on failure";
    }
    // Field names match in any case, and a value for a number field is read like typed input, so
    // "3,5" finds 3.5. Empty text finds the null record. Text that is no number just finds
    // nothing, while an unknown field throws.
    EXPECT_TRUE(ds.Locate("f05", "3,5"));
    EXPECT_EQ(ds.FieldText(0), "Martin");
    EXPECT_TRUE(ds.Locate("F05", ""));
    EXPECT_EQ(ds.FieldText(0), "DUPONT");
    EXPECT_FALSE(ds.Locate("F05", "x"));
    EXPECT_THROW(ds.Locate("F99", "x"), DatasetError);
    // Only the records of the filtered set are candidates.
    ds.SetFilterPredicate([](const RecordAccess& r) { return !r.IsNull(2); });
    ds.SetFiltered(true);
    EXPECT_TRUE(ds.Locate("F01", "dup", {true, true}));
    EXPECT_EQ(ds.FieldText(0), "Dupont");
}

TEST(Cursor, BofEofAndMoves) {
    Dataset empty;
    empty.CreateDataset({{"F01", FieldKind::Text, 10}});
    // With no records both ends are reached at once and the record number is 0. Code that walks
    // until Eof therefore does nothing on an empty set.
    EXPECT_TRUE(empty.Bof() && empty.Eof());
    EXPECT_EQ(empty.RecNo(), 0);
    EXPECT_THROW(empty.Delete(), DatasetError);

    Dataset ds;
    Fill(ds, {{"a", "", ""}, {"b", "", ""}, {"c", "", ""}});
    EXPECT_TRUE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
    ds.Next();
    ds.Next();
    EXPECT_EQ(ds.RecNo(), 3);
    // Standing on the last record is not yet Eof; only a move beyond it raises the flag. The
    // visiting loop below depends on this, or it would skip the last record.
    EXPECT_FALSE(ds.Eof());
    ds.Next();  // past the end: stays, Eof set
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 3);
    // The return value is the distance really travelled: from record 3, a move of -5 stops at
    // record 1 and gives -2. Being cut short at the start sets Bof.
    EXPECT_EQ(ds.MoveBy(-5), -2);
    EXPECT_TRUE(ds.Bof());
    ds.SetRecNo(2);
    EXPECT_EQ(ds.FieldText(0), "b");
    EXPECT_FALSE(ds.Bof() || ds.Eof());
    int visited = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) ++visited;
    EXPECT_EQ(visited, 3);
}

TEST(Editing, EditPostCancelAndBadNumbers) {
    Dataset ds;
    Fill(ds, {{"b", "", "1"}, {"d", "", "2"}});
    ds.SetIndexFieldNames("F01");
    // Fields can be written only between Edit or Insert and Post or Cancel.
    EXPECT_THROW(ds.SetFieldText(0, "x"), DatasetError);
    ds.Edit();
    EXPECT_EQ(ds.State(), DatasetState::Edit);
    ds.SetFieldText(2, " 7,25 ");
    // Typed text is normalised when it is set, not at Post, so reading the field during the edit
    // already gives the canonical form.
    EXPECT_EQ(ds.FieldText(2), "7.25");
    // A refused value throws but costs nothing else: the edit stays open and the field keeps its
    // last good value, so the user can correct the entry.
    EXPECT_THROW(ds.SetFieldText(2, "7,2,5"), FieldValueError);
    EXPECT_EQ(ds.State(), DatasetState::Edit);
    EXPECT_EQ(ds.FieldText(2), "7.25");
    ds.SetFieldText(0, "z");
    ds.Post();  // moves to its place in the order and stays current
    EXPECT_EQ(Column(ds, 0), (std::vector<std::string>{"d", "z"}));
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_DOUBLE_EQ(ds.AsNumber(2), 7.25);

    ds.Edit();
    ds.SetFieldText(0, "a");
    ds.SetFieldText(2, "");
    ds.Cancel();
    // Cancel brings back each changed field, and the record also keeps its place in the order,
    // since a new key takes effect there only at Post.
    EXPECT_EQ(ds.FieldText(0), "z");
    EXPECT_EQ(ds.FieldText(2), "7.25");

    ds.Edit();
    ds.SetFieldText(2, "");
    ds.Post();
    EXPECT_TRUE(ds.IsNull(2));

    // The declared width (40) is no limit: a 9000-character memo typed into a
    // field the template declares 4000 wide stays whole; only what the record
    // cannot hold is cut.
    ds.Edit();
    ds.SetFieldText(1, std::string(9000, 'x'));
    ds.Post();
    EXPECT_EQ(ds.FieldText(1).size(), 9000u);
    ds.Edit();
    // Longer than the record can hold, so the stored length must equal kMaxFieldBytes and posting
    // must not fail.
    ds.SetFieldText(1, std::string(70000, 'y'));
    ds.Post();
    EXPECT_EQ(ds.FieldText(1).size(), kMaxFieldBytes);
}

TEST(Editing, InsertAppendDeleteAndMovingAway) {
    Dataset ds;
    Fill(ds, {{"a", "", ""}, {"c", "", ""}, {"e", "", ""}});
    ds.SetIndexFieldNames("F01");
    ds.SetRecNo(2);
    ds.Insert();  // an empty row at the current position
    EXPECT_EQ(ds.State(), DatasetState::Insert);
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(ds.RecNo(), 2);
    // The new row stays at position 2 while it is open, although an empty key would sort first.
    // Post settles its place: with key d it ends up third.
    EXPECT_EQ(Column(ds, 0), (std::vector<std::string>{"a", "", "c", "e"}));
    ds.SetFieldText(0, "d");
    ds.Post();
    EXPECT_EQ(Column(ds, 0), (std::vector<std::string>{"a", "c", "d", "e"}));
    EXPECT_EQ(ds.FieldText(0), "d");

    ds.Insert();
    ds.Next();  // an untouched insert is dropped when moving away
    EXPECT_EQ(ds.RecordCount(), 4);
    ds.Append();
    EXPECT_EQ(ds.RecNo(), 5);
    ds.SetFieldText(0, "b");
    ds.First();  // a typed insert is posted when moving away
    EXPECT_EQ(Column(ds, 0), (std::vector<std::string>{"a", "b", "c", "d", "e"}));

    // Record 3 is c. After its deletion d moves into the same position and becomes current; when
    // the last record is deleted there is no successor, so the cursor falls back to the one
    // before.
    ds.SetRecNo(3);
    ds.Delete();
    EXPECT_EQ(ds.FieldText(0), "d");
    ds.Last();
    ds.Delete();
    EXPECT_EQ(ds.FieldText(0), "d");
    EXPECT_EQ(ds.RecordCount(), 3);

    Dataset empty;
    empty.CreateDataset({{"F01", FieldKind::Text, 10}});
    empty.Edit();  // nothing to edit: inserts
    EXPECT_EQ(empty.State(), DatasetState::Insert);
    empty.SetFieldText(0, "first");
    empty.Post();
    EXPECT_EQ(empty.RecordCount(), 1);
}

TEST(Editing, SavedFileHasEditsInStorageOrder) {
    Dataset ds;
    Fill(ds, {{"b", "", "1"}, {"a", "", "2"}});
    ds.SetIndexFieldNames("F01");
    // The filter hides b, and later c as well, so a save that walked the displayed rows would lose
    // records.
    ds.SetFilterPredicate([](const RecordAccess& r) { return r.Text(0) == "a"; });
    ds.SetFiltered(true);
    ds.Edit();
    ds.SetFieldText(2, "3");
    ds.Append();  // posts the edit first
    ds.SetFieldText(0, "c");
    ds.Post();
    std::string path = testing::TempDir() + "/storage_order.xml";
    ds.SaveToFile(path);
    Dataset back;
    // The fresh dataset has neither order nor filter, so its rows show exactly the sequence in the
    // file: b, a, c, with the edited 3 and an empty number for c.
    back.LoadFromFile(path);
    EXPECT_EQ(Column(back, 0), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(Column(back, 2), (std::vector<std::string>{"1", "3", ""}));
    // A failed EXPECT does not leave the test, so the temporary file is removed even when the
    // contents differ.
    std::remove(path.c_str());
}

TEST(Filtering, PredicateEventAndRecheckOnPost) {
    Dataset ds;
    Fill(ds, {{"Paul", "", "10"}, {"Pierre", "", "200"}, {"Jean-Paul", "", "30"}, {"Zo\xE9", "", ""}});
    ds.SetIndexFieldNames("F01");
    int eventCalls = 0;
    // The predicate and the event must both accept a record. Pierre fails on the name, while the
    // record with no number passes both through the null checks.
    ds.SetFilterPredicate([](const RecordAccess& r) {
        return r.Text(0).find("Paul") != std::string_view::npos || r.IsNull(2);
    });
    ds.SetOnFilterRecord([&](const RecordAccess& r) {
        ++eventCalls;
        return r.IsNull(2) || r.Number(2) < 100;
    });
    EXPECT_EQ(ds.RecordCount(), 4) << "nothing applies before Filtered";
    EXPECT_EQ(eventCalls, 0);
    ds.SetFiltered(true);
    EXPECT_EQ(Column(ds, 0), (std::vector<std::string>{"Jean-Paul", "Paul", "Zo\xE9"}));
    EXPECT_GT(eventCalls, 0);

    // A record edited so that it fails the filter leaves the set.
    ASSERT_TRUE(ds.Locate("F01", "Paul"));
    ds.Edit();
    ds.SetFieldText(2, "150");
    ds.Post();
    EXPECT_EQ(Column(ds, 0), (std::vector<std::string>{"Jean-Paul", "Zo\xE9"}));
    // Paul, now at 150, is turned down by the event and leaves the set, so the record after it in
    // the order becomes current.
    EXPECT_EQ(ds.FieldText(0), "Zo\xE9");

    // Removing the event filters again at once. Paul returns, because only the event had refused
    // him.
    ds.SetOnFilterRecord(nullptr);
    EXPECT_EQ(Column(ds, 0), (std::vector<std::string>{"Jean-Paul", "Paul", "Zo\xE9"}));
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(ds.FieldText(0), "Zo\xE9") << "the current record survives the change";
    // Filtering is off here; the text is simply kept and handed back as given.
    ds.SetFilterText("F01='Paul*'");
    EXPECT_EQ(ds.FilterText(), "F01='Paul*'");
}

TEST(Observers, FollowChanges) {
    Dataset ds;
    Fill(ds, {{"a", "", ""}, {"b", "", ""}});
    Recorder rec;
    // Attached only after filling, so the counts start at zero and cover just the steps below.
    ds.AddObserver(&rec);
    ds.Next();
    EXPECT_EQ(rec.currents, 1);
    ds.Edit();
    ds.SetFieldText(0, "x");
    EXPECT_EQ(rec.states, 1);
    // The row is the display row counted from 0, so the second record reports 1.
    EXPECT_EQ(rec.dataRows, (std::vector<int>{1}));
    ds.Post();
    EXPECT_EQ(rec.states, 2);
    // Post may itself announce a changed set, so the count is taken anew and only its growth is
    // checked.
    int sets = rec.sets;
    ds.SetIndexFieldNames("F01");
    EXPECT_GT(rec.sets, sets);
    // rec is declared after ds and destroyed before it, so it is detached here. The state count
    // staying at 2 shows that Close no longer reaches it.
    ds.RemoveObserver(&rec);
    ds.Close();
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(rec.states, 2);
    EXPECT_THROW(ds.Edit(), DatasetError);
}
