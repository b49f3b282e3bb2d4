#pragma once
// The spreadsheet import and append: a worksheet of an .xlsx, .xls or .ods
// workbook read as the program reads it. Row 1 holds the labels of F01..F22,
// the rows below the records, column A (F01) to W (F23). Where the records
// end is chosen as the sheet chooser says: Standard, the first row whose A
// cell is empty (row 65537 at most); Special, the row typed.
#include <array>
#include <cstdint>
#include <functional>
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

// The sheet names as the chooser lists them (UTF-8), and the text of its sheet count.
std::vector<std::string> SheetNames(const workbook::Workbook& book);
std::string SheetCountText(std::size_t count, char languageFlag);

enum class SheetEnd : std::uint8_t {
    Standard,  // up to the first empty cell of column A
    Special,   // up to the row typed
};

// The row columnSearchBox's text names: 2 when it is not a number, 0 for a negative
// one, kLastSheetRow at most.
std::uint32_t SpecialLastRow(const std::string& text);

// What the sheet chooser (or the command line) chose.
struct SheetChoice {
    std::size_t sheetIndex = 0;
    SheetEnd end = SheetEnd::Standard;
    std::uint32_t specialLastRow = 2;  // for Special
};

// Takes the cells of a sheet as they are read and hands each record on as
// soon as its row is complete, so that no more than a row is ever held: row 1
// gives the labels, the rows from 2 the records, up to the chosen end. A
// value comes a byte longer than its field at most, so that whoever fits it
// can tell that it was cut; characters Windows-1252 cannot hold are marked
// in changes just before the row is handed on.
class SheetRowStream : public workbook::CellSink {
public:
    using LabelWriter = std::function<bool(const std::array<std::string, 22>&)>;
    // False stops the read: the writer failed, or the user abandoned.
    using RowWriter = std::function<bool(storage::RowValues&)>;

    SheetRowStream(const SheetChoice& choice, char languageFlag, ValueChanges& changes, LabelWriter labels,
                   RowWriter rows);
    void Take(std::uint32_t row, std::uint32_t column, const workbook::CellView& cell) override;
    bool Done() const override { return stopped_; }
    std::uint32_t Columns() const override { return 23; }
    std::uint32_t Rows() const override { return kLastSheetRow; }
    // Ends the rows the sheet ended in the middle of; false when a writer refused.
    [[nodiscard]] bool Finish();

    std::uint64_t Records() const { return records_; }
    // Rows whose A cell is filled right below the last row a standard import
    // takes, which it leaves out.
    std::uint32_t RowsLeftOut() const { return leftOut_; }

private:
    void CloseRow();
    const SheetChoice choice_;
    const char languageFlag_;
    ValueChanges& changes_;
    std::array<bool, 23> lost_{};  // in the row being gathered
    LabelWriter writeLabels_;
    RowWriter writeRow_;
    std::uint32_t current_ = 1;  // the row being gathered
    bool columnAFilled_ = false;
    std::array<std::string, 22> labels_;
    storage::RowValues values_;
    std::uint64_t records_ = 0;
    std::uint32_t leftOut_ = 0;
    bool stopped_ = false;
    bool refused_ = false;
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

// importSheetButton once the workbook is open and its sheet chosen: a new database
// in the target folder, named after the workbook. Shows the program's messages as it goes; no new file
// survives a failure or an abandon.
SheetImportResult ImportSpreadsheet(const ImportRequest& request, workbook::Workbook& book,
                                    const SheetChoice& choice, Interaction& ui, Progress& progress);

struct SheetAppendRequest {
    std::string workbookPath;  // the chosen workbook, for the message
    std::string dataFilePath;  // DataFilePath of the database that was open
    char languageFlag = 'F';
};

// appendSheetButton once the workbook is open and its sheet chosen: the rows from
// row 2 added at the end of the data file, every value cut to 4000 bytes.
// The file is rewritten through the atomic writer: a failure or an abandon
// leaves it exactly as it was. A file that does not end with the closing tags
// is refused rather than written at the wrong place.
SheetImportResult AppendSpreadsheet(const SheetAppendRequest& request, workbook::Workbook& book,
                                    const SheetChoice& choice, Interaction& ui, Progress& progress);

}  // namespace morvane::exchange
