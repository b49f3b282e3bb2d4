/*
 * Reads dBase II, III and 7 and FoxPro tables one record at a time and gives each value as text,
 * empty for null. Open or OpenBytes must succeed first: they read the header, build the parallel
 * lists fields_ and columns_, settle the code page and attach the memo file. Next then takes
 * records from a buffer that FillBuffer refills, skips deleted ones and sends each column through
 * ReadValue, which picks the conversion by field type. The first failure is kept in error_, and
 * Next keeps failing until the table is opened again.
 */
#include "platform/dbase/dbase_table.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "base/value_text.h"

namespace morvane::dbase {

namespace fs = std::filesystem;

// Where and how ReadValue finds one field in a record. A bit of -1 means the field has none, which
// NullFlag answers with false.
struct Table::Column {
    std::size_t offset = 0;  // in the record, after the deletion flag
    std::size_t length = 0;
    char type = 'C';
    int nullBit = -1;       // bit of _NullFlags saying the value is null
    int varLengthBit = -1;  // bit saying a V field holds fewer bytes than its length
};

// A field as the header describes it; name points into the header.
struct Table::Descriptor {
    std::string_view name;
    unsigned char type;
    std::size_t length;
    int decimals;
    unsigned char flags;
};

// Where the field descriptors begin in the header, and the bytes of each.
struct Table::DescriptorPlacement {
    std::size_t start = 32;
    std::size_t size = 32;
};

namespace {

std::uint16_t U16Le(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
// Each byte is widened to unsigned before the shift; as an int, a top byte of 0x80 or more would
// be shifted into the sign bit.
std::uint32_t U32Le(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint32_t U32Be(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[3]) | static_cast<std::uint32_t>(p[2]) << 8 |
           static_cast<std::uint32_t>(p[1]) << 16 | static_cast<std::uint32_t>(p[0]) << 24;
}
std::uint64_t U64Le(const unsigned char* p) {
    return static_cast<std::uint64_t>(U32Le(p)) | static_cast<std::uint64_t>(U32Le(p + 4)) << 32;
}
std::uint64_t U64Be(const unsigned char* p) {
    return static_cast<std::uint64_t>(U32Be(p)) << 32 | static_cast<std::uint64_t>(U32Be(p + 4));
}

const unsigned char* Bytes(const char* p) {
    return reinterpret_cast<const unsigned char*>(p);
}

// Zero bytes count as blanks at both ends, since number fields may be padded with either.
std::string_view TrimBlanks(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\0'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Text up to the first zero byte, without trailing blanks.
std::string_view TextPart(std::string_view s) {
    if (auto zero = s.find('\0'); zero != std::string_view::npos) s = s.substr(0, zero);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// The civil date of a Julian day number.
void CivilFromJulianDay(std::int64_t jdn, int& year, int& month, int& day) {
    std::int64_t a = jdn + 32044;
    std::int64_t b = (4 * a + 3) / 146097;
    std::int64_t c = a - 146097 * b / 4;
    std::int64_t d = (4 * c + 3) / 1461;
    std::int64_t e = c - 1461 * d / 4;
    std::int64_t m = (5 * e + 2) / 153;
    day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    month = static_cast<int>(m + 3 - 12 * (m / 10));
    year = static_cast<int>(100 * b + d - 4800 + m / 10);
}

// Fractions of a second are dropped: 3661999 milliseconds become 3661 seconds, which is 1:01:01. A
// count of a full day or more gives empty text instead of running into the next day.
std::string JulianDateTimeText(std::int64_t jdn, std::int64_t milliseconds, char languageFlag) {
    // Beyond year 9999 (or before year 1) no date text exists.
    if (jdn < 1721426 || jdn > 5373484 || milliseconds < 0 || milliseconds >= 86400000) return {};
    int year = 0, month = 0, day = 0;
    CivilFromJulianDay(jdn, year, month, day);
    const auto seconds = static_cast<int>(milliseconds / 1000);
    return DateTimeText(year, month, day, seconds / 3600, seconds / 60 % 60, seconds % 60, languageFlag);
}

// The number text of a field stored as digits ("  12.50"): blank or
// unreadable text gives an empty value.
std::string DecimalText(std::string_view raw, char languageFlag) {
    std::string_view t = TrimBlanks(raw);
    if (t.empty()) return {};
    std::string digits(t);
    // std::from_chars accepts a minus sign but no plus sign.
    if (digits.front() == '+') digits.erase(0, 1);
    // Some writers put a decimal comma.
    if (digits.find(',') != std::string::npos && digits.find('.') == std::string::npos)
        std::replace(digits.begin(), digits.end(), ',', '.');
    // Keeps words such as "inf" and "nan", which from_chars would accept, from passing as numbers.
    // Text with both a point and a comma keeps its comma and ends here too, as does a field filled
    // with asterisks.
    for (char c : digits)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E')) return {};
    double value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text has to be one number: "1,234,567" has become "1.234.567", of which only a
    // part can be read, so it gives an empty value.
    if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) return {};
    return NumberText(value, languageFlag);
}

// Expects eight characters, YYYYMMDD. from_chars skips no blanks and each part must fill its
// width, so a blank date or "2024 1 5" gives empty text.
std::string DateFieldText(std::string_view raw, char languageFlag) {
    if (raw.size() < 8) return {};
    int parts[3] = {0, 0, 0};
    const std::size_t widths[3] = {4, 2, 2};
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        const char* b = raw.data() + at;
        const auto [end, ec] = std::from_chars(b, b + widths[i], parts[i]);
        if (ec != std::errc() || end != b + widths[i]) return {};
        at += widths[i];
    }
    return DateText(parts[0], parts[1], parts[2], languageFlag);
}

// dBase 7 stores integers big-endian with the sign bit flipped, so that their
// bytes sort as the values do.
std::int32_t DBase7Integer(const unsigned char* p) {
    return static_cast<std::int32_t>(U32Be(p) ^ 0x80000000u);
}

// dBase 7 doubles: big-endian, the sign bit set for positive values and every
// bit inverted for negative ones.
double DBase7Double(const unsigned char* p) {
    std::uint64_t bits = U64Be(p);
    bits = (bits & 0x8000000000000000ull) ? bits ^ 0x8000000000000000ull : ~bits;
    return std::bit_cast<double>(bits);
}

// Yes and no letters are folded into T and F; a blank, a question mark or anything else is null.
std::string LogicalFieldText(std::string_view raw) {
    if (raw.empty()) return {};
    const char c = raw[0];
    if (c == 'T' || c == 't' || c == 'Y' || c == 'y') return "T";
    if (c == 'F' || c == 'f' || c == 'N' || c == 'n') return "F";
    return {};
}

std::string IntegerFieldText(std::string_view raw, bool dBase7, char languageFlag) {
    if (raw.size() < 4) return {};
    const unsigned char* b = Bytes(raw.data());
    const std::int32_t v = dBase7 ? DBase7Integer(b) : static_cast<std::int32_t>(U32Le(b));
    return NumberText(v, languageFlag);
}

// Currency: a little-endian count of ten-thousandths.
std::string CurrencyFieldText(std::string_view raw, char languageFlag) {
    if (raw.size() < 8) return {};
    return NumberText(static_cast<double>(static_cast<std::int64_t>(U64Le(Bytes(raw.data())))) / 10000.0,
                      languageFlag);
}

// A Julian day number, then the milliseconds of that day; day 0 is no date.
std::string DateTimeFieldText(std::string_view raw, char languageFlag) {
    const unsigned char* b = Bytes(raw.data());
    // The size is tested before the day number is read, as a short field does not hold the eight
    // bytes.
    if (raw.size() < 8 || U32Le(b) == 0) return {};
    return JulianDateTimeText(U32Le(b), U32Le(b + 4), languageFlag);
}

// Milliseconds since the start of the Julian day count, as a dBase 7 double.
std::string TimestampFieldText(std::string_view raw, char languageFlag) {
    if (raw.size() < 8 || TrimBlanks(raw).empty()) return {};
    const double ms = DBase7Double(Bytes(raw.data()));
    if (!std::isfinite(ms) || ms <= 0 || ms >= 1e15) return {};
    const auto whole = static_cast<std::int64_t>(ms);
    // The quotient is the Julian day number and the remainder the time of day; a remainder of
    // 3600000 is one o'clock.
    return JulianDateTimeText(whole / 86400000, whole % 86400000, languageFlag);
}

// Case-insensitive search in the table's folder for base + extension.
std::optional<fs::path> FindCompanion(const fs::path& table, std::string_view extension) {
    fs::path wanted = table;
    wanted.replace_extension(std::string(extension));
    std::error_code ec;
    if (fs::is_regular_file(wanted, ec)) return wanted;
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string name = lower(wanted.filename().string());
    // A bare file name has no parent path, and an empty path cannot be listed.
    const fs::path folder = table.has_parent_path() ? table.parent_path() : fs::path(".");
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (lower(it->path().filename().string()) == name && it->is_regular_file(ec)) return it->path();
    }
    return std::nullopt;
}

bool IsFieldTypeByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '@';
}

// Records are read from the file in blocks of at most this size.
constexpr std::size_t kBufferBytes = 1 << 20;
// Records looked at to guess the code page of a table that names none.
constexpr std::uint32_t kSampleRecords = 512;

}  // namespace

// Defined here because Column is complete only in this file, and destroying columns_ needs the
// complete type.
Table::Table() = default;
Table::~Table() = default;

// Returns the error it records, so that a caller can report and leave in one statement. The error
// stays until Reset.
TableError Table::Fail(TableError error, const fs::path& path, std::string detail) {
    error_ = error;
    errorPath_ = path;
    errorDetail_ = std::move(detail);
    return error;
}

// Releases the streams and the buffer but leaves the field list and the last error readable.
void Table::Close() {
    file_.reset();
    memo_.reset();
    buffer_.clear();
    buffer_.shrink_to_fit();
}

// Puts back what an earlier table left behind, so that one object can open several in turn.
// valueLimit_ is left as it was.
void Table::Reset(const fs::path& path, char languageFlag) {
    Close();
    path_ = path;
    languageFlag_ = languageFlag;
    memoPath_.clear();
    memoSize_ = 0;
    memoBlockSize_ = 512;
    memoKind_ = MemoKind::None;
    memoMissing_ = false;
    fields_.clear();
    columns_.clear();
    nullFlagsOffset_ = -1;
    nullFlagsLength_ = 0;
    codePage_.reset();
    driverName_.clear();
    languageDriver_ = 0;
    error_ = TableError::None;
    errorDetail_.clear();
    errorPath_.clear();
    bufferRecords_ = bufferNext_ = 0;
    nextRecord_ = loadedUpTo_ = 0;
}

TableError Table::Open(const fs::path& path, char languageFlag) {
    Reset(path, languageFlag);
    std::error_code ec;
    const std::uint64_t fileSize = fs::file_size(path, ec);
    if (ec || !fs::is_regular_file(path, ec))
        return Fail(TableError::CannotOpen, path, "cannot open the file");
    auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*file) return Fail(TableError::CannotOpen, path, "cannot open the file");
    file_ = std::move(file);
    if (TableError e = ReadStructure(fileSize); e != TableError::None) return e;
    if (!HasMemoFields()) return TableError::None;

    // Versions 0xF5 and 0xFB are classed as DBase3 by their low three bits, so the version byte
    // itself has to be looked at here.
    const bool foxPro = layout_ == Layout::VisualFoxPro || version_ == 0xF5 || version_ == 0xFB;
    std::optional<fs::path> memoPath = FindCompanion(path, foxPro ? ".fpt" : ".dbt");
    // The other extension is accepted as well; the memo's format then follows the extension found
    // and not the table's version.
    if (!memoPath) memoPath = FindCompanion(path, foxPro ? ".dbt" : ".fpt");
    if (!memoPath) {
        // A table without its memo file still opens. memoKind_ stays None, and ReadMemoField then
        // gives empty values.
        memoMissing_ = true;
        return TableError::None;
    }
    std::string ext = memoPath->extension().string();
    // FindCompanion returns the name as it is on disk, which may be in capitals.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    memoPath_ = *memoPath;
    const std::uint64_t memoSize = fs::file_size(*memoPath, ec);
    auto memo = std::make_unique<std::ifstream>(*memoPath, std::ios::binary);
    if (ec || !*memo) return Fail(TableError::CannotOpen, *memoPath, "cannot open the memo file");
    SetUpMemo(std::move(memo), memoSize, ext == ".fpt" ? MemoKind::Fpt : MemoKind::Dbt);
    return TableError::None;
}

// Same course as Open for a table held in memory. The file names serve only as labels, and the
// sizes are taken before the strings are moved into their streams.
TableError Table::OpenBytes(std::string table, std::optional<std::string> memo, bool foxProMemo,
                            char languageFlag) {
    Reset("table.dbf", languageFlag);
    const std::uint64_t size = table.size();
    file_ = std::make_unique<std::istringstream>(std::move(table));
    if (TableError e = ReadStructure(size); e != TableError::None) return e;
    if (!HasMemoFields()) return TableError::None;
    if (!memo) {
        memoMissing_ = true;
        return TableError::None;
    }
    memoPath_ = foxProMemo ? "table.fpt" : "table.dbt";
    const std::uint64_t memoSize = memo->size();
    SetUpMemo(std::make_unique<std::istringstream>(std::move(*memo)), memoSize,
              foxProMemo ? MemoKind::Fpt : MemoKind::Dbt);
    return TableError::None;
}

// Only type M counts, as the other field types that point into a memo file give no text.
bool Table::HasMemoFields() const {
    return std::any_of(columns_.begin(), columns_.end(), [](const Column& c) { return c.type == 'M'; });
}

// On success codePage_ holds a value, which AppendText relies on. dBase 7 names its page by a
// driver name, dBase II not at all, and the rest by a header byte.
TableError Table::ReadStructure(std::uint64_t fileSize) {
    if (TableError e = ReadHeader(fileSize); e != TableError::None) return e;
    int number = 0;
    if (layout_ == Layout::DBase7)
        number = CodePageOfDriverName(driverName_);
    else if (layout_ != Layout::DBase2)
        number = CodePageOfLanguageDriver(languageDriver_);
    if (number != 0) codePage_ = CodePage::ForNumber(number);
    // Reached when no page was named and also when the named one has no converter.
    if (!codePage_) GuessCodePageFromRecords();
    // The guess returns nothing, so a failed read shows only in error_.
    if (error_ != TableError::None) return error_;
    // Done last, because the guess above needs the names in their raw bytes.
    for (Field& f : fields_) f.Name = codePage_->ToAnsi(f.Name);
    return TableError::None;
}

// Reads the fixed part first, since only that tells how long the header is and where its
// descriptors begin. The descriptors point into the local header buffer, which therefore has to
// live until AddColumns is done.
TableError Table::ReadHeader(std::uint64_t fileSize) {
    DescriptorPlacement placement;
    if (TableError e = ReadFixedHeader(fileSize, placement); e != TableError::None) return e;

    std::vector<char> header(headerLength_);
    file_->seekg(0);
    file_->read(header.data(), static_cast<std::streamsize>(header.size()));
    if (static_cast<std::size_t>(file_->gcount()) != header.size())
        return Fail(TableError::CannotOpen, path_, "cannot read the header");
    file_->clear();

    std::vector<Descriptor> descriptors;
    if (TableError e = ReadDescriptors(header, placement, descriptors); e != TableError::None) return e;
    bool wideCharacters = false;
    if (TableError e = CheckFieldSizes(descriptors, fileSize, wideCharacters); e != TableError::None)
        return e;
    AddColumns(descriptors, wideCharacters);
    return TableError::None;
}

TableError Table::ReadFixedHeader(std::uint64_t fileSize, DescriptorPlacement& placement) {
    const auto notATable = [&] { return Fail(TableError::NotATable, path_, "not a dBase table"); };
    // 68 bytes reach the first descriptor of a dBase 7 table; the other layouts need at most 32.
    unsigned char head[68] = {};
    file_->read(reinterpret_cast<char*>(head), sizeof head);
    const auto got = static_cast<std::size_t>(file_->gcount());
    // A file shorter than 68 bytes leaves the stream in a failed state, in which later seeks would
    // do nothing.
    file_->clear();
    if (got < 32) return notATable();
    version_ = head[0];

    if (version_ == 0x02) {
        layout_ = Layout::DBase2;
        recordCount_ = U16Le(head + 1);
        recordLength_ = U16Le(head + 6);
        // dBase II has a header of fixed size: 8 bytes, 32 descriptors of 16 bytes and one closing
        // byte make 521.
        headerLength_ = 521;
        placement = {8, 16};
    } else {
        // Tested before the low three bits, which are 0, 1 and 2 for these versions and would fit
        // none of the classes below.
        if (version_ == 0x30 || version_ == 0x31 || version_ == 0x32)
            layout_ = Layout::VisualFoxPro;
        else if ((version_ & 0x07) == 4)
            layout_ = Layout::DBase7;
        else if ((version_ & 0x07) == 3 || (version_ & 0x07) == 5)
            layout_ = Layout::DBase3;
        else
            return notATable();
        recordCount_ = U32Le(head + 4);
        headerLength_ = U16Le(head + 8);
        recordLength_ = U16Le(head + 10);
        languageDriver_ = head[29];
        if (layout_ == Layout::DBase7) {
            if (got < 68) return notATable();
            driverName_ = std::string(TextPart(std::string_view(reinterpret_cast<char*>(head) + 32, 32)));
            placement = {68, 48};
        }
    }
    // The header must have room for at least one byte after its fixed part, and must lie wholly
    // inside the file.
    if (headerLength_ < placement.start + 1 || headerLength_ > fileSize)
        return Fail(TableError::Damaged, path_,
                    "the header length " + std::to_string(headerLength_) + " does not fit the file of " +
                        std::to_string(fileSize) + " bytes");
    // Even a record without fields has its deletion flag. A length of zero would also be a divisor
    // in FillBuffer.
    if (recordLength_ < 1) return Fail(TableError::Damaged, path_, "the header gives records no length");
    return TableError::None;
}

// Field descriptors up to the 0x0D that ends them, or the end of the header.
TableError Table::ReadDescriptors(const std::vector<char>& header, DescriptorPlacement placement,
                                  std::vector<Descriptor>& descriptors) {
    // Only descriptors that fit whole are read, so a header without the closing 0x0D cannot lead
    // past the buffer.
    for (std::size_t at = placement.start; at + placement.size <= header.size(); at += placement.size) {
        const unsigned char* d = Bytes(header.data() + at);
        if (d[0] == 0x0D) break;
        Descriptor desc{};
        // The three layouts keep type, length and decimals at different places. Flags are set to 0
        // for dBase 7 and dBase II, and AddColumns looks at them for Visual FoxPro only.
        if (layout_ == Layout::DBase7) {
            desc = {std::string_view(header.data() + at, 32), d[32], d[33], d[34], 0};
        } else if (layout_ == Layout::DBase2) {
            desc = {std::string_view(header.data() + at, 11), d[11], d[12], d[15], 0};
        } else {
            desc = {std::string_view(header.data() + at, 11), d[11], d[16], d[17], d[18]};
        }
        // A byte that can be no type means the descriptors are out of step or damaged, so reading
        // stops with the field's number.
        if (!IsFieldTypeByte(desc.type))
            return Fail(TableError::Damaged, path_,
                        "field " + std::to_string(descriptors.size() + 1) + " has no valid type");
        descriptors.push_back(desc);
    }
    return TableError::None;
}

// Character fields of FoxPro and Clipper longer than 255 bytes keep the high
// byte of their length in the decimals byte: count them so when the plain
// lengths do not add up to the record.
TableError Table::CheckFieldSizes(const std::vector<Descriptor>& descriptors, std::uint64_t fileSize,
                                  bool& wideCharacters) {
    // Both sums start at 1 for the deletion flag.
    std::size_t plain = 1, wide = 1;
    for (const Descriptor& d : descriptors) {
        plain += d.length;
        wide += d.length + (d.type == 'C' ? static_cast<std::size_t>(d.decimals) * 256 : 0);
    }
    // A text field with length byte 44 and decimals byte 1 is 44 + 256 = 300 bytes long. In a
    // record of 301 bytes the plain sum is 45 and the wide one 301, so wide is chosen. When the
    // plain sum fits, it wins and the decimals byte is left alone.
    wideCharacters = plain != recordLength_ && wide == recordLength_;
    const std::size_t total = wideCharacters ? wide : plain;
    // Fields may take less than the record but not more; this is what keeps each column's offset
    // and length inside the record.
    if (total > recordLength_)
        return Fail(TableError::Damaged, path_,
                    "the fields take " + std::to_string(total) + " bytes of records of " +
                        std::to_string(recordLength_));
    // Computed in 64 bits, since count times length can exceed 32. Once it holds, all records lie
    // inside the file, and the buffers sized from recordCount_ cannot outgrow it.
    if (static_cast<std::uint64_t>(headerLength_) + static_cast<std::uint64_t>(recordCount_) * recordLength_ >
        fileSize)
        return Fail(TableError::Damaged, path_,
                    "the header announces " + std::to_string(recordCount_) + " records of " +
                        std::to_string(recordLength_) + " bytes, more than the file holds");
    return TableError::None;
}

// Adds to fields_ and columns_ in step, so that the same index means the same field in both and in
// the values Next fills.
void Table::AddColumns(const std::vector<Descriptor>& descriptors, bool wideCharacters) {
    // Offset 0 is the deletion flag.
    std::size_t offset = 1;
    int bit = 0;
    for (const Descriptor& d : descriptors) {
        Column column;
        column.offset = offset;
        column.length =
            d.length + (wideCharacters && d.type == 'C' ? static_cast<std::size_t>(d.decimals) * 256 : 0);
        column.type = static_cast<char>(d.type);
        offset += column.length;
        if (layout_ == Layout::VisualFoxPro && d.type == '0') {
            // _NullFlags: no field of the table, the bits of the others.
            nullFlagsOffset_ = static_cast<int>(column.offset);
            nullFlagsLength_ = static_cast<int>(column.length);
            continue;
        }
        if (layout_ == Layout::VisualFoxPro) {
            // Bits are handed out in field order, so a field that did not take its bits would
            // shift those of all later ones. Type Q takes one for this reason although its value
            // is never shown.
            if (d.flags & 0x02) column.nullBit = bit++;
            if (d.type == 'V' || d.type == 'Q') column.varLengthBit = bit++;
        }
        Field field;
        field.Name = std::string(TextPart(d.name));
        field.Type = column.type;
        field.Length = static_cast<int>(column.length);
        // With wide lengths the decimals byte of a text field is part of its length and says
        // nothing about decimals.
        field.Decimals = wideCharacters && d.type == 'C' ? 0 : d.decimals;
        fields_.push_back(std::move(field));
        columns_.push_back(column);
    }
}

// Samples the raw field names and the text fields of at most 512 records, deleted ones included.
// The number guessed is 65001, 850 or 1252, so the page tables have to contain the last two.
void Table::GuessCodePageFromRecords() {
    std::string sample;
    for (const Field& f : fields_) sample += f.Name;
    const std::uint32_t count = std::min(recordCount_, kSampleRecords);
    std::vector<char> records(static_cast<std::size_t>(count) * recordLength_);
    file_->seekg(headerLength_);
    file_->read(records.data(), static_cast<std::streamsize>(records.size()));
    if (static_cast<std::size_t>(file_->gcount()) != records.size()) {
        Fail(TableError::CannotOpen, path_, "cannot read the records");
        return;
    }
    file_->clear();
    for (std::uint32_t r = 0; r < count; ++r) {
        const char* record = records.data() + static_cast<std::size_t>(r) * recordLength_;
        for (const Column& c : columns_)
            if (c.type == 'C' || c.type == 'V') sample.append(record + c.offset, c.length);
    }
    codePage_ = CodePage::ForNumber(GuessCodePage(sample));
}

// Takes over the stream and learns the block size, by which ReadMemo turns block numbers into
// positions. A memo file shorter than 32 bytes leaves zeros in head and so gets the default size.
void Table::SetUpMemo(std::unique_ptr<std::istream> memo, std::uint64_t size, MemoKind kind) {
    memo_ = std::move(memo);
    memoSize_ = size;
    memoKind_ = kind;
    unsigned char head[32] = {};
    memo_->read(reinterpret_cast<char*>(head), sizeof head);
    memo_->clear();
    if (memoKind_ == MemoKind::Fpt) {
        // FoxPro stores its block size with the high byte first: 0x00 0x40 means 64.
        memoBlockSize_ = static_cast<std::uint32_t>(head[6] << 8 | head[7]);
        if (memoBlockSize_ == 0) memoBlockSize_ = 64;
    } else {
        // dBase III memo files have 512-byte blocks; later ones say theirs.
        const std::uint32_t said = U16Le(head + 20);
        // Version 0x83 ignores what the header says, and a stated size under 64 is not believed
        // either; both use 512.
        memoBlockSize_ = version_ != 0x83 && said >= 64 ? said : 512;
    }
}

// Loads the next run of whole records; Next calls it only while records remain. With records of
// 301 bytes a full load is 1048576 / 301 = 3483 records.
bool Table::FillBuffer() {
    const std::uint32_t left = recordCount_ - loadedUpTo_;
    const std::size_t perBuffer = std::max<std::size_t>(1, kBufferBytes / recordLength_);
    const std::size_t count = std::min<std::size_t>(left, perBuffer);
    buffer_.resize(count * recordLength_);
    // The position is computed in the stream's own offset type, as it may not fit 32 bits in a
    // large table.
    file_->seekg(static_cast<std::streamoff>(headerLength_) +
                 static_cast<std::streamoff>(loadedUpTo_) * static_cast<std::streamoff>(recordLength_));
    file_->read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    if (static_cast<std::size_t>(file_->gcount()) != buffer_.size()) {
        Fail(TableError::CannotOpen, path_, "cannot read the records");
        return false;
    }
    loadedUpTo_ += static_cast<std::uint32_t>(count);
    bufferRecords_ = count;
    bufferNext_ = 0;
    return true;
}

// Fills values with one entry per column and returns Record, End or Failed. After Failed the
// entries may be only partly filled. The caller may pass the same vector again, since each entry
// is cleared before it is read.
Table::Step Table::Next(std::vector<std::string>& values) {
    if (error_ != TableError::None) return Step::Failed;
    for (;;) {
        if (nextRecord_ >= recordCount_) return Step::End;
        if (bufferNext_ == bufferRecords_ && !FillBuffer()) return Step::Failed;
        const char* record = buffer_.data() + bufferNext_ * recordLength_;
        ++bufferNext_;
        ++nextRecord_;
        // Deleted records use up a place in the buffer and in nextRecord_ but are not handed out.
        if (record[0] == '*') continue;
        values.resize(columns_.size());
        lost_.assign(columns_.size(), 0);
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            values[i].clear();
            // AppendText marks a lost character through this pointer, so lost_ is sized before the
            // loop and must not grow within it.
            converting_ = &lost_[i];
            if (!ReadValue(columns_[i], record, values[i])) return Step::Failed;
        }
        return Step::Record;
    }
}

// Unreadable field contents give an empty value and still return true; false comes only from a
// memo that cannot be read. The null bit is tested before the field's bytes are looked at.
bool Table::ReadValue(const Column& column, const char* record, std::string& out) {
    if (NullFlag(record, column.nullBit)) return true;
    const std::string_view raw(record + column.offset, column.length);
    const unsigned char* b = Bytes(raw.data());
    switch (column.type) {
        case 'N':
        case 'F':
            out = DecimalText(raw, languageFlag_);
            return true;
        case 'D':
            out = DateFieldText(raw, languageFlag_);
            return true;
        case 'L':
            out = LogicalFieldText(raw);
            return true;
        case 'I':
        case '+':
            out = IntegerFieldText(raw, layout_ == Layout::DBase7, languageFlag_);
            return true;
        case 'Y':
            out = CurrencyFieldText(raw, languageFlag_);
            return true;
        case 'O':
            if (raw.size() >= 8) out = NumberText(DBase7Double(b), languageFlag_);
            return true;
        case 'B':
            // A double in Visual FoxPro; a binary memo in dBase, which has no text.
            if (layout_ == Layout::VisualFoxPro && raw.size() >= 8)
                out = NumberText(std::bit_cast<double>(U64Le(b)), languageFlag_);
            return true;
        case 'T':
            out = DateTimeFieldText(raw, languageFlag_);
            return true;
        case '@':
            out = TimestampFieldText(raw, languageFlag_);
            return true;
        case 'M':
            return ReadMemoField(raw, out);
        case 'G':
        case 'P':
        case 'W':
        case 'Q':
        case '0':
            return true;  // pictures, OLE objects and binary data have no text
        case 'V':
            // Conversion comes before the cut, so the limit counts Windows-1252 bytes and cannot
            // split a character of a multibyte page.
            AppendText(TextPart(VarCharBytes(column, record, raw)), out);
            Cut(out);
            return true;
        // Type C and types without a case of their own are read as plain text.
        default:
            AppendText(TextPart(raw), out);
            Cut(out);
            return true;
    }
}

// A bit of _NullFlags in this record; a bit the table lacks counts as clear.
bool Table::NullFlag(const char* record, int bit) const {
    if (bit < 0 || nullFlagsOffset_ < 0 || bit / 8 >= nullFlagsLength_) return false;
    const auto flags = static_cast<unsigned char>(record[nullFlagsOffset_ + bit / 8]);
    return (flags & (1u << (bit % 8))) != 0;
}

// A varchar shorter than its field says so in _NullFlags and keeps its
// length in its last byte.
std::string_view Table::VarCharBytes(const Column& column, const char* record, std::string_view raw) const {
    // A field of 10 bytes whose last byte is 4 gives its first 4 bytes. The minimum keeps a larger
    // count from reaching the length byte itself.
    if (NullFlag(record, column.varLengthBit) && !raw.empty())
        return raw.substr(0, std::min<std::size_t>(Bytes(raw.data())[raw.size() - 1], raw.size() - 1));
    return raw;
}

// The memo block is four bytes in binary, or digits in a wider field; block 0
// is no memo.
bool Table::ReadMemoField(std::string_view raw, std::string& out) {
    std::uint64_t block = 0;
    if (raw.size() == 4) {
        block = U32Le(Bytes(raw.data()));
    } else {
        const std::string_view digits = TrimBlanks(raw);
        if (digits.empty()) return true;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), block);
        if (ec != std::errc() || end != digits.data() + digits.size()) return true;
    }
    if (block == 0 || memoKind_ == MemoKind::None) return true;
    return ReadMemo(block, out);
}

bool Table::ReadMemo(std::uint64_t block, std::string& out) {
    const auto damaged = [&](const std::string& detail) {
        Fail(TableError::MemoDamaged, memoPath_, detail);
        return false;
    };
    // Block 5 of a file with 512-byte blocks starts at byte 2560.
    const std::uint64_t start = block * memoBlockSize_;
    if (start >= memoSize_)
        return damaged("memo block " + std::to_string(block) + " lies outside the memo file");
    // Raw bytes read at most: a value longer than its limit is cut anyway, and
    // no conversion makes text longer.
    const std::uint64_t cap = valueLimit_ ? static_cast<std::uint64_t>(valueLimit_) * 4 : memoSize_;
    memo_->seekg(static_cast<std::streamoff>(start));
    unsigned char head[8] = {};
    const std::uint64_t headAvailable = std::min<std::uint64_t>(8, memoSize_ - start);
    memo_->read(reinterpret_cast<char*>(head), static_cast<std::streamsize>(headAvailable));
    memo_->clear();

    std::uint64_t dataStart = start;
    std::uint64_t length = 0;
    if (memoKind_ == MemoKind::Fpt) {
        if (headAvailable < 8) return damaged("memo block " + std::to_string(block) + " is cut short");
        const std::uint32_t type = U32Be(head);
        length = U32Be(head + 4);
        dataStart = start + 8;
        // Checked before the type, so a picture that runs past the end is reported as damage too.
        if (dataStart + length > memoSize_)
            return damaged("memo block " + std::to_string(block) + " runs past the end of the memo file");
        if (type != 1) return true;  // pictures and objects have no text
    } else if (headAvailable == 8 && head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 &&
               head[3] == 0x00) {
        length = U32Le(head + 4);
        // The stated length includes the 8 bytes of this block header: 108 means 100 bytes of
        // text. A value below 8 would wrap around in the subtraction below.
        if (length < 8 || start + length > memoSize_)
            return damaged("memo block " + std::to_string(block) + " runs past the end of the memo file");
        dataStart = start + 8;
        length -= 8;
    } else {
        // dBase III: the text runs to the first 0x1A, read a block at a time.
        std::string raw;
        char chunk[512];
        // Goes back to the block's start, because here the 8 bytes already read are text and not a
        // header.
        memo_->seekg(static_cast<std::streamoff>(start));
        while (raw.size() < cap) {
            memo_->read(chunk, sizeof chunk);
            const auto got = static_cast<std::size_t>(memo_->gcount());
            const std::string_view seen(chunk, got);
            const auto end = seen.find('\x1A');
            raw.append(seen.substr(0, end));
            // A short read means the file has ended, which closes a text that lacks its 0x1A.
            if (end != std::string_view::npos || got < sizeof chunk) break;
        }
        memo_->clear();
        // Whole chunks are appended, so the loop can overshoot the cap by up to 511 bytes.
        if (raw.size() > cap) raw.resize(static_cast<std::size_t>(cap));
        AppendText(raw, out);
        Cut(out);
        return true;
    }
    // Applied before the string is allocated, so a long memo costs no more memory than its limit
    // calls for.
    length = std::min(length, cap);

    std::string raw(static_cast<std::size_t>(length), '\0');
    memo_->seekg(static_cast<std::streamoff>(dataStart));
    memo_->read(raw.data(), static_cast<std::streamsize>(raw.size()));
    if (static_cast<std::uint64_t>(memo_->gcount()) != length) {
        memo_->clear();
        return damaged("cannot read memo block " + std::to_string(block));
    }
    AppendText(raw, out);
    Cut(out);
    return true;
}

// The flag is only ever set here; Next clears it for each record, so one lost character marks the
// whole value.
void Table::AppendText(std::string_view text, std::string& out) {
    if (codePage_->AppendAnsi(text, out) && converting_) *converting_ = 1;
}

// A limit of 0 leaves the text whole.
void Table::Cut(std::string& text) const {
    if (valueLimit_ != 0 && text.size() > valueLimit_) text.resize(valueLimit_);
}

}  // namespace morvane::dbase
