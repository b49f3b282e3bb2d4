/*
 * Exports the saved records of a database to a new .xlsx workbook. ExportSpreadsheet derives the
 * paths, refuses a workbook that is already there, reads the labels and shows the one closing
 * message; WriteWorkbook does the work between and reports through a Failure. The saved file is
 * read twice, once to count its records and once to write them. The cells go to a temporary file
 * that takes the workbook's name only at the commit, so an early return leaves no half-written
 * workbook under that name.
 */
#include "exchange/sheet_export.h"

#include <algorithm>
#include <system_error>

#include "base/atomic_file.h"
#include "base/file_path.h"
#include "base/text_codec.h"
#include "base/texts.h"
#include "exchange/new_database.h"
#include "exchange/saved_database.h"
#include "platform/workbook/workbook_writer.h"

namespace morvane::exchange {

namespace fs = std::filesystem;

namespace {

// Past this size the sheet's part may pass 4 GB inside the archive.
constexpr std::uintmax_t kLargeDataFile = std::uintmax_t{1} << 30;

// A default one means success, which is why WriteWorkbook can end with an empty return. The
// message is empty for an abandon, which is not reported.
struct Failure {
    SheetExportStatus status = SheetExportStatus::Exported;
    std::string message;
    bool beep = false;  // a workbook that could not be saved: beep, then a plain box
};

// The records of the saved data file, counted before anything is written so
// that a database too large for a sheet costs nothing but the reading.
std::optional<std::uint64_t> CountRecords(SavedRecords& rows) {
    // Zero is a valid answer for an empty database; a read failure gives no value instead, so the
    // two cannot be confused.
    std::uint64_t count = 0;
    for (;;) {
        const SavedRecords::Step step = rows.Next();
        if (step == SavedRecords::Step::End) return count;
        if (step == SavedRecords::Step::Failed) return std::nullopt;
        ++count;
    }
}

// Fills result.records as it goes, so after a failure or an abandon that field tells how many
// records had been handled, not how many were saved.
Failure WriteWorkbook(const SheetExportRequest& request, const ExportLabels& labels,
                      SheetExportResult& result, Progress& progress) {
    const char lang = request.languageFlag;
    const fs::path output = FsPath(result.outputPath);
    const std::string exists = FillIn(Text(TextId::SheetExportExists, lang), {PathToAnsi(result.outputPath)});

    SavedRecords saved;
    std::string message;
    if (!saved.Open(request.dataFilePath, request.readCiphered, request.key, lang, message))
        return {SheetExportStatus::Unreadable, message};
    const std::optional<std::uint64_t> count = CountRecords(saved);
    // The count has consumed the records, so without the rewind the writing loop below would find
    // none left.
    if (!count || !saved.Rewind()) return {SheetExportStatus::Unreadable, saved.UnreadableMessage()};
    // The limit and the label row make 1048575 + 1 = 1048576 rows; exactly 1048575 records still
    // fit, the last one in row 1048576.
    if (*count > kSheetMaxRecords)
        return {SheetExportStatus::TooMany,
                FillIn(Text(TextId::SheetExportTooMany, lang),
                       {std::to_string(*count), std::to_string(kSheetMaxRecords)})};

    AtomicFileOptions options = AtomicFileOptions::CreatingNew();
    if (request.ownerOnly) options.With(kOwnerOnly);
    AtomicFile file;
    if (WriteStatus s = file.Open(output, options); !s.Ok()) {
        // The caller has already looked for the workbook, but one may have appeared since. It is
        // then reported as existing here, or at the commit below, and is not replaced.
        if (s.Step() == WriteStep::kExists) return {SheetExportStatus::Exists, exists};
        return {SheetExportStatus::WriteFailed, NotWrittenMessage(result.outputPath, s, lang), true};
    }
    workbook::WorkbookWriter writer;
    std::string error;
    // The writer works on the temporary path, not on the final name. The second argument tells it
    // about a data file above 1073741824 bytes, whose sheet may need the larger archive format.
    if (!writer.Begin(file.TemporaryPath(), saved.FileSize() > kLargeDataFile, &error))
        return {SheetExportStatus::WriteFailed, PathToAnsi(result.outputPath) + "\n\n" + error, true};

    const std::array<bool, 23> written = ExportedFields(request, labels, saved);
    // All 23 labels are written, also for fields whose column stays empty because the database
    // does not define them. Rows and columns count from 1, k from 0, hence k + 1.
    for (std::uint32_t k = 0; k < 23; ++k)
        (void)writer.WriteText(1, k + 1, AnsiToUtf8(labels.texts[k]), nullptr);

    ProgressPacer pacer(progress, *count);
    std::uint32_t row = 2;
    for (;; ++row) {
        const SavedRecords::Step step = saved.Next();
        if (step == SavedRecords::Step::End) break;
        if (step == SavedRecords::Step::Failed) {
            // The part already written is given up, since a workbook with only some of the records
            // would look complete.
            writer.Discard();
            return {SheetExportStatus::Unreadable, saved.UnreadableMessage()};
        }
        for (std::uint32_t k = 0; k < 23; ++k) {
            // Each cell on its own: one that cannot be written leaves the others.
            if (written[k]) (void)writer.WriteText(row, k + 1, AnsiToUtf8(saved.Values()[k]), nullptr);
        }
        ++result.records;
        // True means the user asked to stop; the caller shows no message for it.
        if (pacer.Step(result.records)) {
            writer.Discard();
            return {SheetExportStatus::Abandoned, {}};
        }
    }
    saved.Close();
    // Save completes the workbook in the temporary file, and only then may Commit give it its
    // name.
    if (!writer.Save(&error))
        return {SheetExportStatus::WriteFailed, PathToAnsi(result.outputPath) + "\n\n" + error, true};
    if (WriteStatus s = file.Commit(); !s.Ok()) {
        if (s.Step() == WriteStep::kExists) return {SheetExportStatus::Exists, exists};
        return {SheetExportStatus::WriteFailed, PathToAnsi(result.outputPath) + "\n\n" + s.Reason(), true};
    }
    return {};
}

}  // namespace

SheetExportResult ExportSpreadsheet(const SheetExportRequest& request, Interaction& ui, Progress& progress) {
    const char lang = request.languageFlag;
    SheetExportResult result;
    // Takes the three-letter extension off and keeps the dot: "Clients.xml" gives "Clients.", then
    // "Clients.xlsx" and "Clients.par". A ".cip" path gives the same names. A path under three
    // characters gives an empty base instead of a wrapped length.
    const std::size_t keep = request.dataFilePath.size() >= 3 ? request.dataFilePath.size() - 3 : 0;
    const std::string base = request.dataFilePath.substr(0, keep);
    result.outputPath = base + "xlsx";
    std::error_code ec;
    // exists follows links, so a link whose target is gone counts as absent; the second test finds
    // it.
    if (fs::exists(FsPath(result.outputPath), ec) || fs::is_symlink(FsPath(result.outputPath), ec)) {
        result.status = SheetExportStatus::Exists;
        ui.Message(MessageKind::Error,
                   FillIn(Text(TextId::SheetExportExists, lang), {PathToAnsi(result.outputPath)}));
        return result;
    }
    const ExportLabels labels = ReadExportLabels(request.parameterFilePath, base + "par", ui);

    Failure failure;
    {
        // The braces end the progress display before the closing message is shown.
        ProgressScope shown(progress, Text(TextId::SheetExportCaption, lang));
        failure = WriteWorkbook(request, labels, result, progress);
    }
    result.status = failure.status;
    switch (failure.status) {
        case SheetExportStatus::Exported:
            ui.Message(MessageKind::Information,
                       FillIn(Text(TextId::SheetExportDone, lang),
                              {PathToAnsi(result.outputPath), std::to_string(result.records)}));
            break;
        case SheetExportStatus::Abandoned:
            break;
        default:
            if (failure.beep) {
                ui.Beep(BeepKind::Warning);
                ui.ShowMessage(failure.message);
            } else {
                ui.Message(MessageKind::Error, failure.message);
            }
    }
    return result;
}

}  // namespace morvane::exchange
