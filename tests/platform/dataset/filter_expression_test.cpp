/*
 * Checks a small filter language from both ends: text is parsed once against a list of field
 * definitions, and the result is then asked about records one at a time. Large tables of
 * expression, record and outcome pin the meaning of comparisons, wildcards, nulls and precedence,
 * and a further table lists text that must already fail while parsing. Limits on nesting, very
 * long flat expressions and the lifetime of copies have tests of their own. Wildcard matching is
 * also compared with a simple reference algorithm on random words. Records come from a small
 * in-memory class in which empty text means null.
 */
#include "platform/dataset/filter_expression.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/dataset/ansi_fold.h"
#include "support/small_database.h"

namespace morvane::dataset {
namespace {

// F01..F23 of a database whose F05 and F06 are of type Nombre.
std::vector<FieldDef> MainFields() {
    // The positions count from 0, so 4 and 5 are F05 and F06.
    return test::TemplateFields({4, 5});
}

// Holds each field as text, plus a parsed number for number fields. Fields that are not named stay
// empty and so count as null. Number returns 0 for a null field, so a caller must ask IsNull to
// tell it from a real zero.
class TestRecord : public RecordAccess {
public:
    // Values by field name; a number field's value is given in its text form.
    TestRecord(const std::vector<FieldDef>& fields, std::vector<std::pair<std::string, std::string>> values)
        : texts_(fields.size()), numbers_(fields.size(), 0) {
        for (auto& [name, value] : values) {
            // The names given by a test must match in exact case here; ignoring case is left to
            // the parser under test.
            std::size_t i = 0;
            while (i < fields.size() && fields[i].name != name) ++i;
            // A misspelt name would otherwise leave the intended field null, and cases expecting
            // Fail would pass for the wrong reason.
            if (i == fields.size()) throw std::logic_error("test names an unknown field " + name);
            // This has to come before the move in the next line, which takes the text out of
            // value. Empty text is skipped because std::stod throws on it.
            if (fields[i].kind == FieldKind::Number && !value.empty()) numbers_[i] = std::stod(value);
            texts_[i] = std::move(value);
        }
    }
    // The view points into texts_, so it must not outlive the record. at() turns an index outside
    // the field list into an exception.
    std::string_view Text(int field) const override { return texts_.at(field); }
    bool IsNull(int field) const override { return texts_.at(field).empty(); }
    double Number(int field) const override { return numbers_.at(field); }

private:
    std::vector<std::string> texts_;
    std::vector<double> numbers_;
};

enum Expect { Pass, Fail };

// One row of the table: the filter text, the fields that have a value, and the outcome. An empty
// record means that every field is null.
struct Case {
    const char* expression;
    std::vector<std::pair<std::string, std::string>> record;
    Expect expect;
};

// Null makes a comparison unknown, not false, and NOT leaves unknown as it is: both F05 = 3 and
// NOT (F05 = 3) fail on a null F05. Division by zero and text that is no number behave the same
// way, so F05 / 0 = 1 and its negation both fail. Only IS NULL, or equality with NULL or BLANK,
// selects such records.
TEST(FilterExpressionTest, EvaluatesCasesAgainstOneRecord) {
    const std::vector<FieldDef> fields = MainFields();
    // The star is a wildcard only at the start or end of a literal compared with =. Thus 'paul*'
    // matches PAULINE, but 'pa*ul' needs a real star, and so do <> and LIKE, where it is an
    // ordinary character. In turn, % and _ mean something only to LIKE: '5_' with = does not match
    // 50.
    const std::vector<Case> cases = {
        // equality, case, blanks and accents
        {"F01='Dupont'", {{"F01", "Dupont"}}, Pass},
        {"f01 = 'DUPONT'", {{"F01", "dupont"}}, Pass},
        {"F01='Dupont'", {{"F01", "Dupont-Aignan"}}, Fail},
        {"F01='Paris '", {{"F01", "Paris"}}, Fail},
        {"F01='\xC9lise'", {{"F01", "\xE9LISE"}}, Pass},
        {"F01='Elise'", {{"F01", "\xC9lise"}}, Fail},
        {"F01<>'Dupont'", {{"F01", "Martin"}}, Pass},
        {"F01<>'Dupont'", {{"F01", "DUPONT"}}, Fail},
        {"F01<>'Dupont'", {}, Fail},
        // '*' in '=' literals
        {"F02='paul*'", {{"F02", "Paul"}}, Pass},
        {"F02='paul*'", {{"F02", "PAULINE"}}, Pass},
        {"F02='paul*'", {{"F02", "paul-henri"}}, Pass},
        {"F02='paul*'", {{"F02", "Jean-Paul"}}, Fail},
        {"F02='paul*'", {{"F02", "Pau"}}, Fail},
        {"F02='*paul'", {{"F02", "Jean-PAUL"}}, Pass},
        {"F02='*paul'", {{"F02", "Pauline"}}, Fail},
        {"F02='*au*'", {{"F02", "Pauline"}}, Pass},
        {"F02='*au*'", {{"F02", "Pierre"}}, Fail},
        {"F02='*5_*'", {{"F02", "x5_y"}}, Pass},
        {"F02='*5_*'", {{"F02", "x50y"}}, Fail},
        {"F02='pa*ul'", {{"F02", "pa*ul"}}, Pass},
        {"F02='pa*ul'", {{"F02", "paul"}}, Fail},
        {"F02='*'", {{"F02", "x"}}, Pass},
        {"F02='*'", {}, Fail},
        {"F02<>'paul*'", {{"F02", "Paul"}}, Pass},
        {"F02<>'paul*'", {{"F02", "PAUL*"}}, Fail},
        {"F02>='paul*'", {{"F02", "paulz"}}, Pass},
        {"F02='50%'", {{"F02", "50%"}}, Pass},
        {"F02='5_'", {{"F02", "50"}}, Fail},
        // LIKE
        {"F02 like '%aul%'", {{"F02", "Paul"}}, Pass},
        {"F02 like '%aul%'", {{"F02", "Jean-Paul"}}, Pass},
        {"F02 like '%aul%'", {{"F02", "Pierre"}}, Fail},
        {"F02 LIKE '%AUL%'", {{"F02", "paul"}}, Pass},
        {"F01 like 'Dupont'", {{"F01", "dupont"}}, Pass},
        {"F01 like 'Dupont'", {{"F01", "Dupont-Aignan"}}, Fail},
        {"F01 like 'D_pont'", {{"F01", "Dupont"}}, Pass},
        {"F01 like 'D_pont'", {{"F01", "Dpont"}}, Fail},
        {"F01 like 'a%b%c'", {{"F01", "aXbYc"}}, Pass},
        {"F01 like 'a%b%c'", {{"F01", "abc"}}, Pass},
        {"F01 like 'a%b%c'", {{"F01", "aXcYb"}}, Fail},
        {"F01 like 'ab%ba'", {{"F01", "aba"}}, Fail},
        {"F01 like '%b'", {{"F01", "abab"}}, Pass},
        {"F01 like '%b'", {{"F01", "abba"}}, Fail},
        {"F01 like '%_%_%'", {{"F01", "ab"}}, Pass},
        {"F01 like '%_%_%'", {{"F01", "a"}}, Fail},
        {"F01 like '%'", {{"F01", "x"}}, Pass},
        {"F01 like '%'", {}, Fail},
        {"F01 like 'paul*'", {{"F01", "Pauline"}}, Fail},
        {"F01 like 'paul*'", {{"F01", "Paul*"}}, Pass},
        {"F01 not like 'a%'", {{"F01", "bcd"}}, Pass},
        {"F01 NOT LIKE 'a%'", {{"F01", "abc"}}, Fail},
        {"F01 not like 'a%'", {}, Fail},
        {"'abc' like 'A%'", {}, Pass},
        // quotes
        {"F01='O''Brien'", {{"F01", "o'brien"}}, Pass},
        {"F01='say \"hi\"'", {{"F01", "Say \"HI\""}}, Pass},
        {"F01='O''Malley*'", {{"F01", "O'Malley's"}}, Pass},
        {"F01=''''", {{"F01", "'"}}, Pass},
        // numbers
        {"F05<136", {{"F05", "135"}}, Pass},
        {"F05<136", {{"F05", "136"}}, Fail},
        {"F05<136", {}, Fail},
        {"F05<=136", {{"F05", "136"}}, Pass},
        {"F05>=136.5", {{"F05", "136"}}, Fail},
        {"F05>-9", {{"F05", "-5"}}, Pass},
        {"F05>-9", {{"F05", "-10"}}, Fail},
        {"F05 > .5", {{"F05", "1"}}, Pass},
        {"F05 = 2e3", {{"F05", "2000"}}, Pass},
        {"F05 = 1.5", {{"F05", "1.5"}}, Pass},
        {"136 > F05", {{"F05", "135"}}, Pass},
        {"F05='136'", {{"F05", "136"}}, Pass},
        {"F05=' 12,5 '", {{"F05", "12.5"}}, Pass},
        {"F05<'-3'", {{"F05", "-4"}}, Pass},
        {"F05='13*'", {{"F05", "136"}}, Pass},
        {"F05='13*'", {{"F05", "236"}}, Fail},
        {"F05 like '%3%'", {{"F05", "136"}}, Pass},
        {"F05 like '%3%'", {{"F05", "16"}}, Fail},
        {"F05 + 1 > 136", {{"F05", "136"}}, Pass},
        {"F05 * 2 - 10 / 5 = 270", {{"F05", "136"}}, Pass},
        {"-F05 = -136", {{"F05", "136"}}, Pass},
        {"F05 - -1 = 137", {{"F05", "136"}}, Pass},
        {"F05 = F06", {{"F05", "3"}, {"F06", "3"}}, Pass},
        {"F05 = F06", {{"F05", "3"}}, Fail},
        {"F05 / 0 = 1", {{"F05", "5"}}, Fail},
        {"NOT (F05 / 0 = 1)", {{"F05", "5"}}, Fail},
        {"F05 / F06 < 1", {{"F05", "5"}, {"F06", "0"}}, Fail},
        // text fields against numbers: read as a number per record
        {"F02 < 136", {{"F02", "5"}}, Pass},
        {"F02 < 136", {{"F02", "200"}}, Fail},
        {"F02 < 136", {{"F02", "abc"}}, Fail},
        {"NOT (F02 < 136)", {{"F02", "abc"}}, Fail},
        {"F02 = 5", {{"F02", " 5,0 "}}, Pass},
        {"F02 + 1 = 6", {{"F02", "5"}}, Pass},
        {"-F02 = -5", {{"F02", "5"}}, Pass},
        {"F05 = F02", {{"F05", "7"}, {"F02", "7.0"}}, Pass},
        {"F02 = '5'", {{"F02", "5.0"}}, Fail},
        // nulls
        {"F14 IS NULL", {}, Pass},
        {"F14 IS NULL", {{"F14", "x"}}, Fail},
        {"F14 is not null", {{"F14", "x"}}, Pass},
        {"F14 Is Not Null", {}, Fail},
        {"F05 IS NULL", {}, Pass},
        {"F05 IS NOT NULL", {{"F05", "0"}}, Pass},
        {"F01 = NULL", {}, Pass},
        {"F01 = BLANK", {{"F01", "x"}}, Fail},
        {"F01 <> 'CA' or F01 = blank", {}, Pass},
        {"F01 > ''", {{"F01", "A"}}, Pass},
        {"F01 > ''", {}, Fail},
        {"F01 = ''", {}, Fail},
        {"NOT (F05 = 3)", {}, Fail},
        {"NOT (F05 = 3)", {{"F05", "4"}}, Pass},
        {"F02 + 1 IS NULL", {{"F02", "abc"}}, Pass},
        // logic and precedence
        {"F01='a' or F02='b' and F03='c'", {{"F01", "a"}}, Pass},
        {"(F01='a' or F02='b') and F03='c'", {{"F01", "a"}}, Fail},
        {"not F01='a' and F02='b'", {{"F01", "x"}, {"F02", "b"}}, Pass},
        {"not F01='a' and F02='b'", {{"F01", "a"}, {"F02", "b"}}, Fail},
        {"NOT NOT F01='a'", {{"F01", "a"}}, Pass},
        {"F01='a' OR F02='b'", {{"F02", "b"}}, Pass},
        {"F01='a' AND F02='b'", {{"F02", "b"}}, Fail},
        {"NOT (F01='a' AND F02='b')", {{"F02", "x"}}, Pass},
        {"NOT (F01='a' OR F02='b')", {{"F02", "x"}}, Fail},
        {"F01='Dupont' and F03='Paris'", {{"F01", "Dupont"}, {"F03", "Paris"}}, Pass},
        {"F01='Dupont' and F03='Paris'", {{"F01", "Dupont"}, {"F03", "Lyon"}}, Fail},
        {"F02='paul*' and (F05<136 or F14 IS NOT NULL)",
         {{"F02", "Pauline"}, {"F05", "200"}, {"F14", "x"}},
         Pass},
        {"F02='paul*' and (F05<136 or F14 IS NOT NULL)", {{"F02", "Pauline"}, {"F05", "200"}}, Fail},
        {"F02='paul*' and (F05<136 or F14 IS NOT NULL)", {{"F02", "Pauline"}, {"F14", "x"}}, Pass},
        {"F02='paul*' and (F05<136 or F14 IS NOT NULL)", {{"F02", "Pierre"}, {"F05", "1"}}, Fail},
        {"F02='paul*'and(F05<136)", {{"F02", "paul"}, {"F05", "1"}}, Pass},
        // text order: case ignored, accents just after their letter
        {"F01 < 'b'", {{"F01", "A"}}, Pass},
        {"F01 < 'b'", {{"F01", "ab"}}, Pass},
        {"F01 < 'b'", {{"F01", "B"}}, Fail},
        {"F01 <= 'b'", {{"F01", "B"}}, Pass},
        {"F01 > 'e'", {{"F01", "\xE9"}}, Pass},
        {"F01 < 'f'", {{"F01", "\xC9"}}, Pass},
        {"F01 >= '\xC9'", {{"F01", "\xE9"}}, Pass},
        {"F01 > 'ef'", {{"F01", "\351a"}}, Fail},  // \351 is 0xE9
        {"F01 < F02", {{"F01", "abc"}, {"F02", "ABD"}}, Pass},
        {"F01 = F02", {{"F01", "abc"}, {"F02", "ABC"}}, Pass},
        {"'b' > F01", {{"F01", "a"}}, Pass},
        // functions and spacing
        {"Upper(F01) = 'ALWAYS'", {{"F01", "always"}}, Pass},
        {"lower( F01 ) like 'al%'", {{"F01", "ALWAYS"}}, Pass},
        {"\tF01\r\n=\n'a'  ", {{"F01", "a"}}, Pass},
    };
    // The types of the operands choose the comparison. F02 < 136 reads the text field as a number,
    // so "200" fails by value, whereas F02 = '5' compares text and refuses "5.0". For F05 = '13*'
    // the number's text form is matched, so 136 passes and 236 does not.
    for (const Case& c : cases) {
        // Names the expression in a failure message, since all cases share the same assertion.
        SCOPED_TRACE(c.expression);
        const FilterExpression filter = FilterExpression::Parse(c.expression, fields);
        EXPECT_EQ(filter.Matches(TestRecord(fields, c.record)), c.expect == Pass);
    }
}

TEST(FilterExpressionTest, RejectsBadTextAndUnknownFields) {
    const std::vector<FieldDef> fields = MainFields();
    // The field types matter as well as the grammar. F05 = 'abc' is refused because F05 is a
    // number field and the literal can never be one, while a text field may be compared with a
    // number. Some entries are well-formed pieces in the wrong place, such as a bare F01 with no
    // comparison, or a LIKE whose pattern is not a literal.
    const std::vector<std::string> bad = {
        "F01='O'Brien'",  // a box text with a single quote
        "F24='x'",        // no such field
        "F1='x'",
        "Name='x'",
        "F01=",
        "F01 = 'abc",
        "(F01='a'",
        "F01='a')",
        "F01",
        "F01 and F02='a'",
        "F01='a' and",
        "AND",
        "F01='a' F02='b'",
        "F01='a'='b'",
        "F01 == 'a'",
        "F01 @ 'a'",
        "F01 = \"a\"",
        "F01 NOT 'a'",
        "F01 IS 'x'",
        "F01 IS NOT",
        "F01 < NULL",
        "NULL = NULL",
        "F01 like F02",
        "F01 like 5",
        "F05 + 1 like '1%'",
        "F05='abc'",
        "F05 < ''",
        "F05 + 'x' > 1",
        "-F02 = '*'",
        "F01 = 136abc",
        "F01 = 1..2",
        "F01 = 1e999",
        "Upper(F05) = 'x'",
        "Upper(F01 = 'x') = 'y'",
        "F01 = 'a' and 5",
        "()",
        "\xE9=1",
    };
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        // The error has to come from Parse, before a record is looked at, so a user hears of a bad
        // filter even when the set is empty.
        EXPECT_THROW(FilterExpression::Parse(text, fields), FilterSyntaxError);
    }
}

TEST(FilterExpressionTest, EmptyTextLetsEveryRecordPass) {
    const std::vector<FieldDef> fields = MainFields();
    const TestRecord empty(fields, {});
    // Text of blanks, tabs or line ends counts as no filter at all. The record used here has only
    // null fields, which an ordinary comparison would refuse, so passing shows that nothing is
    // evaluated.
    for (const char* text : {"", "   ", "\t\r\n"}) {
        const FilterExpression filter = FilterExpression::Parse(text, fields);
        EXPECT_TRUE(filter.IsEmpty());
        EXPECT_TRUE(filter.Matches(empty));
    }
    // A default-constructed filter acts like one parsed from empty text, so callers need no
    // special case for it.
    EXPECT_TRUE(FilterExpression().Matches(empty));
    EXPECT_FALSE(FilterExpression::Parse("F01='a'", fields).IsEmpty());
}

TEST(FilterExpressionTest, NestingIsBoundedAndLongExpressionsWork) {
    const std::vector<FieldDef> fields = MainFields();
    const TestRecord rec(fields, {{"F01", "a"}, {"F05", "3"}});
    // The limit is taken from the class, so the tests on either side of it follow if the constant
    // changes.
    const int max = FilterExpression::kMaxDepth;
    // Repeats the opening and closing text around one core: a depth of 2 with brackets around x
    // gives ((x)). An empty closing text serves the prefix operators.
    auto nested = [](int depth, const std::string& open, const std::string& inner, const std::string& close) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += open;
        s += inner;
        for (int i = 0; i < depth; ++i) s += close;
        return s;
    };
    // Exactly the permitted depth must still work, and one level more must be refused.
    EXPECT_TRUE(FilterExpression::Parse(nested(max, "(", "F01='a'", ")"), fields).Matches(rec));
    EXPECT_THROW(FilterExpression::Parse(nested(max + 1, "(", "F01='a'", ")"), fields), FilterSyntaxError);
    static_assert(FilterExpression::kMaxDepth % 2 == 0);  // an even run of NOT keeps the truth
    EXPECT_TRUE(FilterExpression::Parse(nested(max, "NOT ", "F01='a'", ""), fields).Matches(rec));
    // One NOT fewer makes the run odd, so the result flips. This shows that each NOT is really
    // applied and not dropped.
    EXPECT_FALSE(FilterExpression::Parse(nested(max - 1, "NOT ", "F01='a'", ""), fields).Matches(rec));
    // NOT and unary minus count towards the same kind of limit as brackets, since they nest
    // without any closing mark.
    EXPECT_THROW(FilterExpression::Parse(nested(max + 1, "NOT ", "F01='a'", ""), fields), FilterSyntaxError);
    EXPECT_THROW(FilterExpression::Parse(nested(max + 1, "-", "F05 = 1", ""), fields), FilterSyntaxError);
    // Far beyond the limit the parser must stop with a syntax error before the depth exhausts the
    // call stack. The text is also incomplete, but that must not matter.
    EXPECT_THROW(FilterExpression::Parse(nested(100000, "(", "", ""), fields), FilterSyntaxError);
    // Each level here opens its bracket behind an AND, so the depth must be carried through the
    // logical operators as well as through directly adjacent brackets.
    EXPECT_THROW(FilterExpression::Parse(nested(100000, "(F01='a' and ", "F01='a'", ")"), fields),
                 FilterSyntaxError);

    // Long flat chains are not nesting: they must parse and evaluate without deep recursion.
    std::string orChain, andChain, sum = "F05";
    // Each chain is built so that its last term decides. None of the x values equals the record's
    // a, and every LIKE term is true, so the evaluator has to go through all 50000 terms before it
    // reaches the answer.
    for (int i = 0; i < 50000; ++i) {
        orChain += "F01='x" + std::to_string(i) + "' or ";
        andChain += "F01 like '%a%' and ";
        sum += " + 1";
    }
    // The capital A matches the record's small a, since comparisons ignore case.
    orChain += "F01='A'";
    andChain += "F05 = 3";
    EXPECT_TRUE(FilterExpression::Parse(orChain, fields).Matches(rec));
    EXPECT_TRUE(FilterExpression::Parse(andChain, fields).Matches(rec));
    // F05 is 3 and 50000 ones are added, which gives 50003. A lost or repeated term would change
    // the sum.
    EXPECT_TRUE(FilterExpression::Parse(sum + " = 50003", fields).Matches(rec));
    // The literal is a prefix of 100000 letters followed by a wildcard, and the value is one
    // letter longer in the other case. Length, case folding and the trailing star are thus tested
    // together.
    EXPECT_TRUE(FilterExpression::Parse("F01 = '" + std::string(100000, 'a') + "*'", fields)
                    .Matches(TestRecord(fields, {{"F01", std::string(100001, 'A')}})));
}

// The greedy LIKE matcher against a plain dynamic-programming one, on words over a
// tiny alphabet (with an accented letter in both cases), where every way of placing
// '%' and '_' gets tried; values run past 16 bytes so that block scans are reached.
bool ReferenceLike(const std::string& s, const std::string& p) {
    // Cell m[i][j] tells whether the first i characters of the value match the first j of the
    // pattern. The extra row and column stand for the empty beginnings.
    std::vector<std::vector<bool>> m(s.size() + 1, std::vector<bool>(p.size() + 1, false));
    m[0][0] = true;
    // An empty value matches only a pattern made up of % signs, so truth spreads along this row
    // until the first other character.
    for (std::size_t j = 1; j <= p.size(); ++j) m[0][j] = m[0][j - 1] && p[j - 1] == '%';
    // Each cell needs its left, upper and diagonal neighbours, which this loop order has already
    // filled.
    for (std::size_t i = 1; i <= s.size(); ++i)
        for (std::size_t j = 1; j <= p.size(); ++j) {
            // A % either stands for nothing, taking the cell to the left, or swallows one more
            // character, taking the cell above. For value ab and pattern a%, the a matches, then %
            // matches nothing at i = 1 and the b at i = 2, so the last cell is true. Any other
            // character consumes one from each side.
            const char c = p[j - 1];
            if (c == '%')
                m[i][j] = m[i][j - 1] || m[i - 1][j];
            else
                m[i][j] = m[i - 1][j - 1] && (c == '_' || FoldCase(c) == FoldCase(s[i - 1]));
        }
    return m[s.size()][p.size()];
}

TEST(FilterExpressionTest, LikeAgreesWithReferenceMatcher) {
    const std::vector<FieldDef> fields = MainFields();
    // A constant seed, so a mismatch turns up again on the next run.
    std::mt19937 random(20240611);
    // Returns a word of 0 to maxLength letters drawn from the alphabet. The length of the alphabet
    // leaves out the terminating zero, so that byte is never picked.
    auto word = [&](const char* alphabet, int maxLength) {
        std::string w(random() % (maxLength + 1), ' ');
        const std::size_t n = std::char_traits<char>::length(alphabet);
        for (char& c : w) c = alphabet[random() % n];
        return w;
    };
    int matches = 0;
    for (int i = 0; i < 20000; ++i) {
        // The pattern alphabet has no quote, so the word can be placed between quotes as it is.
        // Letters in both cases, an accented capital and both wildcards occur.
        const std::string pattern = word("aAb\xC9%_", 7);
        // Odd rounds use short values, where matches are frequent; even rounds go up to 40
        // characters to reach the long scans.
        std::string value = word("abB\xE9", i % 2 ? 9 : 40);
        // An empty value would be null, which no LIKE accepts, while the reference lets % match
        // empty text. Replacing it keeps the two comparable.
        if (value.empty()) value = "a";
        const bool got = FilterExpression::Parse("F01 like '" + pattern + "'", fields)
                             .Matches(TestRecord(fields, {{"F01", value}}));
        ASSERT_EQ(got, ReferenceLike(value, pattern)) << value << " like " << pattern;
        matches += got;
    }
    EXPECT_GT(matches, 1000);  // the sample must exercise matches as well as misses
}

TEST(FilterExpressionTest, CopiesShareTheCompiledExpression) {
    const std::vector<FieldDef> fields = MainFields();
    // Declared outside the block so that it outlives the filter it is copied from. Both calls
    // below run after that filter is gone, so the copy has to keep the compiled expression alive
    // by itself.
    std::function<bool(const RecordAccess&)> predicate;
    {
        const FilterExpression filter = FilterExpression::Parse("F02 like '%aul%'", fields);
        predicate = filter;
    }
    EXPECT_TRUE(predicate(TestRecord(fields, {{"F02", "Jean-Paul"}})));
    EXPECT_FALSE(predicate(TestRecord(fields, {{"F02", "Pierre"}})));
}

// The cases of the outside test suite: fields ID (integer) and NAME, record i has
// ID i and NAME 'TestName' + i. Comparisons here always ignore case, as the program
// sets that option once for good.
class OutsideSuiteTest : public ::testing::Test {
protected:
    std::vector<FieldDef> fields_ = {{"ID", FieldKind::Number, 0}, {"NAME", FieldKind::Text, 50}};

    // Returns the ID of each matching record in the order given, so expected lists must follow the
    // order of the records and not the size of the numbers.
    std::vector<int> Select(const std::string& text, const std::vector<TestRecord>& records) const {
        const FilterExpression filter = FilterExpression::Parse(text, fields_);
        std::vector<int> ids;
        for (std::size_t i = 0; i < records.size(); ++i)
            if (filter.Matches(records[i])) ids.push_back(static_cast<int>(records[i].Number(0)));
        return ids;
    }
    // Builds fifteen records. The sign applies to the ID only: with -1 the third record has ID -3
    // but is still named TestName3.
    std::vector<TestRecord> Standard(int sign = 1) const {
        std::vector<TestRecord> records;
        for (int i = 1; i <= 15; ++i)
            records.emplace_back(
                fields_, std::vector<std::pair<std::string, std::string>>{
                             {"ID", std::to_string(sign * i)}, {"NAME", "TestName" + std::to_string(i)}});
        return records;
    }
};

TEST_F(OutsideSuiteTest, StringIntegerAndNegativeFilters) {
    const std::vector<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // A leading star fixes the end of the text: '*Name5' takes TestName5 but not TestName15. In
    // -id-ID=-4 the first minus is a sign and the second a subtraction, so ID 2 gives -2 - 2 = -4;
    // the two spellings also name the same field.
    const std::vector<std::pair<std::string, std::vector<int>>> cases = {
        {"(name='TestName3')", {3}},
        {"(name='*Name5')", {5}},
        {"(name='*name3')", {3}},
        {"(name='testname3')", {3}},
        {"(name='*name*')", all},
        {"(name='*neme*')", {}},
        {"(name='*a*') and (name='*m*')", all},
        {"(id>4) and (id<9)", {5, 6, 7, 8}},
        {"-id-ID=-4", {2}},
        {"", all},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Select(text, Standard()), expected);
    }
    // The IDs run downwards from -1, so the matches come out as -5 to -8 in that order. The next
    // line reaches the same bounds through arithmetic in brackets: -8-1 is -9 and -3-1 is -4.
    EXPECT_EQ(Select("(id>-9) and (id<-4)", Standard(-1)), (std::vector<int>{-5, -6, -7, -8}));
    EXPECT_EQ(Select("(id>(-8-1)) and (id<(-3-1))", Standard(-1)), (std::vector<int>{-5, -6, -7, -8}));
}

TEST_F(OutsideSuiteTest, QuotesInsideLiterals) {
    std::vector<TestRecord> records = Standard();
    // Only the first three names are replaced. The others contain no quotes and must not show up
    // in either result.
    records[0] = TestRecord(fields_, {{"ID", "1"}, {"NAME", "O'Malley"}});
    records[1] = TestRecord(fields_, {{"ID", "2"}, {"NAME", "\"Magic\" Mushroom"}});
    records[2] = TestRecord(fields_, {{"ID", "3"}, {"NAME", "O'Malley's \"Magic\" Mushroom"}});
    // Double quotes are ordinary characters inside a literal. A single quote has to be doubled, as
    // in the next line, where the closing star also accepts an empty rest and so keeps record 1.
    EXPECT_EQ(Select("(name='*\"Magic\"*')", records), (std::vector<int>{2, 3}));
    EXPECT_EQ(Select("(name='O''Malley*')", records), (std::vector<int>{1, 3}));
}

TEST(FilterExpressionTest, DocumentedVendorCases) {
    const std::vector<FieldDef> fields = {
        {"State", FieldKind::Text, 2}, {"Country", FieldKind::Text, 20}, {"Total", FieldKind::Number, 0}};
    // Lists the matching records by their first field, each followed by a blank, with a dash for a
    // null one. One short string thus shows which records passed and in what order.
    auto select = [&](const std::string& text, const std::vector<TestRecord>& records) {
        const FilterExpression filter = FilterExpression::Parse(text, fields);
        std::string out;
        for (const TestRecord& r : records)
            if (filter.Matches(r)) out += std::string(r.Text(0).empty() ? "-" : r.Text(0)) + " ";
        return out;
    };
    // The last record is entirely null. It is missing from State <> 'CA' and from the negated
    // equality, and appears only where the filter asks for BLANK or IS NULL.
    const std::vector<TestRecord> states = {TestRecord(fields, {{"State", "CA"}}),
                                            TestRecord(fields, {{"State", "MA"}}),
                                            TestRecord(fields, {{"State", "ME"}}), TestRecord(fields, {})};
    EXPECT_EQ(select("State = 'CA'", states), "CA ");
    EXPECT_EQ(select("State <> 'CA'", states), "MA ME ");
    EXPECT_EQ(select("State <> 'CA' or State = BLANK", states), "MA ME - ");
    EXPECT_EQ(select("State IS NULL", states), "- ");
    EXPECT_EQ(select("not (State = 'CA')", states), "MA ME ");
    EXPECT_EQ(select("State = 'M*'", states), "MA ME ");
    EXPECT_EQ(select("State = 'ca'", states), "CA ");

    const std::vector<TestRecord> countries = {TestRecord(fields, {{"State", "1"}, {"Country", "France"}}),
                                               TestRecord(fields, {{"State", "2"}, {"Country", "Fiji"}}),
                                               TestRecord(fields, {{"State", "3"}, {"Country", "Peru"}})};
    EXPECT_EQ(select("Country LIKE 'F%'", countries), "1 2 ");

    // 96 and 100 lie around each bound: 96 + 5 is 101 and passes, 96 - 7 is exactly 89 and so
    // fails <>, 96 / 4 is 24 and not 25, and 96 * 100 stays below 9700.
    const std::vector<TestRecord> totals = {TestRecord(fields, {{"State", "a"}, {"Total", "96"}}),
                                            TestRecord(fields, {{"State", "b"}, {"Total", "100"}})};
    EXPECT_EQ(select("Total + 5 > 100", totals), "a b ");
    EXPECT_EQ(select("Total - 7 <> 89", totals), "b ");
    EXPECT_EQ(select("Total / 4 = 25", totals), "b ");
    EXPECT_EQ(select("Total * 100 > 9700", totals), "b ");
}

}  // namespace
}  // namespace morvane::dataset
