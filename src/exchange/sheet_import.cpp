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
        case ReadError::Damaged:
            // The reason is technical and English, as the program's file messages are.
            return FillIn(Text(TextId::WorkbookDamaged, languageFlag), {shown, Utf8ToAnsi(detail)});
        case ReadError::UnknownFormat:
            return FillIn(Text(TextId::WorkbookUnknownFormat, languageFlag), {shown});
        case ReadError::TooLarge:
            return FillIn(Text(TextId::WorkbookTooLarge, languageFlag), {shown});
    }
    return {};
}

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
    return FillIn(Text(count == 1 ? TextId::SheetCountOne : TextId::SheetCountMany, languageFlag),
                  {std::to_string(count)});
}

std::uint32_t SpecialLastRow(const std::string& text) {
    std::int64_t n = 0;
    const char* end = text.data() + text.size();
    auto res = std::from_chars(text.data(), end, n);
    if (res.ptr != end || text.empty()) return 2;
    if (res.ec == std::errc::result_out_of_range) return text[0] == '-' ? 0 : kLastSheetRow;
    if (n < 0) return 0;
    return n > kLastSheetRow ? kLastSheetRow : static_cast<std::uint32_t>(n);
}

std::string SheetRows::Cell(std::uint32_t row, std::uint32_t column, std::size_t limit) const {
    std::string text = Utf8ToAnsi(workbook::CellText(sheet_.At(row, column), languageFlag));
    if (text.size() > limit) text.resize(limit);
    return text;
}

std::array<std::string, 22> SheetRows::Labels() const {
    std::array<std::string, 22> labels;
    for (std::uint32_t c = 0; c < 22; ++c) labels[c] = Cell(1, c + 1, storage::kLabelSize);
    return labels;
}

void SheetRows::Values(std::uint32_t row, storage::RowValues& values, std::size_t longLimit) const {
    for (std::uint32_t c = 0; c < 23; ++c)
        values[c] = Cell(row, c + 1, c == 21 ? longLimit : kSheetValueLimit);
}

workbook::ReadError ReadSheetRows(workbook::Workbook& book, std::size_t index, SheetEnd end,
                                  std::uint32_t specialLastRow, char languageFlag, SheetRows& rows,
                                  std::string* detail) {
    rows = SheetRows();
    rows.languageFlag = languageFlag;
    workbook::ReadLimits limits;
    limits.rows = kLastSheetRow;
    limits.columns = 23;
    if (auto error = book.ReadSheet(index, limits, rows.sheet_, detail); error != workbook::ReadError::None)
        return error;
    if (end == SheetEnd::Special) {
        rows.end_ = (specialLastRow > kLastSheetRow ? kLastSheetRow : specialLastRow) + 1;
        return workbook::ReadError::None;
    }
    // The first row whose A cell is empty, row 1 included, or the cap.
    std::uint32_t r = 1;
    while (r < kLastSheetRow && rows.sheet_.HasValue(r, 1)) ++r;
    rows.end_ = r;
    if (r == kLastSheetRow) rows.leftOut_ = rows.sheet_.FirstEmptyInColumnA(kLastSheetRow) - kLastSheetRow;
    return workbook::ReadError::None;
}

namespace {

namespace fs = std::filesystem;

// Blocks of the append's copy of the existing data file.
constexpr std::size_t kCopyBlock = 1 << 20;

// Reads the chosen sheet; false (after the message) when it cannot be read.
bool ReadChosenSheet(workbook::Workbook& book, const std::string& path, const SheetChoice& choice, char lang,
                     SheetRows& rows, Interaction& ui) {
    std::string detail;
    const workbook::ReadError error =
        ReadSheetRows(book, choice.sheetIndex, choice.end, choice.specialLastRow, lang, rows, &detail);
    if (error == workbook::ReadError::None) return true;
    ui.Message(MessageKind::Error, SheetReadFailure(path, error, detail, lang));
    return false;
}

std::string DoneMessage(const std::string& workbookPath, const SheetImportResult& result,
                        const std::string& dataPath, char lang) {
    std::string text =
        FillIn(Text(TextId::ImportDone, lang),
               {PathToAnsi(workbookPath), std::to_string(result.records), PathToAnsi(dataPath)});
    if (result.rowsLeftOut > 0)
        text += FillIn(Text(TextId::SheetImportRowsLeftOut, lang),
                       {std::to_string(kLastSheetRow - 1), std::to_string(result.rowsLeftOut)});
    return text;
}

}  // namespace

ImportTarget SheetImportTarget(const std::string& workbookPath, const std::string& folder) {
    const std::string name = PathString(FsPath(workbookPath).filename());
    const std::size_t dot = name.rfind('.');
    // The text import's rule (its last three characters off) would give
    // "Clients.xpar" for "Clients.xlsx".
    if (dot == std::string::npos || dot == 0) return ImportTargetFor(workbookPath, folder);
    const std::string stem = PathString(FsPath(folder) / FsPath(name.substr(0, dot + 1)));
    return {stem + "par", stem + "xml"};
}

SheetImportResult ImportSpreadsheet(const ImportRequest& request, workbook::Workbook& book,
                                    const SheetChoice& choice, Interaction& ui, Progress& progress) {
    const char lang = request.languageFlag;
    SheetImportResult result;
    result.target = SheetImportTarget(request.sourcePath, request.targetFolder);
    NewDatabase database(request.templateFolder, result.target, ui, lang);
    auto fail = [&](ImportStatus status) {
        database.Abandon();
        result.status = status;
        return result;
    };
    if (!database.ClaimParameterFile() || !database.ClaimDataFile()) return fail(database.Status());
    {
        ProgressScope shown(progress, Text(TextId::SheetImportCaption, lang));
        SheetRows rows;
        if (!ReadChosenSheet(book, request.sourcePath, choice, lang, rows, ui))
            return fail(ImportStatus::CannotRead);
        const std::array<std::string, 22> labels = rows.Labels();
        if (!database.Open(std::vector<std::string>(labels.begin(), labels.end())))
            return fail(database.Status());
        const std::uint32_t end = rows.EndRow();
        ProgressPacer pacer(progress, end);
        storage::RowValues values;
        for (std::uint32_t r = 2; r < end; ++r) {
            rows.Values(r, values, kSheetLongValueLimit);
            if (!database.AddRow(values)) break;  // the failure is told at the commit
            if (pacer.Step(r)) return fail(ImportStatus::Abandoned);
        }
        if (!database.Commit()) return fail(database.Status());
        result.rowsLeftOut = rows.RowsLeftOut();
    }
    result.records = database.Rows();
    ui.Message(MessageKind::Information,
               DoneMessage(request.sourcePath, result, result.target.dataPath, lang));
    return result;
}

SheetImportResult AppendSpreadsheet(const SheetAppendRequest& request, workbook::Workbook& book,
                                    const SheetChoice& choice, Interaction& ui, Progress& progress) {
    const char lang = request.languageFlag;
    SheetImportResult result;
    result.target = {storage::CompanionPath(request.dataFilePath, "par"), request.dataFilePath};
    const fs::path dataPath = FsPath(request.dataFilePath);
    std::error_code ec;
    std::ifstream in;
    if (fs::is_regular_file(dataPath, ec)) in.open(dataPath, std::ios::binary);
    const std::uintmax_t size = in ? fs::file_size(dataPath, ec) : 0;
    if (!in || ec) {
        ui.ShowMessage(Text(TextId::SheetAppendCannotOpen, lang));
        result.status = ImportStatus::CannotRead;
        return result;
    }
    // Every data file the program writes ends with the closing tags, and the
    // rows go over them; anything else there would be cut in two.
    std::string tail(storage::kClosingTags.size(), '\0');
    const auto tailSize = static_cast<std::uintmax_t>(tail.size());
    if (size >= tailSize) {
        in.seekg(static_cast<std::streamoff>(size - tailSize));
        in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    }
    if (size < tailSize || !in || tail != storage::kClosingTags) {
        ui.Message(MessageKind::Error,
                   FillIn(Text(TextId::SheetAppendBadEnd, lang), {PathToAnsi(request.dataFilePath)}));
        result.status = ImportStatus::BadFormat;
        return result;
    }

    ProgressScope shown(progress, Text(TextId::SheetImportCaption, lang));
    SheetRows rows;
    if (!ReadChosenSheet(book, request.workbookPath, choice, lang, rows, ui)) {
        result.status = ImportStatus::CannotRead;
        return result;
    }
    AtomicFile out;
    auto writeFailed = [&](const WriteStatus& s) {
        out.Abandon();
        ui.Message(MessageKind::Error, WriteFailureMessage(request.dataFilePath, s, lang));
        result.status = ImportStatus::WriteFailed;
        return result;
    };
    // The file read is the file rewritten, also when it was reached through a link.
    if (WriteStatus s = out.Open(dataPath, AtomicFileOptions().FollowingLinks()); !s.Ok())
        return writeFailed(s);
    // The file as it was, up to its closing tags.
    in.seekg(0);
    std::string buffer;
    std::uintmax_t left = size - tailSize;
    while (left > 0) {
        buffer.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(left, kCopyBlock)));
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (!in) {
            out.Abandon();
            ui.ShowMessage(Text(TextId::SheetAppendCannotOpen, lang));
            result.status = ImportStatus::CannotRead;
            return result;
        }
        if (WriteStatus s = out.Write(buffer); !s.Ok()) return writeFailed(s);
        left -= buffer.size();
    }
    buffer.clear();
    const std::uint32_t end = rows.EndRow();
    ProgressPacer pacer(progress, end);
    storage::RowValues values;
    for (std::uint32_t r = 2; r < end; ++r) {
        rows.Values(r, values, kSheetValueLimit);
        storage::AppendRow(buffer, values);
        ++result.records;
        if (buffer.size() >= kCopyBlock) {
            if (WriteStatus s = out.Write(buffer); !s.Ok()) return writeFailed(s);
            buffer.clear();
        }
        if (pacer.Step(r)) {
            out.Abandon();
            result.records = 0;
            result.status = ImportStatus::Abandoned;
            return result;
        }
    }
    buffer += storage::kClosingTags;
    if (WriteStatus s = out.Write(buffer); !s.Ok()) return writeFailed(s);
    if (WriteStatus s = out.Commit(); !s.Ok()) return writeFailed(s);
    result.rowsLeftOut = rows.RowsLeftOut();
    ui.Message(MessageKind::Information,
               DoneMessage(request.workbookPath, result, request.dataFilePath, lang));
    return result;
}

}  // namespace morvane::exchange
