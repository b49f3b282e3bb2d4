#pragma once
// Spreadsheet workbooks read and written without a spreadsheet program: the
// worksheets of an .xlsx, .xls or .ods file with their cells typed, and a new
// .xlsx of text cells. Texts here are UTF-8; the callers convert.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::workbook {

enum class Format : std::uint8_t { Xlsx, Xls, Ods };

enum class CellKind : std::uint8_t { Empty, Text, Number, Boolean, Error };

// How a cell's number format shows its value: what decides dates and decimals.
enum class NumberShape : std::uint8_t {
    General,   // as many decimals as the value has
    Fixed,     // Decimals decimals
    Percent,   // value x 100, Decimals decimals, then "%"
    Date,      // the value is a day count
    Time,      // the value is a fraction of a day
    DateTime,  // both
};

struct NumberStyle {
    NumberShape shape = NumberShape::General;
    std::uint8_t decimals = 0;  // Fixed and Percent
    bool seconds = true;        // Time and DateTime
    bool operator==(const NumberStyle&) const = default;
};

struct Cell {
    CellKind kind = CellKind::Empty;
    // Numbers, and dates and times as days since 1899-12-30 with no leap-year
    // fault in 1900 (the writers' own day counts are brought to this one).
    double number = 0;
    bool boolean = false;
    NumberStyle style;
    // Text cells, and the error text of error cells ("#DIV/0!").
    std::string text;
};

enum class SheetState : std::uint8_t { Visible, Hidden, VeryHidden };

struct SheetInfo {
    std::string name;
    SheetState state = SheetState::Visible;
};

// Why a workbook or a sheet cannot be read.
enum class ReadError : std::uint8_t {
    None,
    CannotOpen,  // the file cannot be opened or read
    Encrypted,   // protected by a password
    Damaged,     // looks like a workbook but its structure is broken
    UnknownFormat,
    TooLarge,  // a part would not fit in memory
};

// A cell as a reader hands it over; its text lives only during the call.
struct CellView {
    CellKind kind = CellKind::Empty;
    double number = 0;
    bool boolean = false;
    NumberStyle style;
    std::string_view text;
};

// Receives the cells of a sheet as a reader finds them, in the order of the
// file: row after row for every file but a few .xls ones, whose cells the
// reader sorts first.
class CellSink {
public:
    virtual ~CellSink() = default;
    virtual void Take(std::uint32_t row, std::uint32_t column, const CellView& cell) = 0;
    // True once no further cell matters: the read ends there, without error.
    virtual bool Done() const = 0;
    // Cells right of this column may be left out.
    virtual std::uint32_t Columns() const = 0;
    // Below this row only the cells of column A still matter.
    virtual std::uint32_t Rows() const = 0;

    void Add(std::uint32_t row, std::uint32_t column, const Cell& cell);
    void AddText(std::uint32_t row, std::uint32_t column, std::string_view text, NumberStyle style = {});
    void AddNumber(std::uint32_t row, std::uint32_t column, double value, NumberStyle style);
};

// Which cells a sheet read keeps: rows and columns up to these (1-based). Of
// the rows below, the read still notes which hold a value in column A, which is
// what decides where a sheet's records end.
struct ReadLimits {
    std::uint32_t rows = 1048576;
    std::uint32_t columns = 16384;
    // Past these a read ends with TooLarge: a small file that repeats a row a
    // million times cannot fill the memory.
    std::size_t cells = std::size_t{1} << 27;
    std::size_t textBytes = std::size_t{1} << 32;
};

// The cells of one sheet that a read kept, held compactly: a sheet of a
// million cells costs a few tens of megabytes. Rows and columns count from 1.
class Sheet {
public:
    // The cell, or an empty one.
    Cell At(std::uint32_t row, std::uint32_t column) const;
    // A cell holds a value unless it is empty or an empty text.
    bool HasValue(std::uint32_t row, std::uint32_t column) const;
    // Highest row holding a cell that the read kept (0 when none).
    std::uint32_t LastRow() const { return lastRow_; }
    // First row at or after from whose column A holds no value, looking also
    // at the rows past the read's row limit.
    std::uint32_t FirstEmptyInColumnA(std::uint32_t from) const;
    std::size_t CellCount() const { return cells_.size(); }
    // Hands the cells to sink row after row; a row below the read's limit
    // whose column A holds a value comes as a true boolean in A.
    void SendTo(CellSink& sink) const;

private:
    friend class SheetBuilder;
    struct Entry {
        std::uint32_t row;
        std::uint32_t column;
        double number;
        std::uint64_t textOffset;
        std::uint32_t textSize;
        CellKind kind;
        bool boolean;
        NumberStyle style;
    };
    const Entry* Find(std::uint32_t row, std::uint32_t column) const;
    std::vector<Entry> cells_;  // by row, then column
    std::string texts_;
    std::vector<std::uint32_t> columnARowsBeyond_;  // ascending
    std::uint32_t lastRow_ = 0;
};

class Workbook {
public:
    virtual ~Workbook() = default;
    Format GetFormat() const { return format_; }
    // Every worksheet in workbook order, hidden ones included; chart sheets are
    // not worksheets.
    const std::vector<SheetInfo>& Sheets() const { return sheets_; }
    // Reads sheet index (0-based) into sheet. On failure error says why and
    // detail tells more.
    ReadError ReadSheet(std::size_t index, const ReadLimits& limits, Sheet& sheet,
                        std::string* detail = nullptr);
    // Hands the cells of sheet index to sink as they are read, holding no
    // more of the sheet than a row; a failure may come after some cells.
    virtual ReadError StreamSheet(std::size_t index, CellSink& sink, std::string* detail = nullptr) = 0;

protected:
    explicit Workbook(Format format) : format_(format) {}
    Format format_;
    std::vector<SheetInfo> sheets_;
};

struct OpenResult {
    std::unique_ptr<Workbook> workbook;
    ReadError error = ReadError::None;
    std::string detail;  // technical, English; for logs and the command line
};

// Largest part of a workbook a reader goes through: on average 1 KiB of
// markup and text for each of the 65,537 x 23 values an import can keep
// (about 1.44 GiB). Sheets and shared strings are streamed, so this bounds
// the time of a read rather than its memory; past it a read is TooLarge.
inline constexpr std::size_t kMaxPartSize = std::size_t{65537} * 23 * 1024;

// The format is found from the content, whatever the file's extension says.
// A part of an .xlsx or .ods package larger than maxPartSize is not read.
OpenResult OpenWorkbook(const std::filesystem::path& path, std::size_t maxPartSize = kMaxPartSize);
OpenResult OpenWorkbookBytes(std::string bytes, std::size_t maxPartSize = kMaxPartSize);

// A cell's text as a spreadsheet would show it, by the program's text rule for
// numbers and dates (base/value_text.h), the cell's format deciding dates and
// decimals.
std::string CellText(const Cell& cell, char languageFlag);

// Column letters of a 1-based column: 1 is "A", 23 is "W", 27 is "AA".
std::string ColumnName(std::uint32_t column);

}  // namespace morvane::workbook
