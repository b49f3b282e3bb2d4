/*
 * Reads a worksheet row by row into a new database or onto the end of an existing one. Cells reach
 * SheetRowStream in Take; once a later row begins, or Finish is called, CloseRow hands the
 * finished row to callbacks supplied by ImportSpreadsheet or AppendSpreadsheet. A callback that
 * returns false stops the stream, so the callers keep flags of their own to tell an abandon from a
 * failed write. Both work on files that become final only at a commit. The functions before the
 * stream open workbooks, word their failures and interpret the row limit.
 */
#include "exchange/sheet_import.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>

#include "base/atomic_file.h"
#include "base/file_path.h"
#include "base/text_codec.h"
#include "base/texts.h"
#include "exchange/new_database.h"
#include "storage/parameter_file.h"
#include "storage/parameter_summary.h"

namespace morvane::exchange {

// Takes the path and detail as UTF-8 and returns text in the ANSI code page. The detail appears
// only for Damaged and TooLarge; for the other errors it is dropped.
std::string SheetReadFailure(const std::string& path, workbook::ReadError error, const std::string& detail,
                             char languageFlag) {
    using workbook::ReadError;
    const std::string shown = PathToAnsi(path);
    switch (error) {
        case ReadError::None:
            return {};
        case ReadError::CannotOpen:
            return FillIn(Text(TextId::WorkbookCannotRead, languageFlag), {shown});
        case ReadError::Encrypted:
            return FillIn(Text(TextId::WorkbookEncrypted, languageFlag), {shown});
        // The reason is technical and English, as the program's file messages are.
        case ReadError::Damaged:
            return FillIn(Text(TextId::WorkbookDamaged, languageFlag), {shown, Utf8ToAnsi(detail)});
        case ReadError::TooLarge:
            return FillIn(Text(TextId::WorkbookTooLarge, languageFlag), {shown, Utf8ToAnsi(detail)});
        case ReadError::UnknownFormat:
            return FillIn(Text(TextId::WorkbookUnknownFormat, languageFlag), {shown});
    }
    return {};
}

// Exactly one of book and failure is filled on return. A workbook without sheets counts as a
// failure, so a returned book has at least a sheet 0.
SheetWorkbook OpenSheetWorkbook(const std::string& path, char languageFlag) {
    SheetWorkbook result;
    workbook::OpenResult opened = workbook::OpenWorkbook(FsPath(path));
    if (!opened.workbook) {
        result.failure = SheetReadFailure(path, opened.error, opened.detail, languageFlag);
        return result;
    }
    if (opened.workbook->Sheets().empty()) {
        result.failure = FillIn(Text(TextId::WorkbookNoSheet, languageFlag), {PathToAnsi(path)});
        return result;
    }
    result.book = std::move(opened.workbook);
    return result;
}

std::vector<std::string> SheetNames(const workbook::Workbook& book) {
    std::vector<std::string> names;
    for (const auto& sheet : book.Sheets()) names.push_back(sheet.name);
    return names;
}

std::string SheetCountText(std::size_t count, char languageFlag) {
    // Only 1 takes the singular text; 0 takes the plural one.
    return FillIn(Text(count == 1 ? TextId::SheetCountOne : TextId::SheetCountMany, languageFlag),
                  {std::to_string(count)});
}

// Never fails; any text gives a row from 0 to kLastSheetRow. "150" gives 150, "-5" gives 0, and
// "", "abc", "12a" and "+5" give 2.
std::uint32_t SpecialLastRow(const std::string& text) {
    std::int64_t n = 0;
    const char* end = text.data() + text.size();
    auto res = std::from_chars(text.data(), end, n);
    // Comes before the range test, because from_chars runs past all the digits even when they
    // overflow: a huge number followed by a letter is still not a number. The empty text needs its
    // own test, as there the pointer already equals the end.
    if (res.ptr != end || text.empty()) return 2;
    // n is left unset by an overflow, so the sign is read from the text.
    if (res.ec == std::errc::result_out_of_range) return text[0] == '-' ? 0 : kLastSheetRow;
    if (n < 0) return 0;
    return n > kLastSheetRow ? kLastSheetRow : static_cast<std::uint32_t>(n);
}

SheetRowStream::SheetRowStream(const SheetChoice& choice, char languageFlag, ValueChanges& changes,
                               LabelWriter labels, RowWriter rows)
    : choice_(choice),
      languageFlag_(languageFlag),
      changes_(changes),
      writeLabels_(std::move(labels)),
      writeRow_(std::move(rows)) {}

// A cell from a later row means the current one is complete, and rows without any cell are closed
// on the way: after row 1, a cell in row 4 closes 1, 2 and 3. In a Standard import the empty row 2
// then ends the records.
void SheetRowStream::Take(std::uint32_t row, std::uint32_t column, const workbook::CellView& cell) {
    while (current_ < row && !stopped_) CloseRow();
    // A cell of a row already handed on (a file out of row order) comes too late.
    if (stopped_ || row != current_ || column == 0 || column > 23) return;
    // A text cell holding "" counts as empty, but one holding a space does not, nor does a number
    // 0.
    const bool hasValue = cell.kind != workbook::CellKind::Empty &&
                          !(cell.kind == workbook::CellKind::Text && cell.text.empty());
    // Set before the returns below, since CloseRow needs it also for the label row and for rows
    // whose values are not kept.
    if (column == 1) columnAFilled_ = hasValue;
    if (row >= kLastSheetRow && choice_.end == SheetEnd::Standard) return;  // only column A counts
    // The cell's text is only a view; CellText wants a Cell that owns its text, so it is copied.
    workbook::Cell whole{cell.kind, cell.number, cell.boolean, cell.style, std::string(cell.text)};
    bool lost = false;
    std::string text = Utf8ToAnsi(workbook::CellText(whole, languageFlag_), lost);
    if (row == 1) {
        // There are 22 labels for 23 columns, so W1 is ignored. Labels are cut to kLabelSize
        // without being noted among the changes.
        if (column > 22) return;
        if (text.size() > storage::kLabelSize) text.resize(storage::kLabelSize);
        labels_[column - 1] = std::move(text);
        return;
    }
    // Keeps one byte more than the limit, so that an overlong value still measures as too long
    // when it is fitted later. With a limit of 4000, a text of 9000 bytes is held as 4001.
    const std::size_t limit = (column - 1 == kMemoField ? kMemoValueLimit : kValueLimit) + 1;
    if (text.size() > limit) text.resize(limit);
    values_[column - 1] = std::move(text);
    // Or-ed, so that a second cell for the same place cannot clear a loss already seen.
    lost_[column - 1] = lost_[column - 1] || lost;
}

// Decides what becomes of the row just completed and whether another may follow. It moves current_
// on first and clears the per-row state, so every path out leaves the stream ready for the next
// row.
void SheetRowStream::CloseRow() {
    const std::uint32_t row = current_++;
    const bool filled = columnAFilled_;
    columnAFilled_ = false;
    // Below the last row taken only column A is looked at, and no value kept.
    if (choice_.end == SheetEnd::Standard && row >= kLastSheetRow) {
        // Filled rows past the limit are counted until the first empty A cell, which ends the
        // count as it would have ended the records.
        if (filled) ++leftOut_;
        stopped_ = !filled;
        return;
    }
    storage::RowValues values;
    // Swapping leaves values_ empty for the next row, so a column without a cell there cannot
    // inherit this row's value. The callback may change the local copy.
    values.swap(values_);
    std::array<bool, 23> lost{};
    lost.swap(lost_);
    for (std::size_t k = 0; k < lost.size(); ++k)
        if (lost[k]) changes_.MarkLostCharacters(k);
    if (row == 1) {
        // Called once, before any record and even when row 1 is empty, so an import has opened its
        // database by the time the first row arrives.
        if (!writeLabels_(labels_)) {
            stopped_ = refused_ = true;
            return;
        }
    }
    if (choice_.end == SheetEnd::Special) {
        // A last row of 5 gives the four records of rows 2 to 5, empty rows included. With 0 or 1
        // only the labels are handed on, and the stream stops after row 1.
        const std::uint32_t last = std::min(choice_.specialLastRow, kLastSheetRow);
        if (row >= 2 && row <= last && !writeRow_(values)) {
            stopped_ = refused_ = true;
            return;
        }
        if (row >= 2) records_ += row <= last ? 1 : 0;
        stopped_ = row >= last;
        return;
    }
    // The records end at the first row whose A cell is empty, row 1 included;
    // the filled ones past the last row taken are counted as left out.
    if (!filled) {
        // Nothing is written for this row, even if other columns hold values. An empty A1
        // therefore gives labels and no records.
        stopped_ = true;
    } else if (row >= 2) {
        if (!writeRow_(values)) {
            stopped_ = refused_ = true;
            return;
        }
        ++records_;
    }
}

// Must be called after a successful read: Take closes a row only when a later one begins, so the
// last row is still waiting. The loop ends because a Standard import meets a row without cells,
// hence an empty A, and a Special one reaches its last row. False means a callback refused.
bool SheetRowStream::Finish() {
    while (!stopped_) CloseRow();
    return !refused_;
}

namespace {

namespace fs = std::filesystem;

// Blocks of the append's copy of the existing data file.
constexpr std::size_t kCopyBlock = 1 << 20;

// Streams the chosen sheet into rows; false (after the message) when it
// cannot be read. The rows met before a failure were handed on already: the
// caller abandons what it wrote.
bool StreamChosenSheet(workbook::Workbook& book, const std::string& path, const SheetChoice& choice,
                       SheetRowStream& rows, Interaction& ui, char lang) {
    std::string detail;
    const workbook::ReadError error = book.StreamSheet(choice.sheetIndex, rows, &detail);
    if (error == workbook::ReadError::None) return true;
    ui.Message(MessageKind::Error, SheetReadFailure(path, error, detail, lang));
    return false;
}

enum class CopyOutcome : std::uint8_t { Copied, ReadFailed, WriteFailed };

// The first size bytes of the existing data file into out, block by block.
CopyOutcome CopyUpToClosingTags(std::ifstream& in, std::uintmax_t size, AtomicFile& out,
                                WriteStatus& written) {
    // OpenAppendTarget has left the stream at the end of the file, after the closing tags.
    in.seekg(0);
    std::string buffer;
    std::uintmax_t left = size;
    while (left > 0) {
        // The last block is cut to what remains, so the closing tags are never read: 2500000 bytes
        // go as two blocks of 1048576 and one of 402848.
        buffer.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(left, kCopyBlock)));
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // A read that returns fewer bytes than asked sets the fail state, so a file that has
        // become shorter is caught here.
        if (!in) return CopyOutcome::ReadFailed;
        if (written = out.Write(buffer); !written.Ok()) return CopyOutcome::WriteFailed;
        left -= buffer.size();
    }
    return CopyOutcome::Copied;
}

// What the progress counts up to: the rows of a standard import are known
// only at their end.
std::uint64_t ExpectedRows(const SheetChoice& choice) {
    // For Standard this is an upper bound, so the progress may end well before its full length.
    return choice.end == SheetEnd::Special ? std::min(choice.specialLastRow, kLastSheetRow) : kLastSheetRow;
}

std::string DoneMessage(const std::string& workbookPath, const SheetImportResult& result,
                        const std::string& dataPath, const std::string& changes, char lang) {
    std::string text =
        FillIn(Text(TextId::ImportDone, lang),
               {PathToAnsi(workbookPath), std::to_string(result.records), PathToAnsi(dataPath)});
    // The extra sentence is added only when rows were left out. Its first number, kLastSheetRow -
    // 1, is the last row a Standard import takes.
    if (result.rowsLeftOut > 0)
        text += FillIn(Text(TextId::SheetImportRowsLeftOut, lang),
                       {std::to_string(kLastSheetRow - 1), std::to_string(result.rowsLeftOut)});
    return text + changes;
}

// The labels of the database a sheet is appended to; none when its parameter
// file cannot be read (the fields are then named F01..F23).
std::array<std::string, 23> AppendedLabels(const std::string& dataFilePath) {
    storage::ParameterSummary summary;
    if (storage::ReadParameterSummary(FsPath(storage::CompanionPath(dataFilePath, "par")), summary) !=
        storage::FileStatus::Ok)
        return {};
    return summary.labels;
}

// Opens the data file a sheet is appended to and finds where its rows end;
// a status other than Imported after the message.
ImportStatus OpenAppendTarget(const std::string& dataFilePath, std::ifstream& in, std::uintmax_t& rowsEnd,
                              Interaction& ui, char lang) {
    const fs::path dataPath = FsPath(dataFilePath);
    std::error_code ec;
    // Only a regular file is opened; for a folder or a missing path the stream stays closed, which
    // the test below reports.
    if (fs::is_regular_file(dataPath, ec)) in.open(dataPath, std::ios::binary);
    const std::uintmax_t size = in ? fs::file_size(dataPath, ec) : 0;
    if (!in || ec) {
        ui.ShowMessage(Text(TextId::SheetAppendCannotOpen, lang));
        return ImportStatus::CannotRead;
    }
    // Every data file the program writes ends with the closing tags, and the
    // rows go over them; anything else there would be cut in two.
    std::string tail(storage::kClosingTags.size(), '\0');
    const auto tailSize = static_cast<std::uintmax_t>(tail.size());
    if (size >= tailSize) {
        in.seekg(static_cast<std::streamoff>(size - tailSize));
        in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    }
    // The size is tested first, since for a shorter file nothing was read into tail.
    if (size < tailSize || !in || tail != storage::kClosingTags) {
        ui.Message(MessageKind::Error,
                   FillIn(Text(TextId::SheetAppendBadEnd, lang), {PathToAnsi(dataFilePath)}));
        return ImportStatus::BadFormat;
    }
    // The offset at which the closing tags begin, and so the number of bytes to keep: with tags of
    // 20 bytes, a file of 5000 gives 4980.
    rowsEnd = size - tailSize;
    return ImportStatus::Imported;
}

// Gives up the rewrite before showing the message, so the data file already stands as it was while
// the user reads it. Returns the status, which lets callers leave in one statement.
ImportStatus AppendWriteFailed(AtomicFile& out, const WriteStatus& written, const std::string& dataFilePath,
                               Interaction& ui, char lang) {
    out.Abandon();
    ui.Message(MessageKind::Error, WriteFailureMessage(dataFilePath, written, lang));
    return ImportStatus::WriteFailed;
}

// Opens the rewrite of the data file and copies its rows into it.
ImportStatus CopyExistingRows(const std::string& dataFilePath, std::ifstream& in, std::uintmax_t rowsEnd,
                              AtomicFile& out, Interaction& ui, char lang) {
    WriteStatus written;
    // The file read is the file rewritten, also when it was reached through a link.
    if (written = out.Open(FsPath(dataFilePath), AtomicFileOptions().FollowingLinks()); !written.Ok())
        return AppendWriteFailed(out, written, dataFilePath, ui, lang);
    // Both failures abandon the rewrite, but only a write failure has a WriteStatus to explain it.
    switch (CopyUpToClosingTags(in, rowsEnd, out, written)) {
        case CopyOutcome::Copied:
            break;
        case CopyOutcome::WriteFailed:
            return AppendWriteFailed(out, written, dataFilePath, ui, lang);
        case CopyOutcome::ReadFailed:
            out.Abandon();
            ui.ShowMessage(Text(TextId::SheetAppendCannotOpen, lang));
            return ImportStatus::CannotRead;
    }
    return ImportStatus::Imported;
}

// Writes the sheet's rows after the copied ones, then the closing tags, and
// commits the rewrite; the records and rows left out go into result.
ImportStatus AppendSheetRows(const SheetAppendRequest& request, workbook::Workbook& book,
                             const SheetChoice& choice, AtomicFile& out, ValueChanges& changes,
                             Interaction& ui, Progress& progress, SheetImportResult& result) {
    const char lang = request.languageFlag;
    WriteStatus written;
    std::string buffer;
    ProgressPacer pacer(progress, ExpectedRows(choice));
    bool abandoned = false;
    std::uint64_t appended = 0;
    // The label callback accepts and ignores row 1, because the database has its own labels.
    // Columns are therefore matched to fields by position, A to F01, and not by name.
    SheetRowStream rows(
        choice, lang, changes, [](const std::array<std::string, 22>&) { return true; },
        [&](storage::RowValues& values) {
            // An append keeps every field, F22 too, to 4000 bytes.
            changes.Fit(values, kValueLimit);
            storage::AppendRow(buffer, values);
            // Rows gather in memory and go out once they reach 1048576 bytes; what is left at the
            // end is written together with the closing tags.
            if (buffer.size() >= kCopyBlock) {
                if (written = out.Write(buffer); !written.Ok()) return false;
                buffer.clear();
            }
            // Stopping by the user is passed on as a refusal, which ends the stream in the same
            // way as a failed write.
            abandoned = pacer.Step(++appended);
            return !abandoned;
        });
    if (!StreamChosenSheet(book, request.workbookPath, choice, rows, ui, lang)) {
        out.Abandon();
        return ImportStatus::CannotRead;
    }
    const bool finished = rows.Finish();
    // Tested before finished, which is false in this case too; the other way round an abandon
    // would be told as a write failure.
    if (abandoned) {
        out.Abandon();
        return ImportStatus::Abandoned;
    }
    if (!finished) return AppendWriteFailed(out, written, request.dataFilePath, ui, lang);
    // Puts back the tags that the copy left out, without which a later append would refuse the
    // file in OpenAppendTarget.
    buffer += storage::kClosingTags;
    if (written = out.Write(buffer); !written.Ok())
        return AppendWriteFailed(out, written, request.dataFilePath, ui, lang);
    // Until this succeeds the existing data file is untouched; a failure at any earlier step loses
    // only the rewrite.
    if (written = out.Commit(); !written.Ok())
        return AppendWriteFailed(out, written, request.dataFilePath, ui, lang);
    result.records = rows.Records();
    result.rowsLeftOut = rows.RowsLeftOut();
    return ImportStatus::Imported;
}

}  // namespace

ImportTarget SheetImportTarget(const std::string& workbookPath, const std::string& folder) {
    const std::string name = PathString(FsPath(workbookPath).filename());
    const std::size_t dot = name.rfind('.');
    // The text import's rule (its last three characters off) would give
    // "Clients.xpar" for "Clients.xlsx".
    if (dot == std::string::npos || dot == 0) return ImportTargetFor(workbookPath, folder);
    // Keeps the name up to and including its last dot: "Clients.2.xls" gives "Clients.2.par" and
    // "Clients.2.xml" in the target folder.
    const std::string stem = PathString(FsPath(folder) / FsPath(name.substr(0, dot + 1)));
    return {stem + "par", stem + "xml"};
}

SheetImportResult ImportSpreadsheet(const ImportRequest& request, workbook::Workbook& book,
                                    const SheetChoice& choice, Interaction& ui, Progress& progress) {
    const char lang = request.languageFlag;
    SheetImportResult result;
    result.target = SheetImportTarget(request.sourcePath, request.targetFolder);
    NewDatabase database(request.templateFolder, result.target, ui, lang);
    // The one way out for failures once the database object exists: it drops the files begun and
    // returns the result with the given status.
    auto fail = [&](ImportStatus status) {
        database.Abandon();
        result.status = status;
        return result;
    };
    // Both files are claimed before a cell is read, so a target that cannot be used is found
    // before the long part. The second is not tried when the first fails.
    if (!database.ClaimParameterFile() || !database.ClaimDataFile()) return fail(database.Status());
    {
        ProgressScope shown(progress, Text(TextId::SheetImportCaption, lang));
        ProgressPacer pacer(progress, ExpectedRows(choice));
        // These flags tell apart the reasons for which a callback can return false; Finish alone
        // reports only that one did.
        bool opened = false, abandoned = false;
        SheetRowStream rows(
            choice, lang, database.Changes(),
            [&](const std::array<std::string, 22>& labels) {
                return opened = database.Open(std::vector<std::string>(labels.begin(), labels.end()));
            },
            [&](storage::RowValues& values) {
                // A failed write is told at the commit.
                if (!database.AddRow(values)) return false;
                abandoned = pacer.Step(database.Rows());
                return !abandoned;
            });
        if (!StreamChosenSheet(book, request.sourcePath, choice, rows, ui, lang))
            return fail(ImportStatus::CannotRead);
        // Has to come before opened is tested: in a sheet with nothing below row 1, it is this
        // call that closes the label row and opens the database.
        const bool finished = rows.Finish();
        if (!opened) return fail(database.Status());
        if (abandoned) return fail(ImportStatus::Abandoned);
        // Commit runs even when a row was refused, since a failed write is reported there;
        // finished is tested after it for that reason. An abandon has already left above, so it is
        // never committed.
        if (!database.Commit() || !finished) return fail(database.Status());
        // Read inside the block, because the row stream ends with it.
        result.rowsLeftOut = rows.RowsLeftOut();
    }
    result.records = database.Rows();
    result.changed = database.Changes().Counts();
    ui.Message(MessageKind::Information, DoneMessage(request.sourcePath, result, result.target.dataPath,
                                                     database.ChangesMessage(), lang));
    return result;
}

// Works in three steps, each leaving at once with its status: check the data file, copy its rows
// into a rewrite, then add the sheet's rows and commit. The parameter file is named in the result
// but not written.
SheetImportResult AppendSpreadsheet(const SheetAppendRequest& request, workbook::Workbook& book,
                                    const SheetChoice& choice, Interaction& ui, Progress& progress) {
    const char lang = request.languageFlag;
    SheetImportResult result;
    result.target = {storage::CompanionPath(request.dataFilePath, "par"), request.dataFilePath};
    std::ifstream in;
    std::uintmax_t rowsEnd = 0;
    result.status = OpenAppendTarget(request.dataFilePath, in, rowsEnd, ui, lang);
    // Imported here means only that the step succeeded; the same value is the final status once
    // the last step returns it.
    if (result.status != ImportStatus::Imported) return result;

    ProgressScope shown(progress, Text(TextId::SheetImportCaption, lang));
    AtomicFile out;
    result.status = CopyExistingRows(request.dataFilePath, in, rowsEnd, out, ui, lang);
    if (result.status != ImportStatus::Imported) return result;
    ValueChanges changes;
    result.status = AppendSheetRows(request, book, choice, out, changes, ui, progress, result);
    if (result.status != ImportStatus::Imported) return result;
    result.changed = changes.Counts();
    ui.Message(MessageKind::Information,
               DoneMessage(request.workbookPath, result, request.dataFilePath,
                           changes.Message(AppendedLabels(request.dataFilePath), lang), lang));
    return result;
}

}  // namespace morvane::exchange
