#pragma once
// The spreadsheet import and append: a worksheet of an .xlsx, .xls or .ods
// workbook read as the program reads it. Row 1 holds the labels of F01..F22,
// the rows below the records, column A (F01) to W (F23). Where the records
// end is chosen as the sheet chooser says: Standard, the first row whose A
// cell is empty (row 65537 at most); Special, the row typed.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/interaction.h"
#include "base/progress.h"
#include "exchange/exchange_result.h"
#include "exchange/value_changes.h"
#include "platform/workbook/workbook.h"
#include "storage/data_file.h"

namespace morvane::exchange {

// The last row either import type reaches.
inline constexpr std::uint32_t kLastSheetRow = 65537;

// The workbook of an import or append (path is a UTF-8 path string), or the
// message that ends the command (naming the file; in the language of the flag).
struct SheetWorkbook {
    std::unique_ptr<workbook::Workbook> book;
    std::string failure;  // Windows-1252; empty when book is there
};
SheetWorkbook OpenSheetWorkbook(const std::string& path, char languageFlag);

// The message of a sheet that cannot be read.
std::string SheetReadFailure(const std::string& path, workbook::ReadError error, const std::string& detail,
                             char languageFlag);

// The sheet names as the chooser lists them (UTF-8), and its Label1 text.
std::vector<std::string> SheetNames(const workbook::Workbook& book);
std::string SheetCountText(std::size_t count, char languageFlag);

enum class SheetEnd : std::uint8_t {
    Standard,  // up to the first empty cell of column A
    Special,   // up to the row typed
};

// The row Edit1's text names: 2 when it is not a number, 0 for a negative
// one, kLastSheetRow at most.
std::uint32_t SpecialLastRow(const std::string& text);

// One sheet read for an import or an append.
class SheetRows {
public:
    // R of the import: rows 2 to R - 1 are the records.
    std::uint32_t EndRow() const { return end_; }
    std::uint32_t RecordCount() const { return end_ < 2 ? 0 : end_ - 2; }
    // Rows whose A cell is filled right below the last row a standard import
    // takes, which it leaves out.
    std::uint32_t RowsLeftOut() const { return leftOut_; }

    // Row 1, A to V, cut to 15 bytes.
    std::array<std::string, 22> Labels() const;
    // Row r, A to W, fitted by changes: F22 cut to memoLimit, the others to
    // kValueLimit.
    void Values(std::uint32_t row, storage::RowValues& values, ValueChanges& changes,
                std::size_t memoLimit = kMemoValueLimit) const;

    // The sheet's texts follow the rule of this language.
    char languageFlag = 'F';

private:
    friend workbook::ReadError ReadSheetRows(workbook::Workbook&, std::size_t, SheetEnd, std::uint32_t, char,
                                             SheetRows&, std::string*);
    std::string Cell(std::uint32_t row, std::uint32_t column, bool& lost) const;
    workbook::Sheet sheet_;
    std::uint32_t end_ = 1;
    std::uint32_t leftOut_ = 0;
};

// Reads sheet index of book for the chosen end (specialLastRow for Special).
workbook::ReadError ReadSheetRows(workbook::Workbook& book, std::size_t index, SheetEnd end,
                                  std::uint32_t specialLastRow, char languageFlag, SheetRows& rows,
                                  std::string* detail);

// What the sheet chooser (or the command line) chose.
struct SheetChoice {
    std::size_t sheetIndex = 0;
    SheetEnd end = SheetEnd::Standard;
    std::uint32_t specialLastRow = 2;  // for Special
};

struct SheetImportResult {
    ImportStatus status = ImportStatus::Imported;
    std::uint64_t records = 0;
    // Filled rows below the last row the standard type takes, left out.
    std::uint32_t rowsLeftOut = 0;
    ImportTarget target;
    ChangedValues changed;
};

// The new database of an import: the workbook's name with "par" and "xml" in
// place of its extension, in folder.
ImportTarget SheetImportTarget(const std::string& workbookPath, const std::string& folder);

// ToolButton5 once the workbook is open and its sheet chosen: a new database
// in the target folder, named after the workbook. Shows the program's messages as it goes; no new file
// survives a failure or an abandon.
SheetImportResult ImportSpreadsheet(const ImportRequest& request, workbook::Workbook& book,
                                    const SheetChoice& choice, Interaction& ui, Progress& progress);

struct SheetAppendRequest {
    std::string workbookPath;  // the chosen workbook, for the message
    std::string dataFilePath;  // DataFilePath of the database that was open
    char languageFlag = 'F';
};

// ToolButton21 once the workbook is open and its sheet chosen: the rows from
// row 2 added at the end of the data file, every value cut to 4000 bytes.
// The file is rewritten through the atomic writer: a failure or an abandon
// leaves it exactly as it was. A file that does not end with the closing tags
// is refused rather than written at the wrong place.
SheetImportResult AppendSpreadsheet(const SheetAppendRequest& request, workbook::Workbook& book,
                                    const SheetChoice& choice, Interaction& ui, Progress& progress);

}  // namespace morvane::exchange
