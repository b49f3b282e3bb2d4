/*
 * Translates a filter text into a flat program of nodes and tests records against it.
 * FilterCompiler reads one token at a time and descends through OR, AND, NOT, comparison and
 * arithmetic, adding each node after its children and choosing a specialised leaf where the
 * operand types allow one. Program::Eval then walks the nodes by index from the root, with
 * EvalText and EvalNumber fetching values. Conditions have three outcomes, as in SQL: a null
 * operand makes a comparison Unknown, and a record matches on True alone. Compilation fills the
 * program, and evaluation changes nothing in it.
 */
#include "platform/dataset/filter_expression.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/dataset/ansi_fold.h"
#include "platform/dataset/folded_search.h"

#if defined(__GNUC__)
// Keeps the Eval functions out of the dispatcher, so that it stays small and recursion through it
// does not carry their local variables. Elsewhere the macro is empty and the compiler decides.
#define NOINLINE __attribute__((noinline))
#else
#define NOINLINE
#endif

namespace morvane::dataset {
namespace {

// Unknown is the outcome of a comparison with a null or a value that is no number. It must stay
// apart from False, because NOT turns False into True and leaves Unknown as it is.
enum class Truth : std::uint8_t { False, True, Unknown };
enum class Op : std::uint8_t { Eq, Ne, Lt, Le, Gt, Ge };
enum class ArithOp : std::uint8_t { Add, Sub, Mul, Div };

// The condition kinds are what Eval handles; the value kinds belong to EvalText and EvalNumber.
enum class Kind : std::uint8_t {
    // conditions
    Const,  // truth
    And,    // children [first, first + count)
    Or,
    Not,          // a
    TextCmpLit,   // text of a against a literal: s1 = lower case, s2 = accent-free lower case
    TextPrefix,   // text of a begins with s1 (lower case)
    TextCmp,      // text of a against text of b
    Like,         // text of a against likes[s1]; negate for NOT LIKE
    NumFieldCmp,  // number field `field` against `number`
    NumCmp,       // number of a against number of b
    IsNull,       // a is null; negate for IS NOT NULL
    // values
    Field,  // field, fieldKind
    Str,    // strings[s1], raw
    Num,    // number
    Arith,  // children with childOps
    Neg,    // a
};

// One node for every kind, of which each uses just the members named beside it in Kind. Links are
// indexes into the program's vectors rather than pointers, since those vectors grow while
// compiling; -1 stands for none.
struct Node {
    Kind kind;
    Op op = Op::Eq;
    Truth truth = Truth::False;
    bool negate = false;
    FieldKind fieldKind = FieldKind::Text;
    int field = -1;
    int a = -1;
    int b = -1;
    int s1 = -1;
    int s2 = -1;
    int first = 0;
    int count = 0;
    double number = 0;
};

// A LIKE pattern cut at its '%' runs; each piece is searched for in turn, leftmost
// first, which finds a match whenever one exists and never backtracks.
using LikePiece = FoldedPattern;

// The pieces hold no empty ones: 'a%%b' gives two and '%' alone none. The anchors say whether the
// first piece must stand at the start and the last one at the end of the value.
struct LikePattern {
    std::vector<LikePiece> pieces;
    bool hasPercent = false;
    bool anchoredStart = false;
    bool anchoredEnd = false;
    std::size_t minLength = 0;
};

inline std::uint8_t Lower(char c) {
    return kLowerTable[static_cast<std::uint8_t>(c)];
}
inline std::uint8_t Base(char c) {
    return kBaseTable[static_cast<std::uint8_t>(c)];
}

bool LikeMatches(std::string_view s, const LikePattern& like) {
    // Without '%' the whole pattern is one piece and the lengths must agree. They are compared
    // first because MatchesAt gets a pointer without a length.
    if (!like.hasPercent) return s.size() == like.pieces[0].Size() && like.pieces[0].MatchesAt(s.data());
    // Keeps the anchored tests below inside the value, and the subtraction for the tail from
    // wrapping. It also rejects 'ab%ba' against "aba", where start and end would share the b.
    if (s.size() < like.minLength) return false;
    std::size_t pos = 0;
    std::size_t firstFree = 0;
    std::size_t endFree = like.pieces.size();
    std::size_t limit = s.size();
    if (like.anchoredStart) {
        if (!like.pieces[0].MatchesAt(s.data())) return false;
        pos = like.pieces[0].Size();
        firstFree = 1;
    }
    if (like.anchoredEnd) {
        const LikePiece& tail = like.pieces.back();
        // The end is settled before the middle, so that the pieces between are searched for in
        // front of the tail only.
        limit = s.size() - tail.Size();
        if (!tail.MatchesAt(s.data() + limit)) return false;
        --endFree;
    }
    for (std::size_t i = firstFree; i < endFree; ++i) {
        const std::size_t at = like.pieces[i].Find(s, pos, limit);
        if (at == std::string_view::npos) return false;
        // The next search starts behind this match, so pieces cannot overlap. Taking the leftmost
        // place leaves the most room for those that follow.
        pos = at + like.pieces[i].Size();
    }
    return pos <= limit;
}

LikePattern CompileLike(std::string_view pattern) {
    LikePattern like;
    // The test for an empty pattern comes first, as front and back need at least one character.
    like.anchoredStart = pattern.empty() || pattern.front() != '%';
    like.anchoredEnd = pattern.empty() || pattern.back() != '%';
    std::string current;
    bool hasAny = false;
    auto flush = [&] {
        if (!current.empty()) {
            // An underscore counts as one character, so 'a%bc_' needs a value of at least 1 + 3 =
            // 4.
            like.minLength += current.size();
            like.pieces.push_back(FoldedPattern(current, hasAny));
        }
        current.clear();
        hasAny = false;
    };
    for (char c : pattern) {
        if (c == '%') {
            like.hasPercent = true;
            flush();
        } else {
            // The underscore stays in the piece, and the flag tells FoldedPattern that this piece
            // has places where any character fits.
            if (c == '_') hasAny = true;
            current.push_back(static_cast<char>(Lower(c)));
        }
    }
    if (!like.hasPercent) {
        like.pieces.push_back(FoldedPattern(current, hasAny));  // may be empty: matches no value
        return like;
    }
    flush();
    return like;
}

// Case-insensitive order: letters first by their accent-free form, so that
// e < é < f, then by accent.
int CollateTexts(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t x = Base(a[i]), y = Base(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // Length is compared before accents, so accents decide only between texts that are otherwise
    // alike. "eb" sorts after "éa", because b against a is settled in the first pass.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t x = Lower(a[i]), y = Lower(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// The same against a literal folded ahead: `base` and `lower` are its two forms.
int CollateWithLiteral(std::string_view a, std::string_view base, std::string_view lower) {
    // Both forms of the literal must have the same length: the second loop reads lower up to a
    // length taken from base.
    const std::size_t n = a.size() < base.size() ? a.size() : base.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t x = Base(a[i]), y = static_cast<std::uint8_t>(base[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() != base.size()) return a.size() < base.size() ? -1 : 1;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t x = Lower(a[i]), y = static_cast<std::uint8_t>(lower[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

inline bool EqualsFolded(std::string_view a, std::string_view lower) {
    // Folding replaces byte by byte, so texts of different length cannot be equal.
    if (a.size() != lower.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != static_cast<std::uint8_t>(lower[i])) return false;
    return true;
}

inline bool StartsWithFolded(std::string_view a, std::string_view lower) {
    // An empty prefix passes here for any value, which is how a literal of a lone '*' accepts
    // every text that is not null.
    if (a.size() < lower.size()) return false;
    for (std::size_t i = 0; i < lower.size(); ++i)
        if (Lower(a[i]) != static_cast<std::uint8_t>(lower[i])) return false;
    return true;
}

inline bool OrderHolds(int c, Op op) {
    switch (op) {
        case Op::Eq:
            return c == 0;
        case Op::Ne:
            return c != 0;
        case Op::Lt:
            return c < 0;
        case Op::Le:
            return c <= 0;
        case Op::Gt:
            return c > 0;
        case Op::Ge:
            return c >= 0;
    }
    return false;
}

inline Truth NumbersHold(double x, double y, Op op) {
    // Needed because a plain comparison with NaN gives an answer: <> would be true and let the
    // record pass.
    if (std::isnan(x) || std::isnan(y)) return Truth::Unknown;
    bool r = false;
    switch (op) {
        case Op::Eq:
            r = x == y;
            break;
        case Op::Ne:
            r = x != y;
            break;
        case Op::Lt:
            r = x < y;
            break;
        case Op::Le:
            r = x <= y;
            break;
        case Op::Gt:
            r = x > y;
            break;
        case Op::Ge:
            r = x >= y;
            break;
    }
    return r ? Truth::True : Truth::False;
}

inline Truth Of(bool b) {
    return b ? Truth::True : Truth::False;
}

inline bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal number with '.' or ',' as decimal point, blanks around it allowed.
bool ReadNumber(std::string_view text, double& out) {
    std::size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    std::size_t i = b;
    if (i < e && (text[i] == '+' || text[i] == '-')) ++i;
    // Digits are counted on both sides of the point together, so ".5" and "5." are numbers while
    // "." and a lone sign are not.
    std::size_t digits = 0;
    std::size_t comma = std::string_view::npos;
    while (i < e && IsDigit(text[i])) ++i, ++digits;
    if (i < e && (text[i] == '.' || text[i] == ',')) {
        // The place of the comma is kept for later, as from_chars accepts only '.' as decimal
        // point.
        if (text[i] == ',') comma = i;
        ++i;
        while (i < e && IsDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < e && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < e && (text[i] == '+' || text[i] == '-')) ++i;
        // An exponent needs a digit, so "1e" and "1e+" are refused.
        if (i == e || !IsDigit(text[i])) return false;
        while (i < e && IsDigit(text[i])) ++i;
    }
    if (i != e) return false;
    // from_chars reads a leading '-' but not a '+'.
    if (text[b] == '+') ++b;
    const char* first = text.data() + b;
    const char* last = text.data() + e;
    char buffer[128];
    std::string longer;
    // The text belongs to the caller, so the comma is replaced in a copy, on the stack up to 128
    // bytes to spare an allocation for each record. For " 3,5" b is 1 and comma 2, so position 1
    // of the copy becomes '.'.
    if (comma != std::string_view::npos) {
        const std::size_t n = e - b;
        char* copy = buffer;
        if (n > sizeof buffer) {
            longer.assign(first, n);
            copy = longer.data();
        } else {
            std::memcpy(copy, first, n);
        }
        copy[comma - b] = '.';
        first = copy;
        last = copy + n;
    }
    double value = 0;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    // A value outside the range of double sets an error code, and stopping early means that
    // something was left over. Either way out keeps its former value.
    if (result.ec != std::errc() || result.ptr != last) return false;
    out = value;
    return true;
}

}  // namespace

// The compiled filter. Nodes refer to each other, to their texts and to their patterns by index,
// and the children of a chain lie side by side from first on. Evaluation is const and keeps no
// state between records, so one program serves a whole pass.
class FilterExpression::Program {
public:
    std::vector<Node> nodes;
    std::vector<int> children;
    std::vector<ArithOp> childOps;  // aligned with children; used by Arith nodes only
    std::vector<std::string> strings;
    std::vector<LikePattern> likes;
    int root = -1;

    // The index must be that of a condition node, which the compiler makes sure of with
    // RequireCondition.
    Truth Eval(int index, const RecordAccess& record) const;
    NOINLINE Truth EvalAnd(const Node& n, const RecordAccess& record) const;
    NOINLINE Truth EvalOr(const Node& n, const RecordAccess& record) const;
    NOINLINE Truth EvalNot(const Node& n, const RecordAccess& record) const;
    NOINLINE Truth EvalTextCmpLit(const Node& n, const RecordAccess& record) const;
    NOINLINE Truth EvalTextPrefix(const Node& n, const RecordAccess& record) const;
    NOINLINE Truth EvalTextCmp(const Node& n, const RecordAccess& record) const;
    NOINLINE Truth EvalLike(const Node& n, const RecordAccess& record) const;
    NOINLINE Truth EvalNumFieldCmp(const Node& n, const RecordAccess& record) const;
    NOINLINE Truth EvalNumCmp(const Node& n, const RecordAccess& record) const;
    NOINLINE Truth EvalIsNull(const Node& n, const RecordAccess& record) const;
    // False when the value is null or not a number.
    bool EvalNumber(int index, const RecordAccess& record, double& out) const;
    // False when the value is null.
    bool EvalText(int index, const RecordAccess& record, std::string_view& out) const;
    // The same for the operand `a` of a leaf, read straight from the record when it is a field.
    bool LeafText(const Node& leaf, const RecordAccess& record, std::string_view& out) const {
        if (leaf.field >= 0) {
            out = record.Text(leaf.field);
            return !out.empty();
        }
        return EvalText(leaf.a, record, out);
    }
};

// The view points into the record or into strings, so it is good for as long as those are
// unchanged. An empty field text means null, while an empty literal is a text of length zero.
bool FilterExpression::Program::EvalText(int index, const RecordAccess& record, std::string_view& out) const {
    const Node& n = nodes[index];
    if (n.kind == Kind::Field) {
        out = record.Text(n.field);
        return !out.empty();
    }
    out = strings[n.s1];  // only fields and text literals are ever asked for text
    return true;
}

// A missing value anywhere makes the whole expression missing: the first operand that returns
// false ends the calculation, and the comparison above becomes Unknown.
bool FilterExpression::Program::EvalNumber(int index, const RecordAccess& record, double& out) const {
    const Node& n = nodes[index];
    switch (n.kind) {
        case Kind::Num:
            out = n.number;
            return true;
        case Kind::Field:
            if (n.fieldKind == FieldKind::Number) {
                if (record.IsNull(n.field)) return false;
                out = record.Number(n.field);
                return !std::isnan(out);
            }
            // A text field used as a number is read anew for each record. An empty text has no
            // digits, so null returns false here too.
            return ReadNumber(record.Text(n.field), out);
        case Kind::Neg:
            if (!EvalNumber(n.a, record, out)) return false;
            out = -out;
            return true;
        case Kind::Arith: {
            double acc = 0;
            if (!EvalNumber(children[n.first], record, acc)) return false;
            // Works from left to right, beginning with the second child, as the operator stored
            // for the first is a filler. For 8 - F01 - 1 with F01 = 3, acc goes 8, 5, 4.
            for (int i = 1; i < n.count; ++i) {
                double v = 0;
                if (!EvalNumber(children[n.first + i], record, v)) return false;
                switch (childOps[n.first + i]) {
                    case ArithOp::Add:
                        acc += v;
                        break;
                    case ArithOp::Sub:
                        acc -= v;
                        break;
                    case ArithOp::Mul:
                        acc *= v;
                        break;
                    case ArithOp::Div:
                        // A division by zero has no value instead of giving infinity, which would
                        // pass comparisons such as > 5.
                        if (v == 0) return false;
                        acc /= v;
                        break;
                }
            }
            // Infinite intermediate results can cancel out to NaN, which counts as no value.
            if (std::isnan(acc)) return false;
            out = acc;
            return true;
        }
        default:
            return false;
    }
}

// Each kind is its own small function and the dispatcher only jumps to it, so that
// the one-leaf filters the program builds cost little more than their comparison.
Truth FilterExpression::Program::Eval(int index, const RecordAccess& record) const {
    const Node& n = nodes[index];
    switch (n.kind) {
        case Kind::Const:
            return n.truth;
        case Kind::And:
            return EvalAnd(n, record);
        case Kind::Or:
            return EvalOr(n, record);
        case Kind::Not:
            return EvalNot(n, record);
        case Kind::TextCmpLit:
            return EvalTextCmpLit(n, record);
        case Kind::TextPrefix:
            return EvalTextPrefix(n, record);
        case Kind::TextCmp:
            return EvalTextCmp(n, record);
        case Kind::Like:
            return EvalLike(n, record);
        case Kind::NumFieldCmp:
            return EvalNumFieldCmp(n, record);
        case Kind::NumCmp:
            return EvalNumCmp(n, record);
        case Kind::IsNull:
            return EvalIsNull(n, record);
        // Value nodes have no truth of their own.
        default:
            return Truth::Unknown;
    }
}

Truth FilterExpression::Program::EvalAnd(const Node& n, const RecordAccess& record) const {
    Truth result = Truth::True;
    for (int i = 0; i < n.count; ++i) {
        const Truth t = Eval(children[n.first + i], record);
        // One False settles the chain whatever the others are, even Unknown ones, so the rest is
        // not evaluated. Without a False, a single Unknown makes the result Unknown.
        if (t == Truth::False) return Truth::False;
        if (t == Truth::Unknown) result = Truth::Unknown;
    }
    return result;
}

Truth FilterExpression::Program::EvalOr(const Node& n, const RecordAccess& record) const {
    Truth result = Truth::False;
    for (int i = 0; i < n.count; ++i) {
        const Truth t = Eval(children[n.first + i], record);
        // The mirror image of EvalAnd: one True settles it, and Unknown outweighs False. F01 = 1
        // OR F02 = 2 with F01 null is therefore True when F02 is 2 and Unknown when it is 3.
        if (t == Truth::True) return Truth::True;
        if (t == Truth::Unknown) result = Truth::Unknown;
    }
    return result;
}

Truth FilterExpression::Program::EvalNot(const Node& n, const RecordAccess& record) const {
    const Truth t = Eval(n.a, record);
    // Unknown stays Unknown, so a record with F01 null passes neither F01 = 5 nor NOT F01 = 5.
    return t == Truth::Unknown ? t : Of(t == Truth::False);
}

Truth FilterExpression::Program::EvalTextCmpLit(const Node& n, const RecordAccess& record) const {
    std::string_view v;
    if (!LeafText(n, record, v)) return Truth::Unknown;
    // Equality needs just the lower-case form and heeds accents: é is not equal to e. The order
    // comparisons use both forms, so é counts as greater than e and less than f.
    if (n.op == Op::Eq) return Of(EqualsFolded(v, strings[n.s1]));
    if (n.op == Op::Ne) return Of(!EqualsFolded(v, strings[n.s1]));
    return Of(OrderHolds(CollateWithLiteral(v, strings[n.s2], strings[n.s1]), n.op));
}

Truth FilterExpression::Program::EvalTextPrefix(const Node& n, const RecordAccess& record) const {
    std::string_view v;
    if (!LeafText(n, record, v)) return Truth::Unknown;
    return Of(StartsWithFolded(v, strings[n.s1]));
}

Truth FilterExpression::Program::EvalTextCmp(const Node& n, const RecordAccess& record) const {
    std::string_view x, y;
    // A null on either side gives Unknown for every operator, so two null fields are not equal,
    // and <> does not hold between them either.
    if (!EvalText(n.a, record, x) || !EvalText(n.b, record, y)) return Truth::Unknown;
    return Of(OrderHolds(CollateTexts(x, y), n.op));
}

Truth FilterExpression::Program::EvalLike(const Node& n, const RecordAccess& record) const {
    std::string_view v;
    // Tested before negate is applied, so a null value passes neither LIKE nor NOT LIKE.
    if (!LeafText(n, record, v)) return Truth::Unknown;
    return Of(LikeMatches(v, likes[n.s1]) != n.negate);
}

Truth FilterExpression::Program::EvalNumFieldCmp(const Node& n, const RecordAccess& record) const {
    // Null is asked for explicitly, so that a missing value is not compared through whatever
    // number the record returns for it.
    if (record.IsNull(n.field)) return Truth::Unknown;
    return NumbersHold(record.Number(n.field), n.number, n.op);
}

Truth FilterExpression::Program::EvalNumCmp(const Node& n, const RecordAccess& record) const {
    double x = 0, y = 0;
    if (!EvalNumber(n.a, record, x) || !EvalNumber(n.b, record, y)) return Truth::Unknown;
    return NumbersHold(x, y, n.op);
}

Truth FilterExpression::Program::EvalIsNull(const Node& n, const RecordAccess& record) const {
    const Node& v = nodes[n.a];
    bool isNull = false;
    // A field is asked directly and a literal is not null even when empty. Any other value is null
    // when it cannot be calculated, so 1/0 IS NULL holds. The result is True or False but not
    // Unknown.
    if (v.kind == Kind::Field) {
        isNull = record.IsNull(v.field);
    } else if (v.kind != Kind::Str) {
        double ignored = 0;
        isNull = !EvalNumber(n.a, record, ignored);
    }
    return Of(isNull != n.negate);
}

bool FilterExpression::Matches(const RecordAccess& record) const {
    // Without a program, as for a blank filter text, every record matches. Otherwise Unknown
    // rejects a record just as False does.
    return !program_ || program_->Eval(program_->root, record) == Truth::True;
}

namespace {

// Recursive descent straight into the flat program. Every operand carries its type,
// so that a comparison is built as the specialised leaf its operand types allow.
class FilterCompiler {
public:
    // The text is held as a view and the fields by reference, so both must outlive the compiler.
    // Parse uses it within a single expression.
    FilterCompiler(std::string_view text, const std::vector<FieldDef>& fields)
        : text_(text), fields_(fields) {}

    std::shared_ptr<const FilterExpression::Program> Compile() {
        Next();
        // A text of blanks alone gives no program, which Matches takes as accepting every record.
        if (token_.type == Tok::End) return nullptr;
        const Operand top = ParseOr();
        // The grammar stops at the first token it cannot use, so anything left over, such as the
        // F02 in "F01 = 1 F02", is an error here.
        if (token_.type != Tok::End) Fail("unexpected " + Describe(token_), token_.pos);
        RequireCondition(top);
        program_->root = top.node;
        return program_;
    }

private:
    enum class Tok {
        End,
        Name,
        String,
        Number,
        LParen,
        RParen,
        // The six comparison signs must stay together, from Eq to Ge: ParseComparison tests for
        // them as a range.
        Eq,
        Ne,
        Lt,
        Le,
        Gt,
        Ge,
        Plus,
        Minus,
        Star,
        Slash
    };
    // What an operand may be used for. NullWord is separate from the values, so that
    // MakeComparison can turn = NULL into a null test and other uses are refused.
    enum class Type { Condition, Text, Number, NullWord };

    struct Token {
        Tok type = Tok::End;
        std::size_t pos = 0;
        std::string_view raw;  // the name, or the number's characters
        std::string str;       // string literal content, quotes undoubled
        double number = 0;
    };

    // The result of each parsing method: a node with the type it has in this place and the
    // position for error messages. The type can differ from the node's own kind, as with a text
    // field used as a number.
    struct Operand {
        int node = -1;
        Type type = Type::Condition;
        std::size_t pos = 0;
    };

    // Counts the open levels of parentheses, NOT, signs and UPPER or LOWER. This bounds the
    // recursion of the parser and, as the nodes nest the same way, that of the evaluation. Long
    // AND, OR and arithmetic chains are flat and do not count.
    struct DepthGuard {
        FilterCompiler& c;
        DepthGuard(FilterCompiler& compiler, std::size_t pos) : c(compiler) {
            if (++c.depth_ > FilterExpression::kMaxDepth)
                c.Fail("expression nested more than " + std::to_string(FilterExpression::kMaxDepth) +
                           " levels deep",
                       pos);
        }
        ~DepthGuard() { --c.depth_; }
    };

    [[noreturn]] void Fail(const std::string& what, std::size_t pos) const {
        // Positions are counted from 0 inside and reported from 1.
        throw FilterSyntaxError("Filter expression: " + what + " at position " + std::to_string(pos + 1));
    }

    static std::string Describe(const Token& t) {
        switch (t.type) {
            case Tok::End:
                return "end of expression";
            case Tok::String:
                return "text literal";
            case Tok::Name:
            case Tok::Number:
                // Long names are cut to 40 characters so that the message stays readable.
                return "'" + std::string(t.raw.substr(0, 40)) + "'";
            default:
                return "'" + std::string(t.raw) + "'";
        }
    }

    // ---- tokens
    void Next() {
        while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
        // A new token has the type End, so at the end of the text the method can simply return,
        // and further calls give End again.
        token_ = Token{};
        token_.pos = pos_;
        if (pos_ >= text_.size()) return;
        const char c = text_[pos_];
        auto single = [&](Tok t, std::size_t len) {
            token_.type = t;
            token_.raw = text_.substr(pos_, len);
            pos_ += len;
        };
        const char n = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
        switch (c) {
            case '(':
                return single(Tok::LParen, 1);
            case ')':
                return single(Tok::RParen, 1);
            case '=':
                return single(Tok::Eq, 1);
            case '<':
                // The signs of two characters are tried first, otherwise "<=" would be read as "<"
                // followed by "=".
                if (n == '>') return single(Tok::Ne, 2);
                if (n == '=') return single(Tok::Le, 2);
                return single(Tok::Lt, 1);
            case '>':
                if (n == '=') return single(Tok::Ge, 2);
                return single(Tok::Gt, 1);
            case '+':
                return single(Tok::Plus, 1);
            case '-':
                return single(Tok::Minus, 1);
            case '*':
                return single(Tok::Star, 1);
            case '/':
                return single(Tok::Slash, 1);
            case '\'':
                return LexString();
            default:
                break;
        }
        // A point begins a number only when a digit follows. The minus sign is a token of its own,
        // so that "F01-1" reads as a subtraction.
        if (IsDigit(c) || (c == '.' && IsDigit(n))) return LexNumber();
        if (IsNameStart(c)) {
            std::size_t end = pos_ + 1;
            while (end < text_.size() && IsNameChar(text_[end])) ++end;
            single(Tok::Name, end - pos_);
            return;
        }
        Fail("unexpected character", pos_);
    }

    static bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
    static bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }

    void LexString() {
        token_.type = Tok::String;
        std::size_t i = pos_ + 1;
        for (;;) {
            // Reported at the opening quote, since the end of the text would not show which
            // literal is meant.
            if (i >= text_.size()) Fail("text literal not closed", pos_);
            if (text_[i] == '\'') {
                // Two quotes in a row stand for one inside the text: 'it''s' becomes it's. The
                // loop ends at a quote that is not followed by another.
                if (i + 1 < text_.size() && text_[i + 1] == '\'') {
                    token_.str.push_back('\'');
                    i += 2;
                    continue;
                }
                break;
            }
            token_.str.push_back(text_[i++]);
        }
        token_.raw = text_.substr(pos_, i + 1 - pos_);
        pos_ = i + 1;
    }

    void LexNumber() {
        std::size_t i = pos_;
        while (i < text_.size() && IsDigit(text_[i])) ++i;
        if (i < text_.size() && text_[i] == '.') {
            ++i;
            while (i < text_.size() && IsDigit(text_[i])) ++i;
        }
        if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
            std::size_t j = i + 1;
            if (j < text_.size() && (text_[j] == '+' || text_[j] == '-')) ++j;
            // The exponent is taken only when a digit follows. In "1e" the e is left over, and the
            // test below then refuses it.
            if (j < text_.size() && IsDigit(text_[j])) {
                i = j;
                while (i < text_.size() && IsDigit(text_[i])) ++i;
            }
        }
        // Refuses "12ab" and "1.2.3" instead of splitting them into two tokens. A comma is not
        // part of a number here; '3,5' has to be in quotes, where ReadNumber accepts it.
        if (i < text_.size() && (IsNameChar(text_[i]) || text_[i] == '.')) Fail("malformed number", pos_);
        token_.type = Tok::Number;
        token_.raw = text_.substr(pos_, i - pos_);
        if (!ReadNumber(token_.raw, token_.number) || !std::isfinite(token_.number))
            Fail("number out of range", pos_);
        pos_ = i;
    }

    bool IsWord(const char* word) const {
        return token_.type == Tok::Name && EqualsIgnoreCase(token_.raw, word);
    }
    bool NextCharIs(char c) const {
        // Looks past blanks without taking anything, so the current token and pos_ stay as they
        // are.
        std::size_t i = pos_;
        while (i < text_.size() && IsBlank(text_[i])) ++i;
        return i < text_.size() && text_[i] == c;
    }
    static bool IsKeyword(std::string_view name) {
        // These words cannot be field names in a filter. UPPER and LOWER are not among them, as
        // they have a special meaning only before a parenthesis.
        for (const char* k : {"AND", "OR", "NOT", "LIKE", "IS", "NULL", "BLANK"})
            if (EqualsIgnoreCase(name, k)) return true;
        return false;
    }

    // ---- program building
    int Add(Node node) {
        program_->nodes.push_back(node);
        return static_cast<int>(program_->nodes.size()) - 1;
    }
    // The reference is good only until the next Add, which may move the nodes. Methods that add
    // nodes fetch it again afterwards or copy what they need.
    const Node& At(int index) const { return program_->nodes[index]; }
    int AddString(std::string s) {
        program_->strings.push_back(std::move(s));
        return static_cast<int>(program_->strings.size()) - 1;
    }
    // The -1 for anything but a field is what LeafText checks to choose between reading the record
    // directly and evaluating the operand.
    int FieldOf(int node) const { return At(node).kind == Kind::Field ? At(node).field : -1; }
    bool IsConstant(const Operand& o) const {
        const Kind k = At(o.node).kind;
        return k == Kind::Str || k == Kind::Num || o.type == Type::NullWord;
    }

    void RequireCondition(const Operand& o) const {
        if (o.type != Type::Condition) Fail("a condition is expected here", o.pos);
    }
    void RequireValue(const Operand& o) const {
        if (o.type == Type::Condition) Fail("a value is expected here, not a condition", o.pos);
        if (o.type == Type::NullWord) Fail("NULL cannot be used here", o.pos);
    }

    // A text literal where a number is wanted becomes that number.
    Operand AsNumber(Operand o) {
        // A text field keeps its node and changes only its type here, since its content is known
        // per record. A literal is converted once, and one that is no number is an error at once:
        // F01 > 'abc' does not compile.
        RequireValue(o);
        const Node& n = At(o.node);
        if (n.kind == Kind::Str) {
            double v = 0;
            const std::string& s = program_->strings[n.s1];
            if (!ReadNumber(s, v) || !std::isfinite(v))
                Fail("'" + s.substr(0, 40) + "' is not a number", o.pos);
            Node num{Kind::Num};
            num.number = v;
            o.node = Add(num);
        }
        o.type = Type::Number;
        return o;
    }

    // ---- grammar
    Operand ParseOr() { return ParseChain(Kind::Or); }

    // One method for both words: an OR chain is made of AND chains, and those of NOT terms, so AND
    // binds tighter. A OR B AND C becomes Or(A, And(B, C)).
    Operand ParseChain(Kind kind) {
        const char* word = kind == Kind::Or ? "OR" : "AND";
        Operand first = kind == Kind::Or ? ParseChain(Kind::And) : ParseNot();
        // Without the word the operand is passed on as it is, also when it is a value. That is
        // what allows arithmetic in parentheses, such as (F01 + 1) * 2.
        if (!IsWord(word)) return first;
        RequireCondition(first);
        std::vector<int> items{first.node};
        while (IsWord(word)) {
            Next();
            const Operand next = kind == Kind::Or ? ParseChain(Kind::And) : ParseNot();
            RequireCondition(next);
            items.push_back(next.node);
        }
        Node node{kind};
        // The range is opened after all items have been parsed: nested chains add their own
        // children meanwhile, and an earlier start would mix them in.
        node.first = static_cast<int>(program_->children.size());
        node.count = static_cast<int>(items.size());
        for (int item : items) {
            program_->children.push_back(item);
            // A filler that keeps childOps as long as children, so that the positions used by
            // Arith nodes agree in both.
            program_->childOps.push_back(ArithOp::Add);
        }
        return Operand{Add(node), Type::Condition, first.pos};
    }

    Operand ParseNot() {
        if (!IsWord("NOT")) return ParseComparison();
        const std::size_t pos = token_.pos;
        DepthGuard guard(*this, pos);
        Next();
        // NOT takes a whole comparison but stops before AND and OR: NOT F01 = 1 AND F02 = 2 is
        // (NOT F01 = 1) AND F02 = 2.
        const Operand inner = ParseNot();
        RequireCondition(inner);
        Node node{Kind::Not};
        node.a = inner.node;
        return Operand{Add(node), Type::Condition, pos};
    }

    Operand ParseComparison() {
        const Operand left = ParseAdditive();
        if (IsWord("IS")) {
            Next();
            bool negate = false;
            if (IsWord("NOT")) {
                negate = true;
                Next();
            }
            if (!IsWord("NULL")) Fail("NULL expected after IS", token_.pos);
            Next();
            return MakeIsNull(left, negate);
        }
        bool notLike = false;
        // A NOT behind a value can only introduce LIKE; the NOT in front of a condition was
        // handled in ParseNot.
        if (IsWord("NOT")) {
            Next();
            if (!IsWord("LIKE")) Fail("LIKE expected after NOT", token_.pos);
            notLike = true;
        }
        if (IsWord("LIKE")) {
            Next();
            const Operand pattern = ParseAdditive();
            return MakeLike(left, pattern, notLike);
        }
        Op op;
        switch (token_.type) {
            case Tok::Eq:
                op = Op::Eq;
                break;
            case Tok::Ne:
                op = Op::Ne;
                break;
            case Tok::Lt:
                op = Op::Lt;
                break;
            case Tok::Le:
                op = Op::Le;
                break;
            case Tok::Gt:
                op = Op::Gt;
                break;
            case Tok::Ge:
                op = Op::Ge;
                break;
            default:
                // No operator follows, so the operand goes up unchanged. Whoever receives it
                // decides whether a value or a condition fits there.
                return left;
        }
        Next();
        const Operand right = ParseAdditive();
        // F01 < F02 < 3 would otherwise fail further up as an unexpected token; this names the
        // cause.
        if (token_.type >= Tok::Eq && token_.type <= Tok::Ge)
            Fail("comparisons cannot be chained", token_.pos);
        return MakeComparison(left, op, right);
    }

    Operand ParseAdditive() { return ParseArith(true); }

    // The same scheme as ParseChain: sums are made of products, and products of signed operands,
    // so * and / bind tighter. Operators of one level share a node and are applied from left to
    // right.
    Operand ParseArith(bool additive) {
        const Operand first = additive ? ParseArith(false) : ParseUnary();
        auto opOf = [&](Tok t, ArithOp& out) {
            if (additive && t == Tok::Plus) return out = ArithOp::Add, true;
            if (additive && t == Tok::Minus) return out = ArithOp::Sub, true;
            if (!additive && t == Tok::Star) return out = ArithOp::Mul, true;
            if (!additive && t == Tok::Slash) return out = ArithOp::Div, true;
            return false;
        };
        ArithOp op;
        if (!opOf(token_.type, op)) return first;
        // Operands are turned into numbers only once an operator has been seen, so a lone text or
        // NULL passes through unharmed.
        std::vector<int> items{AsNumber(first).node};
        // The first operand has no operator before it; this filler keeps ops in step with items.
        std::vector<ArithOp> ops{ArithOp::Add};
        while (opOf(token_.type, op)) {
            Next();
            const Operand next = additive ? ParseArith(false) : ParseUnary();
            items.push_back(AsNumber(next).node);
            ops.push_back(op);
        }
        // Constant arithmetic is done here, so that -8-1 compares as fast as -9.
        bool constant = true;
        for (int item : items) constant = constant && At(item).kind == Kind::Num;
        if (constant) {
            double acc = At(items[0]).number;
            for (std::size_t i = 1; i < items.size() && constant; ++i) {
                const double v = At(items[i]).number;
                switch (ops[i]) {
                    case ArithOp::Add:
                        acc += v;
                        break;
                    case ArithOp::Sub:
                        acc -= v;
                        break;
                    case ArithOp::Mul:
                        acc *= v;
                        break;
                    case ArithOp::Div:
                        // A constant division by zero is not folded. It falls through to an Arith
                        // node, whose evaluation gives no value, so the comparison is Unknown
                        // rather than a syntax error.
                        constant = v != 0;
                        acc = constant ? acc / v : acc;
                        break;
                }
            }
            // A result that is NaN is not folded either, and the Arith node then returns no value
            // for it.
            if (constant && !std::isnan(acc)) {
                Node num{Kind::Num};
                num.number = acc;
                return Operand{Add(num), Type::Number, first.pos};
            }
        }
        Node node{Kind::Arith};
        node.first = static_cast<int>(program_->children.size());
        node.count = static_cast<int>(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            program_->children.push_back(items[i]);
            program_->childOps.push_back(ops[i]);
        }
        return Operand{Add(node), Type::Number, first.pos};
    }

    Operand ParseUnary() {
        if (token_.type != Tok::Minus && token_.type != Tok::Plus) return ParsePrimary();
        const bool minus = token_.type == Tok::Minus;
        const std::size_t pos = token_.pos;
        DepthGuard guard(*this, pos);
        Next();
        // Even a plus sign makes the operand a number, so +F02 on a text field compares by value
        // and not as text.
        Operand inner = AsNumber(ParseUnary());
        inner.pos = pos;
        if (!minus) return inner;
        // Negative literals are folded into one number, so that F01 > -8 can still become the fast
        // NumFieldCmp leaf.
        if (At(inner.node).kind == Kind::Num) {
            Node num{Kind::Num};
            num.number = -At(inner.node).number;
            inner.node = Add(num);
            return inner;
        }
        Node node{Kind::Neg};
        node.a = inner.node;
        inner.node = Add(node);
        return inner;
    }

    Operand ParsePrimary() {
        const std::size_t pos = token_.pos;
        switch (token_.type) {
            case Tok::LParen: {
                DepthGuard guard(*this, pos);
                Next();
                // Starts again at the lowest level, so the parentheses may hold a condition or a
                // value.
                Operand inner = ParseOr();
                if (token_.type != Tok::RParen) Fail("')' expected, found " + Describe(token_), token_.pos);
                Next();
                return inner;
            }
            case Tok::String: {
                Node node{Kind::Str};
                // Taken out before Next, which replaces the current token. The node for a number
                // below copies its value first for the same reason.
                node.s1 = AddString(std::move(token_.str));
                Next();
                return Operand{Add(node), Type::Text, pos};
            }
            case Tok::Number: {
                Node node{Kind::Num};
                node.number = token_.number;
                Next();
                return Operand{Add(node), Type::Number, pos};
            }
            case Tok::Name: {
                if (IsWord("NULL") || IsWord("BLANK")) {
                    Next();
                    Node node{Kind::Const};
                    node.truth = Truth::Unknown;
                    return Operand{Add(node), Type::NullWord, pos};
                }
                if (IsKeyword(token_.raw)) Fail("unexpected " + Describe(token_), pos);
                if ((IsWord("UPPER") || IsWord("LOWER")) && NextCharIs('(')) {
                    // Every text comparison ignores case, so changing case changes nothing.
                    DepthGuard guard(*this, pos);
                    // Steps over the word and then over the parenthesis that NextCharIs has seen.
                    Next();
                    Next();
                    const Operand inner = ParseOr();
                    if (token_.type != Tok::RParen)
                        Fail("')' expected, found " + Describe(token_), token_.pos);
                    Next();
                    RequireValue(inner);
                    if (inner.type != Type::Text) Fail("UPPER and LOWER apply to a text", inner.pos);
                    // The inner node is returned directly, without one for the function, so that
                    // UPPER(F02) = 'x' gives the same leaf as F02 = 'x'.
                    return Operand{inner.node, Type::Text, pos};
                }
                // Looked up once while compiling; the node keeps the index, so the program fits
                // only records with these fields in this order.
                for (std::size_t i = 0; i < fields_.size(); ++i) {
                    if (EqualsIgnoreCase(fields_[i].name, token_.raw)) {
                        Node node{Kind::Field};
                        node.field = static_cast<int>(i);
                        node.fieldKind = fields_[i].kind;
                        Next();
                        return Operand{Add(node),
                                       fields_[i].kind == FieldKind::Number ? Type::Number : Type::Text, pos};
                    }
                }
                Fail("no field named " + Describe(token_), pos);
            }
            default:
                Fail("unexpected " + Describe(token_), pos);
        }
    }

    // ---- leaves
    Operand MakeIsNull(const Operand& value, bool negate) {
        // Refuses conditions and NULL itself, so neither (F01 = 1) IS NULL nor NULL = NULL
        // compiles.
        RequireValue(value);
        Node node{Kind::IsNull};
        node.a = value.node;
        node.negate = negate;
        return Operand{Add(node), Type::Condition, value.pos};
    }

    Operand MakeLike(const Operand& value, const Operand& pattern, bool negate) {
        RequireValue(value);
        const Kind k = At(value.node).kind;
        if (k != Kind::Field && k != Kind::Str) Fail("LIKE applies to a field or a text", value.pos);
        // The pattern must be a literal because it is compiled once here, and not for every
        // record.
        if (At(pattern.node).kind != Kind::Str) Fail("LIKE needs a pattern in quotes", pattern.pos);
        program_->likes.push_back(CompileLike(program_->strings[At(pattern.node).s1]));
        Node node{Kind::Like};
        node.a = value.node;
        node.field = FieldOf(node.a);
        node.s1 = static_cast<int>(program_->likes.size()) - 1;
        node.negate = negate;
        return Operand{Add(node), Type::Condition, value.pos};
    }

    // Swapping the sides turns an order sign around: 5 < F01 becomes F01 > 5. Equal and unequal
    // read the same both ways.
    static Op Mirror(Op op) {
        switch (op) {
            case Op::Lt:
                return Op::Gt;
            case Op::Le:
                return Op::Ge;
            case Op::Gt:
                return Op::Lt;
            case Op::Ge:
                return Op::Le;
            default:
                return op;
        }
    }

    Operand MakeComparison(Operand left, Op op, Operand right) {
        if (left.type == Type::Condition) Fail("a value is expected here, not a condition", left.pos);
        if (right.type == Type::Condition) Fail("a value is expected here, not a condition", right.pos);
        // NULL is brought to the right, so that NULL = F01 and F01 = NULL take the same path. No
        // mirroring is needed, since only = and <> are accepted with it.
        if (left.type == Type::NullWord) std::swap(left, right);
        if (right.type == Type::NullWord) {
            // An order against NULL could hold for no record, so it is refused. F01 = NULL becomes
            // a null test instead of a comparison that is always Unknown.
            if (op != Op::Eq && op != Op::Ne) Fail("NULL can only be compared with = or <>", right.pos);
            return MakeIsNull(left, op == Op::Ne);
        }
        // Literal to the right, so that "'paul*' = F02" reads like "F02 = 'paul*'".
        if (IsConstant(left) && !IsConstant(right)) {
            std::swap(left, right);
            op = Mirror(op);
        }
        const Node& l = At(left.node);
        const Node& r = At(right.node);
        const bool rightText = r.kind == Kind::Str;
        const std::string* literal = rightText ? &program_->strings[r.s1] : nullptr;
        // A '*' matters with = only; with <> or an order sign it is an ordinary character.
        const bool partial = op == Op::Eq && rightText && !literal->empty() &&
                             (literal->back() == '*' || literal->front() == '*');

        if (left.type == Type::Text && right.type == Type::Text) {
            if (partial) return MakePartial(left, *literal);
            if (rightText) {
                Node node{Kind::TextCmpLit};
                node.a = left.node;
                node.field = FieldOf(node.a);
                node.op = op;
                // Both folded forms are finished before the first AddString, which may move the
                // strings that literal points into.
                std::string lower = LowerAnsi(*literal);
                std::string base(literal->size(), '\0');
                for (std::size_t i = 0; i < literal->size(); ++i)
                    base[i] = static_cast<char>(Base((*literal)[i]));
                node.s1 = AddString(std::move(lower));
                node.s2 = AddString(std::move(base));
                return Operand{Add(node), Type::Condition, left.pos};
            }
            Node node{Kind::TextCmp};
            node.a = left.node;
            node.b = right.node;
            node.op = op;
            return Operand{Add(node), Type::Condition, left.pos};
        }
        // '13*' on a number field asks about its digits, not its value.
        if (partial && l.kind == Kind::Field) return MakePartial(left, *literal);
        // Reached when at least one side is a number: the other one is read as a number too, so
        // F01 = '3,5' compares with 3.5. A text field is converted for each record.
        left = AsNumber(left);
        right = AsNumber(right);
        // Fetched again, as AsNumber may have added nodes and left the earlier references invalid.
        const Node& ln = At(left.node);
        const Node& rn = At(right.node);
        // The most direct number comparison, which reads the field without going through
        // EvalNumber. Two fields, a text field or arithmetic take the general leaf below.
        if (ln.kind == Kind::Field && ln.fieldKind == FieldKind::Number && rn.kind == Kind::Num) {
            Node node{Kind::NumFieldCmp};
            node.field = ln.field;
            node.op = op;
            node.number = rn.number;
            return Operand{Add(node), Type::Condition, left.pos};
        }
        Node node{Kind::NumCmp};
        node.a = left.node;
        node.b = right.node;
        node.op = op;
        return Operand{Add(node), Type::Condition, left.pos};
    }

    // '=' with a '*' at the end (begins with), at the start (ends with) or at both
    // (contains); a '*' inside the literal is an ordinary character.
    Operand MakePartial(const Operand& value, const std::string& literal) {
        const bool atStart = literal.front() == '*';
        // In a literal of one '*' the same character is first and last, and it is counted only
        // once.
        const bool atEnd = literal.back() == '*' && (literal.size() > 1 || !atStart);
        const std::string_view stem =
            std::string_view(literal).substr(atStart ? 1 : 0, literal.size() - atStart - atEnd);
        // 'paul*' becomes a prefix test. '*' and '**' have an empty stem and become a prefix of
        // length 0, which accepts every value that is not null.
        if (!atStart || stem.empty()) {
            Node node{Kind::TextPrefix};
            node.a = value.node;
            node.field = FieldOf(node.a);
            node.s1 = AddString(LowerAnsi(stem));
            return Operand{Add(node), Type::Condition, value.pos};
        }
        LikePattern like;
        like.hasPercent = true;  // pieces below are searched for, never split again
        // '*ab' must end with the stem, '*ab*' may have it anywhere. The start is left free in
        // both cases, as LikePattern sets it by default.
        like.anchoredEnd = !atEnd;
        like.pieces.push_back(FoldedPattern(stem));
        like.minLength = stem.size();
        program_->likes.push_back(std::move(like));
        Node node{Kind::Like};
        node.a = value.node;
        node.field = FieldOf(node.a);
        node.s1 = static_cast<int>(program_->likes.size()) - 1;
        return Operand{Add(node), Type::Condition, value.pos};
    }

    std::string_view text_;
    const std::vector<FieldDef>& fields_;
    std::size_t pos_ = 0;
    Token token_;
    // Levels open at the moment, raised and lowered by DepthGuard.
    int depth_ = 0;
    std::shared_ptr<FilterExpression::Program> program_ = std::make_shared<FilterExpression::Program>();
};

}  // namespace

FilterExpression FilterExpression::Parse(std::string_view text, const std::vector<FieldDef>& fields) {
    // Errors leave as FilterSyntaxError, thrown by Fail before an expression exists, so a caller
    // holds either a complete filter or none.
    return FilterExpression(FilterCompiler(text, fields).Compile());
}

}  // namespace morvane::dataset
