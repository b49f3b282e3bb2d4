/*
 * Tests the dBase reader in two ways. The DbaseOracle tests open tables made by other programs and
 * compare fields, counts and values with text files written by another library; they skip
 * themselves when that data is absent. The DbaseTable tests build small tables in memory with
 * TableBuilder, write them to a temporary folder and so reach nulls and damage at exact bytes. In
 * both, the flow is Open, then Next until it stops returning records, which ReadAll wraps. The
 * last test checks the code page functions directly, without a table.
 */
#include "platform/dbase/dbase_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "base/text_codec.h"
#include "base/value_text.h"
#include "support/test_files.h"

using namespace morvane;
using namespace morvane::dbase;
namespace fs = std::filesystem;

namespace {

// The empty case is handled apart because an empty path joined with "dbase" gives the relative
// path "dbase", which is not empty and would defeat the skip below.
fs::path DbaseDir() {
    const std::string external = test::ExternalDir();
    return external.empty() ? fs::path() : fs::path(external) / "dbase";
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave the helper and let the test run on with an empty path.
#define SKIP_WITHOUT_EXTERNAL()                                  \
    if (DbaseDir().empty())                                      \
    GTEST_SKIP() << "../shared/testdata/external is not there: " \
                    "the tables made by other programs are not tested"

struct OracleField {
    std::string name;  // as our reader gives it: Windows-1252, '?' for what it cannot hold
    char type;
    int length;
};

// Both members stay at zero and empty if the summary cannot be read, so a comparison with a table
// that has fields then fails.
struct Oracle {
    std::uint32_t records = 0;
    std::vector<OracleField> fields;
};

// The source library's summary: "Records: N", then a row per field
// ("Name Type Length Decimal"). Its hidden _NullFlags row is no field for us.
Oracle ReadSummary(const fs::path& path) {
    Oracle oracle;
    std::ifstream in(path);
    std::string line;
    bool inFields = false;
    while (std::getline(in, line)) {
        // rfind with position 0 tests the start of the line alone. The prefix is 9 characters
        // long, so "Records: 67" leaves "67" for stoul.
        if (line.rfind("Records: ", 0) == 0)
            oracle.records = static_cast<std::uint32_t>(std::stoul(line.substr(9)));
        // The dashed rule ends the heading. Rows count as fields only after it, which keeps the
        // column titles above it out of the list.
        if (line.rfind("-----", 0) == 0) {
            inFields = true;
            continue;
        }
        if (!inFields || line.empty()) continue;
        std::istringstream row(line);
        std::string name, type;
        int length = 0;
        // Extraction splits on blanks, so the width of the columns does not matter. The fourth
        // column, the decimals, is left unread.
        row >> name >> type >> length;
        if (name == "_NullFlags") continue;
        // The name is converted because the reader gives its names in Windows-1252, and the two
        // are compared byte by byte.
        oracle.fields.push_back({Utf8ToAnsi(name), type[0], length});
    }
    return oracle;
}

// One record of the source library's YAML oracle, mapped to our notation: its
// numbers (87, 0.0, 5.51) as NumberText writes them, true/false as T/F, nil as
// empty, double-quoted text with its escapes and folded lines undone.
std::vector<std::string> ReadRecordOracle(const fs::path& path, char languageFlag) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> items;
    std::string line;
    while (std::getline(in, line)) {
        if (line == "---") continue;
        // "- " may also occur inside a text, so it starts an item only as the first thing after
        // the indentation: "  - abc" gives the item "abc", while "a - b" is no new item.
        const auto dash = line.find("- ");
        const bool startsItem = dash != std::string::npos && line.find_first_not_of(' ') == dash;
        // A list mark with nothing after it, such as "-" or "  -", contains no "- " to find. The
        // later conditions catch it and store an empty item, so the values behind it keep their
        // positions.
        if (startsItem || line == "-" || line.find_first_not_of(' ') == line.size() - 1) {
            items.push_back(startsItem ? line.substr(dash + 2) : std::string());
        } else if (!items.empty()) {
            // A folded continuation line of a double-quoted value.
            items.back() += ' ' + line.substr(line.find_first_not_of(' '));
        }
    }
    // Items are decoded in a second pass, once complete, because a quoted value can run over
    // several lines and its closing quote stands on the last one.
    std::vector<std::string> values;
    for (const std::string& item : items) {
        std::string v;
        // Quoted forms are tested before the bare ones, so that a quoted "87" stays text as
        // written while a bare 87 goes through NumberText.
        if (item.size() >= 2 && item.front() == '"') {
            for (std::size_t i = 1; i + 1 < item.size(); ++i) {
                if (item[i] != '\\') {
                    v += item[i];
                    continue;
                }
                // Moving i onto the escaped character keeps it from being read again: two
                // backslashes and an n give a backslash and an n, not a line feed. An escape other
                // than r or n yields the character itself, as for a quote.
                const char e = item[++i];
                v += e == 'r' ? '\r' : e == 'n' ? '\n' : e;
            }
        } else if (item.size() >= 2 && item.front() == '\'') {
            // YAML knows no backslash escapes in single quotes, so only the quotes come off.
            v = item.substr(1, item.size() - 2);
        } else if (item == "true" || item == "false") {
            v = item == "true" ? "T" : "F";
        } else if (item.empty() || item == "nil" || item == "~") {
            // This branch must come before the number test: an empty item has no character outside
            // the digit set either, and stod would throw on it.
            v.clear();
        } else if (item.find_first_not_of("0123456789.-") == std::string::npos) {
            // The expected text depends on the language just as the reader's does: the tables
            // below give "-2,5" under 'F' and "36.3" under 'E'.
            v = NumberText(std::stod(item), languageFlag);
        } else {
            v = item;
        }
        values.push_back(Utf8ToAnsi(v));
    }
    return values;
}

// Returns the records read up to the end or the first failure. A failure is reported with EXPECT
// because the ASSERT macros need a function that returns void; the caller therefore goes on with
// the rows it got.
std::vector<std::vector<std::string>> ReadAll(Table& table) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> values;
    for (;;) {
        const Table::Step step = table.Next(values);
        if (step != Table::Step::Record) {
            EXPECT_EQ(step, Table::Step::End) << table.ErrorDetail();
            return rows;
        }
        rows.push_back(values);
    }
}

}  // namespace

TEST(DbaseOracle, EveryTableWithASummaryGivesItsFieldsAndRecordCount) {
    SKIP_WITHOUT_EXTERNAL();
    int checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(DbaseDir())) {
        const std::string name = entry.path().filename().string();
        const auto suffix = name.find("_summary.txt");
        if (suffix == std::string::npos) continue;
        // The summary lies beside its table and shares its stem: "x_summary.txt" belongs to
        // "x.dbf".
        const fs::path tablePath = entry.path().parent_path() / (name.substr(0, suffix) + ".dbf");
        SCOPED_TRACE(tablePath.string());
        const Oracle oracle = ReadSummary(entry.path());
        Table table;
        ASSERT_EQ(table.Open(tablePath, 'F'), TableError::None) << table.ErrorDetail();
        EXPECT_EQ(table.RecordCount(), oracle.records);
        // ASSERT, since the loop below indexes the table's fields by the oracle's count.
        ASSERT_EQ(table.Fields().size(), oracle.fields.size());
        for (std::size_t i = 0; i < oracle.fields.size(); ++i) {
            EXPECT_EQ(table.Fields()[i].Name, oracle.fields[i].name) << i;
            EXPECT_EQ(table.Fields()[i].Type, oracle.fields[i].type) << i;
            EXPECT_EQ(table.Fields()[i].Length, oracle.fields[i].length) << i;
        }
        // Not an equality: the header count includes deleted records, which Next skips.
        EXPECT_LE(ReadAll(table).size(), oracle.records);
        ++checked;
    }
    // Without a lower bound the test would pass on a folder whose summaries are gone or renamed.
    EXPECT_GE(checked, 10);
}

TEST(DbaseOracle, RecordValuesMatchTheSourceLibraryInBothLanguages) {
    SKIP_WITHOUT_EXTERNAL();
    const fs::path folder = DbaseDir() / "infused-dbf";
    struct Case {
        const char* table;
        const char* oracle;
        // Zero-based index into the rows of ReadAll, which do not contain deleted records.
        std::size_t record;
    };
    for (const Case& c :
         {Case{"dbase_83.dbf", "dbase_83_record_0.yml", 0}, Case{"dbase_83.dbf", "dbase_83_record_9.yml", 9},
          Case{"dbase_83_missing_memo.dbf", "dbase_83_missing_memo_record_0.yml", 0}}) {
        for (char flag : {'F', 'E'}) {
            SCOPED_TRACE(std::string(c.oracle) + " " + flag);
            Table table;
            ASSERT_EQ(table.Open(folder / c.table, flag), TableError::None);
            const auto rows = ReadAll(table);
            // Stops before rows[c.record] could index past the end.
            ASSERT_GT(rows.size(), c.record);
            const auto expected = ReadRecordOracle(folder / c.oracle, flag);
            if (std::string(c.oracle).find("missing") != std::string::npos) {
                // That oracle lists only the fields up to the memo.
                ASSERT_LE(expected.size(), rows[c.record].size());
                EXPECT_EQ(
                    std::vector<std::string>(rows[c.record].begin(),
                                             rows[c.record].begin() + static_cast<long>(expected.size())),
                    expected);
                // A missing memo file fails neither Open nor the reading; this flag is how the
                // caller learns of it.
                EXPECT_TRUE(table.MemoFileMissing());
            } else {
                EXPECT_EQ(rows[c.record], expected);
            }
        }
    }
}

TEST(DbaseOracle, SmallTablesOfOtherWriters) {
    SKIP_WITHOUT_EXTERNAL();
    const fs::path dbfread = DbaseDir() / "dbfread";
    using Rows = std::vector<std::vector<std::string>>;
    struct Case {
        fs::path table;
        Rows rows;
        bool memoMissing;
    };
    const Case cases[] = {
        // The deleted third record ("Deleted Guy") is skipped.
        {dbfread / "people.dbf", Rows{{"Alice", "01/03/1987"}, {"Bob", "12/11/1980"}}, false},
        // An impossible date reads as empty.
        {dbfread / "invalid_value.dbf", Rows{{"Alice", ""}, {"Bob", "12/11/1980"}}, false},
        // The memo file is memotest.FPT, in upper case.
        {dbfread / "memotest.dbf",
         Rows{{"Alice", "01/03/1987", "Alice memo"}, {"Bob", "12/11/1980", "Bob memo"}}, false},
        {dbfread / "no_memofile.dbf", Rows{{"Alice", "01/03/1987", ""}, {"Bob", "12/11/1980", ""}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table.string());
        Table table;
        ASSERT_EQ(table.Open(c.table, 'F'), TableError::None) << table.ErrorDetail();
        EXPECT_EQ(ReadAll(table), c.rows);
        EXPECT_EQ(table.MemoFileMissing(), c.memoMissing);
    }

    // dBase 7 with its driver name, an autoincrement field, 6 of 16 deleted.
    Table users;
    ASSERT_EQ(users.Open(DbaseDir() / "fpc-fcl-web" / "users.dbf", 'F'), TableError::None);
    EXPECT_EQ(users.CodePageNumber(), 1252);
    const auto rows = ReadAll(users);
    // 16 records less the 6 deleted ones.
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[1][0], "1");
    EXPECT_EQ(rows[1][1], "Florian");

    // Visual FoxPro: integers, currency, logicals and a variable-length text.
    Table foxPro;
    ASSERT_EQ(foxPro.Open(DbaseDir() / "infused-dbf" / "dbase_31.dbf", 'F'), TableError::None);
    EXPECT_EQ(ReadAll(foxPro).at(0), (std::vector<std::string>{"1", "Chai", "1", "1", "10 boxes x 20 bags",
                                                               "18", "39", "0", "10", "F"}));
    Table varchar;
    ASSERT_EQ(varchar.Open(DbaseDir() / "infused-dbf" / "dbase_32.dbf", 'F'), TableError::None);
    EXPECT_EQ(ReadAll(varchar), Rows{{"Bad Meets Evil"}});

    // Code pages: Catalan in a DOS page that the table does not name, Russian
    // in 1251 and UTF-8, which Windows-1252 cannot hold.
    Table catalan;
    ASSERT_EQ(catalan.Open(DbaseDir() / "infused-dbf" / "dbase_f5.dbf", 'F'), TableError::None);
    // The expected byte is Windows-1252: è is 0xE8 there, but 0x8A in DOS page 850.
    EXPECT_EQ(ReadAll(catalan).at(0).at(13), "baix pened\xE8s");
    Table russian;
    ASSERT_EQ(russian.Open(DbaseDir() / "infused-dbf" / "cp1251.dbf", 'F'), TableError::None);
    EXPECT_EQ(russian.CodePageNumber(), 1251);
    EXPECT_EQ(ReadAll(russian).at(1).at(1), "??????????");
    Table utf8;
    ASSERT_EQ(utf8.Open(DbaseDir() / "infused-dbf" / "dbase_03_cyrillic.dbf", 'E'), TableError::None);
    // One '?' stands for one character, not for one byte: a Cyrillic letter takes two bytes in
    // UTF-8.
    EXPECT_EQ(utf8.Fields().at(1).Name, "?????");
    EXPECT_EQ(ReadAll(utf8).at(0).at(1), "36.3");
}

TEST(DbaseOracle, EveryTableOpensAndReadsToItsEnd) {
    SKIP_WITHOUT_EXTERNAL();
    int tables = 0;
    for (const auto& entry : fs::recursive_directory_iterator(DbaseDir())) {
        // The comparison is case-sensitive, so a file ending in ".DBF" is passed over.
        if (entry.path().extension() != ".dbf") continue;
        SCOPED_TRACE(entry.path().string());
        Table table;
        ASSERT_EQ(table.Open(entry.path(), 'F'), TableError::None) << table.ErrorDetail();
        ReadAll(table);
        // RecordsRead counts the skipped deleted records too, so it reaches the header's count
        // although ReadAll may return fewer rows.
        EXPECT_EQ(table.RecordsRead(), table.RecordCount());
        ++tables;
    }
    EXPECT_GE(tables, 19);
}

namespace {

// A small table written byte by byte, for what the tables of other programs do
// not show.
struct TableBuilder {
    struct Column {
        std::string name;
        char type;
        int length;
        int decimals;
        // 0x02 marks a column that can be null, as used for COUNT and NAME below.
        unsigned char flags;
    };
    unsigned char version = 0x03;
    unsigned char languageDriver = 0x03;
    std::vector<Column> columns;
    std::vector<std::string> records;  // each with its deletion flag

    // Lays out a 32-byte header, 32 bytes per column, the 0x0D mark, 263 further bytes for version
    // 0x30, the records and a closing 0x1A. The damage test patches the result at fixed offsets,
    // so a change of layout must be followed there.
    std::string Bytes() const {
        const bool foxPro = version == 0x30;
        // Starts at 1 for the deletion flag: two columns of 10 bytes make records of 21.
        int recordLength = 1;
        for (const Column& c : columns) recordLength += c.length;
        // Two plain columns give 32 + 64 + 1 = 97. Five columns in version 0x30 give 32 + 160 + 1
        // + 263 = 456, or 0x01C8, stored below as C8 01.
        const int headerLength = 32 + 32 * static_cast<int>(columns.size()) + 1 + (foxPro ? 263 : 0);
        std::string out(32, '\0');
        out[0] = static_cast<char>(version);
        const auto put32 = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                out[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
        };
        put32(4, static_cast<std::uint32_t>(records.size()));
        out[8] = static_cast<char>(headerLength & 0xFF);
        out[9] = static_cast<char>(headerLength >> 8);
        out[10] = static_cast<char>(recordLength & 0xFF);
        out[11] = static_cast<char>(recordLength >> 8);
        out[29] = static_cast<char>(languageDriver);
        for (const Column& c : columns) {
            std::string d(32, '\0');
            // At most 10 bytes are copied, so a zero byte always follows the name before the type
            // at offset 11. "_NullFlags" uses all ten.
            std::memcpy(d.data(), c.name.data(), std::min<std::size_t>(c.name.size(), 10));
            d[11] = c.type;
            d[16] = static_cast<char>(c.length);
            d[17] = static_cast<char>(c.decimals);
            d[18] = static_cast<char>(c.flags);
            out += d;
        }
        out += '\x0D';
        // Must stay equal to the 263 in headerLength, or the records would not start where the
        // header says.
        if (foxPro) out += std::string(263, '\0');
        for (const std::string& r : records) {
            // A record of the wrong length would shift all that follow, and the test would then
            // fail far from its cause.
            EXPECT_EQ(r.size(), static_cast<std::size_t>(recordLength));
            out += r;
        }
        out += '\x1A';
        return out;
    }
};

// Low byte first, whatever the byte order of the machine: 13 becomes 0D 00 00 00.
std::string Le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}

// The low half goes first, which makes all eight bytes little-endian.
std::string Le64(std::uint64_t v) {
    return Le32(static_cast<std::uint32_t>(v)) + Le32(static_cast<std::uint32_t>(v >> 32));
}

}  // namespace

TEST(DbaseTable, VisualFoxProTypesAndNulls) {
    test::TempDir dir;
    TableBuilder b;
    b.version = 0x30;
    // A 'T' value is two 32-bit numbers, the day and then the milliseconds since midnight, hence
    // the length of 8.
    b.columns = {{"WHEN", 'T', 8, 0, 0},
                 {"RATIO", 'B', 8, 2, 0},
                 {"COUNT", 'N', 6, 0, 0x02},
                 {"NAME", 'C', 6, 0, 0x02},
                 {"_NullFlags", '0', 1, 0, 0x05}};
    double ratio = -2.5;
    std::uint64_t ratioBits = 0;
    // Copies the bits of the double unchanged into an integer, which Le64 can then write in a
    // fixed byte order.
    std::memcpy(&ratioBits, &ratio, sizeof ratio);
    // 2451545 is 1 January 2000; 45296789 ms is 12:34:56.789.
    b.records = {" " + Le32(2451545) + Le32(45296789) + Le64(ratioBits) + "  12.5" + "caf\xE9  " +
                     std::string(1, '\0'),
                 // COUNT and NAME null (bits 0 and 1), the date time empty.
                 " " + std::string(8, '\0') + Le64(0) + "     7" + "gone  " + "\x03"};
    test::WriteBytes(dir.File("t.dbf"), b.Bytes());

    Table table;
    ASSERT_EQ(table.Open(dir.File("t.dbf"), 'F'), TableError::None) << table.ErrorDetail();
    // Five columns but four fields: _NullFlags serves the reader and is not shown to the caller.
    ASSERT_EQ(table.Fields().size(), 4u);
    const auto rows = ReadAll(table);
    ASSERT_EQ(rows.size(), 2u);
    // The milliseconds are cut off, not rounded: 56.789 seconds read as 56. The padding around the
    // number and the text is gone.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"01/01/2000 12:34:56", "-2,5", "12,5", "caf\xE9"}));
    // The record holds "7" and "gone", but the null bits win. Those bits number the nullable
    // columns alone: COUNT is the third column yet has bit 0. The zero RATIO is a real value and
    // reads "0".
    EXPECT_EQ(rows[1], (std::vector<std::string>{"", "0", "", ""}));
}

TEST(DbaseTable, DamagedFilesNameTheFileAndWhatIsWrong) {
    test::TempDir dir;
    TableBuilder good;
    good.columns = {{"NAME", 'C', 10, 0, 0}, {"NOTE", 'M', 10, 0, 0}};
    // NOTE holds its memo block number as right-aligned text: Alice points to block 1, and Bob's
    // blanks mean no memo.
    good.records = {" Alice              1", " Bob                 "};
    const std::string table = good.Bytes();
    // A dBase IV memo file of 512-byte blocks: the header, then block 1.
    std::string memo(512, '\0');
    // Bytes 20 and 21 hold the block size, low byte first: 0x0200 is 512.
    memo[20] = 0x00;
    memo[21] = 0x02;
    // The stored length covers the 8 bytes of the block's own head as well as the text, hence 8 +
    // 5. The explicit 4 is needed because the literal contains a zero byte, and the padding fills
    // the block up to 512.
    memo += std::string("\xFF\xFF\x08\x00", 4) + Le32(8 + 5) + "hello" + std::string(512 - 13, '\0');

    struct Case {
        const char* what;
        std::string tableBytes;
        std::string memoBytes;
        TableError open;
        TableError read;  // after a good open
        const char* errorFile;
    };
    const std::string countBeyondData = [&] {
        std::string t = table;
        t[4] = 3;  // three records announced, two present
        // Removes the closing 0x1A, so that the file ends exactly with the second record.
        t.pop_back();
        return t;
    }();
    const std::string headerBeyondFile = [&] {
        std::string t = table;
        // Raises the high byte of the header length: 97 (0x0061) becomes 0x7F61, or 32609, in a
        // file of 140 bytes.
        t[9] = 0x7F;
        return t;
    }();
    const std::string fieldsBeyondRecord = [&] {
        std::string t = table;
        // The columns now need 1 + 40 + 10 = 51 bytes.
        t[32 + 16] = 40;  // NAME 40 bytes long in records of 21
        return t;
    }();
    const std::string pointerBeyondMemo = [&] {
        std::string t = table;
        // Offset 19 from the name is the last digit of Alice's pointer. Block 9 would begin at
        // byte 4608, while the memo file has 1024.
        t[t.find("Alice") + 19] = '9';  // block 9 of a 2-block memo file
        return t;
    }();
    std::string lengthBeyondMemo = memo;
    // 516 is the length field of block 1: 512 for the header block plus 4 for the mark before it.
    lengthBeyondMemo.replace(516, 4, Le32(100000));
    const Case cases[] = {
        {"good", table, memo, TableError::None, TableError::None, ""},
        {"empty file", "", "", TableError::NotATable, TableError::None, "t.dbf"},
        {"text file", "NAME;NOTE\nAlice;hello\n", "", TableError::NotATable, TableError::None, "t.dbf"},
        {"record count beyond the data", countBeyondData, memo, TableError::Damaged, TableError::None,
         "t.dbf"},
        {"header longer than the file", headerBeyondFile, memo, TableError::Damaged, TableError::None,
         "t.dbf"},
        {"fields longer than a record", fieldsBeyondRecord, memo, TableError::Damaged, TableError::None,
         "t.dbf"},
        {"memo pointer outside the memo file", pointerBeyondMemo, memo, TableError::None,
         TableError::MemoDamaged, "t.dbt"},
        {"memo length beyond the memo file", table, lengthBeyondMemo, TableError::None,
         TableError::MemoDamaged, "t.dbt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The memo file of the case before must not remain, since a case without memo bytes writes
        // none. Removing a file that is not there is no error.
        fs::remove(dir.File("t.dbt"));
        test::WriteBytes(dir.File("t.dbf"), c.tableBytes);
        if (!c.memoBytes.empty()) test::WriteBytes(dir.File("t.dbt"), c.memoBytes);
        Table t;
        t.SetValueLimit(4000);
        ASSERT_EQ(t.Open(dir.File("t.dbf"), 'F'), c.open);
        if (c.open == TableError::None) {
            std::vector<std::string> values;
            Table::Step step = Table::Step::Record;
            while (step == Table::Step::Record) step = t.Next(values);
            EXPECT_EQ(t.Error(), c.read);
            EXPECT_EQ(step, c.read == TableError::None ? Table::Step::End : Table::Step::Failed);
            if (c.read == TableError::None) {
                EXPECT_EQ(t.RecordsRead(), 2u);
                // The checks after this block concern failures, so a case that read to its end
                // leaves here.
                continue;
            }
        }
        // The error must name the file at fault: a bad memo reports t.dbt although the caller
        // opened t.dbf.
        EXPECT_EQ(t.ErrorPath().filename().string(), c.errorFile);
        EXPECT_FALSE(t.ErrorDetail().empty());
    }

    // Both files are written afresh because the last case left its damaged memo on the disk.
    test::WriteBytes(dir.File("t.dbf"), table);
    test::WriteBytes(dir.File("t.dbt"), memo);
    Table t;
    ASSERT_EQ(t.Open(dir.File("t.dbf"), 'F'), TableError::None);
    EXPECT_EQ(ReadAll(t), (std::vector<std::vector<std::string>>{{"Alice", "hello"}, {"Bob", ""}}));
    Table missing;
    ASSERT_EQ(missing.Open(dir.File("nowhere.dbf"), 'F'), TableError::CannotOpen);
}

TEST(DbaseCodePage, ConversionsToWindows1252) {
    struct Case {
        int page;
        std::string bytes;
        std::string ansi;
    };
    // In the 932 case the literal is split before the b, since b is a hexadecimal digit and would
    // otherwise become part of the escape \xA0.
    const Case cases[] = {
        {850, "\x82t\x82", "\xE9t\xE9"},  // é in DOS
        {437, "\x87\xA4", "\xE7\xF1"},    // ç ñ
        {852, "\xA5\x9C", "??"},          // ą ť: not in Windows-1252
        {10000, "\x8E\x8F", "\xE9\xE8"},  // é è on the Mac
        {1251, "\xC0\xE1", "??"},         // Cyrillic
        {1252, "\x80\xE9", "\x80\xE9"},   // itself
        {932,
         "a\x82\xA0"
         "b",
         "a?b"},                               // one character of two bytes
        {65001, "\xC3\xA9\xD0\xA8", "\xE9?"},  // é, then Ш
    };
    for (const Case& c : cases) {
        const auto page = CodePage::ForNumber(c.page);
        ASSERT_TRUE(page) << c.page;
        EXPECT_EQ(page->ToAnsi(c.bytes), c.ansi) << c.page;
    }
    // An unknown page gives an empty result, which is why the loop above tests page before using
    // it.
    EXPECT_FALSE(CodePage::ForNumber(12345));
    EXPECT_EQ(CodePageOfLanguageDriver(0x57), 1252);
    // 0 means that the table names no page.
    EXPECT_EQ(CodePageOfLanguageDriver(0x00), 0);
    EXPECT_EQ(CodePageOfDriverName("DB437US0"), 437);
    EXPECT_EQ(CodePageOfDriverName("DBWINWE0"), 1252);
    EXPECT_EQ(CodePageOfDriverName(""), 0);

    EXPECT_EQ(GuessCodePage("plain ascii"), 1252);
    EXPECT_EQ(GuessCodePage("caf\xC3\xA9"), 65001);
    // Here 0xE9 is followed by a blank, which no UTF-8 sequence allows, so the text cannot be
    // taken for UTF-8 like the one above.
    EXPECT_EQ(GuessCodePage("caf\xE9 cr\xE8me"), 1252);
    // In page 850 these bytes are è and é; in Windows-1252 they would be Š and a low quotation
    // mark inside words.
    EXPECT_EQ(GuessCodePage("pened\x8As caf\x82"), 850);
}
