/*
 * Reads delimited text into a new database and writes a saved database out in the same format. On
 * import the header labels are checked first, then blocks of the file pass through TextRowReader,
 * which hands each finished record to NewDatabase until Commit. On export WriteTextFile streams
 * saved records through a buffer into an AtomicFile that is committed last, and
 * ExportDelimitedText shows the result once the progress display is gone. Both directions rely on
 * the header being exactly kTextHeaderSize bytes, as the import seeks straight past it.
 */
#include "exchange/delimited_text.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <system_error>

#include "base/atomic_file.h"
#include "base/file_path.h"
#include "base/texts.h"
#include "exchange/saved_database.h"
#include "storage/cipher.h"
#include "storage/database_session.h"
#include "storage/parameter_file.h"
#include "storage/parameter_summary.h"

namespace morvane::exchange {
namespace {

namespace fs = std::filesystem;

// 1,048,576 bytes: the size of one read on import, and the fill at which the export buffer is
// written out.
constexpr std::size_t kBlockBytes = 1 << 20;
// The longest label plus the bar that ends it.
constexpr std::size_t kLabelReach = storage::kLabelSize + 1;

// A dangling link or an entry that cannot be examined counts as present.
bool Present(const fs::path& path) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as an
    // entry.
    const fs::file_status s = fs::symlink_status(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return true;
    return fs::exists(s);
}

void ShowError(Interaction& ui, const std::string& text) {
    ui.Message(MessageKind::Error, text, MessageButtons::Ok);
}

}  // namespace

// Walks from bar to bar: in "Name|Town|" the first bar is at 4, so the next label starts at 5. An
// empty label is just its bar. On failure the list holds the labels read so far, so callers must
// look at the result first.
bool ReadHeaderLabels(std::string_view head, std::vector<std::string>& labels) {
    labels.clear();
    std::size_t at = 0;
    for (int j = 0; j < 22; ++j) {
        // The start is held to the size of head, because substr throws when it lies beyond the
        // end. A short header then gives an empty reach and fails on the missing bar.
        const std::string_view reach = head.substr(std::min(at, head.size()), kLabelReach);
        const std::size_t bar = reach.find('|');
        if (bar == std::string_view::npos) return false;
        labels.emplace_back(reach.substr(0, bar));
        at += bar + 1;
    }
    return true;
}

// Resets the state even when the sink says stop. The sink gets the values themselves and may
// change or empty them, as they are cleared right after.
bool TextRowReader::EndRecord() {
    const bool going = sink_(values_);
    for (auto& v : values_) v.clear();
    field_ = 0;
    started_ = false;
    return going;
}

// The position in the record lives in the members, so a piece may end anywhere. Fed "a|b" and CR,
// then LF and "c|d" and LF, it yields the records a, b and c, d: the second call first skips the
// LF left over from the first.
bool TextRowReader::Feed(std::string_view bytes) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        if (skippingToLineFeed_) {
            const char* lf = std::find(p, end, '\n');
            // The LF is not in this piece, so the skipping goes on in the next one.
            if (lf == end) return true;
            p = lf + 1;
            skippingToLineFeed_ = false;
            continue;
        }
        // Set for a line end too, so an empty line gives a record of 23 empty values.
        started_ = true;
        // The 23rd value keeps its "|": only a line end ends it.
        const bool last = field_ == 22;
        const char* stop =
            std::find_if(p, end, [last](char c) { return c == '\r' || c == '\n' || (!last && c == '|'); });
        // Appended, not assigned: the value may have begun in an earlier piece.
        values_[static_cast<std::size_t>(field_)].append(p, stop);
        if (stop == end) return true;
        p = stop + 1;
        if (*stop == '|') {
            ++field_;
            continue;
        }
        // A line end: the values not reached stay empty.
        skippingToLineFeed_ = *stop == '\r';
        if (!EndRecord()) return false;
    }
    return true;
}

// Delivers a last line that has no line end. After a complete line started_ is false, so no extra
// empty record is added.
bool TextRowReader::Finish() {
    skippingToLineFeed_ = false;
    return !started_ || EndRecord();
}

std::string TextHeaderLine(const std::array<std::string, 23>& labels) {
    std::string line;
    for (std::size_t k = 0; k < labels.size(); ++k) {
        line += labels[k];
        if (k < 22) line += '|';
    }
    // This one call both cuts and pads. With 23 labels of 4 bytes the text is 92 + 22 = 114 bytes,
    // so 254 zero bytes follow to reach 368, and CR LF makes 370.
    line.resize(kTextHeaderSize - 2, '\0');
    return line + "\r\n";
}

ImportResult ImportDelimitedText(const ImportRequest& request, Interaction& ui, Progress& progress) {
    const char lang = request.languageFlag;
    ImportResult result;
    result.target = ImportTargetFor(request.sourcePath, request.targetFolder);
    const auto fail = [&result](ImportStatus status) {
        result.status = status;
        return result;
    };

    const fs::path source = FsPath(request.sourcePath);
    std::error_code ec;
    std::ifstream in;
    // A folder or a device is not opened at all and gets the same message as a file that cannot be
    // read.
    if (fs::is_regular_file(source, ec)) in.open(source, std::ios::binary);
    if (!in.is_open()) {
        ui.ShowMessage(Text(TextId::TextImportCannotRead, lang));
        return fail(ImportStatus::CannotRead);
    }
    NewDatabase database(request.templateFolder, result.target, ui, lang);
    // Claimed before the header is read, so a problem with the target is told before a bad format.
    // The data file is claimed only once the labels have proved good.
    if (!database.ClaimParameterFile()) return fail(database.Status());
    // 22 labels of at most 16 bytes with their bars: 352 bytes are as far as the last bar can lie.
    // A shorter file sets the stream's fail state, which clear removes below.
    std::string head(22 * kLabelReach, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    in.clear();
    std::vector<std::string> labels;
    if (!ReadHeaderLabels(head, labels)) {
        ShowError(ui, FillIn(Text(TextId::TextImportBadFormat, lang), {PathToAnsi(request.sourcePath)}));
        return fail(ImportStatus::BadFormat);
    }
    if (!database.ClaimDataFile() || !database.Open(labels)) return fail(database.Status());

    {
        ProgressScope shown(progress, Text(TextId::TextImportCaption, lang));
        const std::uint64_t size = fs::file_size(source, ec);
        if (ec) {
            // Only a file gone since it was opened; an empty database would pass for its import.
            ui.ShowMessage(Text(TextId::TextImportTooBig, lang));
            return fail(ImportStatus::CannotRead);
        }
        // A file with nothing after the header skips the reading and is committed as a database
        // without rows.
        if (size > kTextHeaderSize) {
            TextRowReader reader([&database](storage::RowValues& values) { return database.AddRow(values); });
            ProgressPacer pacer(progress, size - kTextHeaderSize);
            std::vector<char> block(kBlockBytes);
            std::uint64_t done = 0;
            bool going = true;
            in.seekg(static_cast<std::streamoff>(kTextHeaderSize));
            while (going) {
                in.read(block.data(), static_cast<std::streamsize>(block.size()));
                const auto got = static_cast<std::size_t>(in.gcount());
                // Checked before the byte count, or a read error would pass for the end of the
                // file. A short last block sets the end and fail bits but not bad, so it is still
                // used.
                if (in.bad()) {
                    ui.ShowMessage(Text(TextId::TextImportCannotRead, lang));
                    return fail(ImportStatus::CannotRead);
                }
                if (got == 0) break;
                going = reader.Feed(std::string_view(block.data(), got));
                done += got;
                if (going && pacer.Step(done)) return fail(ImportStatus::Abandoned);
            }
            // Left out when the sink has stopped, as it must not get another record. The result is
            // not needed, because Commit decides below.
            if (going) reader.Finish();
        }
        if (!database.Commit()) return fail(database.Status());
    }
    result.records = database.Rows();
    result.changed = database.Changes().Counts();
    ui.Message(MessageKind::Information,
               FillIn(Text(TextId::TextImportDone, lang),
                      {PathToAnsi(request.sourcePath), std::to_string(result.records),
                       PathToAnsi(result.target.dataPath)}) +
                   database.ChangesMessage());
    return result;
}

namespace {

// The default value means success, which is what the empty return at the end of WriteTextFile
// gives.
struct ExportFailure {
    ExportStatus status = ExportStatus::Exported;
    std::string message;
};

// The export once the header labels are known, between showing the caption
// and putting it away; a failure comes back with its message.
ExportFailure WriteTextFile(const TextExportRequest& request, const ExportLabels& labels,
                            ExportResult& result, Progress& progress) {
    const char lang = request.languageFlag;
    const fs::path output = FsPath(result.outputPath);
    const std::string exists = FillIn(Text(TextId::TextExportExists, lang), {PathToAnsi(result.outputPath)});
    // Spares the work when the file is there already. Another program may still create it later,
    // so Open and Commit are checked for the same case and give the same message.
    if (Present(output)) return {ExportStatus::Exists, exists};
    AtomicFileOptions options = AtomicFileOptions::CreatingNew();
    if (request.ownerOnly) options.With(kOwnerOnly);
    AtomicFile file;
    if (WriteStatus s = file.Open(output, options); !s.Ok()) {
        if (s.Step() == WriteStep::kExists) return {ExportStatus::Exists, exists};
        return {ExportStatus::WriteFailed, NotWrittenMessage(result.outputPath, s, lang)};
    }

    // The data file as last saved, row after row: a million of them need no
    // document in memory.
    SavedRecords saved;
    std::string message;
    if (!saved.Open(request.dataFilePath, request.readCiphered, request.key, lang, message))
        return {ExportStatus::Unreadable, message};
    const std::string& unreadable = saved.UnreadableMessage();

    // A field left out still gets its bar below, so the others keep their places: without F02 a
    // line starts like "a||c".
    const std::array<bool, 23> written = ExportedFields(request, labels, saved);
    std::array<std::uint64_t, 23> lossy{};

    std::string buffer = TextHeaderLine(labels.texts);
    ProgressPacer pacer(progress, saved.Size());
    for (;;) {
        const SavedRecords::Step step = saved.Next();
        if (step == SavedRecords::Step::End) break;
        if (step == SavedRecords::Step::Failed) return {ExportStatus::Unreadable, unreadable};
        for (std::size_t k = 0; k < 23; ++k) {
            if (written[k]) {
                const std::string_view value = saved.Values()[k];
                // One memchr a byte looked for: find_first_of would look for each byte in turn.
                const bool barLost = k < 22 && value.find('|') != std::string_view::npos;
                const bool lineBreak =
                    value.find('\r') != std::string_view::npos || value.find('\n') != std::string_view::npos;
                // A value counts once, even with both a bar and a line break. It is still written
                // unchanged, and only the count tells that it will not come back the same. In F23
                // a bar is harmless, as the reader keeps it there.
                if (barLost || lineBreak) ++lossy[k];
                buffer += value;
            }
            if (k < 22) buffer += '|';
        }
        buffer += "\r\n";
        ++result.lines;
        // Checked after whole lines, so the buffer may pass the limit by part of a line.
        if (buffer.size() >= kBlockBytes) {
            if (WriteStatus s = file.Write(buffer); !s.Ok())
                return {ExportStatus::WriteFailed, WriteFailureMessage(result.outputPath, s, lang)};
            buffer.clear();
        }
        if (pacer.Step(saved.Position())) return {ExportStatus::Abandoned, {}};
    }
    saved.Close();
    // Writes what is left since the last full buffer; for a database without records that is the
    // header alone.
    if (WriteStatus s = file.Write(buffer); !s.Ok())
        return {ExportStatus::WriteFailed, WriteFailureMessage(result.outputPath, s, lang)};
    if (WriteStatus s = file.Commit(); !s.Ok()) {
        if (s.Step() == WriteStep::kExists) return {ExportStatus::Exists, exists};
        return {ExportStatus::WriteFailed, WriteFailureMessage(result.outputPath, s, lang)};
    }
    // Filled in only after Commit. result.lines, by contrast, grows during the loop and also holds
    // a value after a failure.
    for (std::size_t k = 0; k < 23; ++k) {
        if (lossy[k] == 0) continue;
        result.lossyValues += lossy[k];
        result.lossyFields.push_back(static_cast<int>(k));
    }
    return {};
}

}  // namespace

ExportResult ExportDelimitedText(const TextExportRequest& request, Interaction& ui, Progress& progress) {
    const char lang = request.languageFlag;
    ExportResult result;
    // "data/x.xml" keeps "data/x." and gives "data/x.par" and "data/x.txt". A path under 3
    // characters leaves an empty base instead of letting the subtraction wrap around.
    const std::size_t keep = request.dataFilePath.size() >= 3 ? request.dataFilePath.size() - 3 : 0;
    const std::string base = request.dataFilePath.substr(0, keep);
    const ExportLabels labels = ReadExportLabels(request.parameterFilePath, base + "par", ui);
    result.outputPath = base + "txt";

    ExportFailure failure;
    {
        ProgressScope shown(progress, Text(TextId::TextExportCaption, lang));
        failure = WriteTextFile(request, labels, result, progress);
    }
    result.status = failure.status;
    // The user stopped it, so there is nothing to report.
    if (failure.status == ExportStatus::Abandoned) return result;
    if (failure.status != ExportStatus::Exported) {
        ShowError(ui, failure.message);
        return result;
    }
    std::string text = FillIn(Text(TextId::TextExportDone, lang),
                              {PathToAnsi(result.outputPath), std::to_string(result.lines)});
    if (result.lossyValues > 0)
        text += FillIn(Text(TextId::TextExportLossy, lang),
                       {std::to_string(result.lossyValues), FieldList(result.lossyFields, labels.texts)});
    ui.Message(MessageKind::Information, text, MessageButtons::Ok);
    return result;
}

}  // namespace morvane::exchange
