/*
 * Builds the two files of an imported database from their templates and puts them in place
 * together. The order of calls is both claims, Open, AddRow for each record, then Commit: the
 * claims load the template bytes that Open writes or queues. Rows gather in a memory buffer that
 * goes to the temporary data file in blocks. A failed row write is only remembered, and Commit
 * tells it; the destructor abandons whatever was not committed.
 */
#include "exchange/new_database.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "base/file_path.h"
#include "base/texts.h"
#include "storage/parameter_file.h"

namespace morvane::exchange {
namespace {

namespace fs = std::filesystem;

// A dangling link or an entry that cannot be examined counts as present.
bool Present(const fs::path& path) {
    std::error_code ec;
    const fs::file_status s = fs::symlink_status(path, ec);
    // Only the plain not-found error goes on to exists(), which then gives false. Refused access,
    // for example, counts as present, so the import stops instead of taking the name.
    if (ec && ec != std::errc::no_such_file_or_directory) return true;
    return fs::exists(s);
}

bool ReadWhole(const fs::path& path, std::string& bytes) {
    std::error_code ec;
    // Tested before opening because some standard libraries let an ifstream open a folder. A
    // missing file also ends here, through ec and without an exception.
    if (!fs::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// 1 << 20 is 1,048,576 bytes. The size is tested after a row is added, so the buffer can exceed
// this by part of a row.
constexpr std::size_t kFlushBytes = 1 << 20;

}  // namespace

// "Sales.csv" has 9 characters, is cut to the 6 of "Sales." and gives "Sales.par" and "Sales.xml".
// The dot comes from the imported name, and a name of three characters or fewer leaves an empty
// stem.
ImportTarget ImportTargetFor(const std::string& importedPath, const std::string& folder) {
    std::string name = PathString(FsPath(importedPath).filename());
    name.resize(name.size() > 3 ? name.size() - 3 : 0);
    const std::string stem = PathString(FsPath(folder) / FsPath(name));
    return {stem + "par", stem + "xml"};
}

NewDatabase::NewDatabase(const std::string& templateFolder, ImportTarget target, Interaction& ui,
                         char languageFlag)
    : templateFolder_(FsPath(templateFolder)), target_(std::move(target)), ui_(ui), lang_(languageFlag) {}

NewDatabase::~NewDatabase() {
    Abandon();
}

// The result is false in every case, so a failing step can set its status, show its message and
// leave in one return.
bool NewDatabase::Fail(ImportStatus status, const std::string& message, MessageKind kind) {
    status_ = status;
    ui_.Message(kind, message, MessageButtons::Ok);
    return false;
}

// The target is examined first, so the template is read only when the name is free. Open later
// edits the image loaded here.
bool NewDatabase::ClaimParameterFile() {
    if (!Present(FsPath(target_.parameterPath)) &&
        ReadWhole(templateFolder_ / kParameterTemplateName, parameterImage_))
        return true;
    return Fail(ImportStatus::AlreadyExists,
                FillIn(Text(TextId::ImportAlreadyExists, lang_), {PathToAnsi(target_.parameterPath)}));
}

bool NewDatabase::ClaimDataFile() {
    std::string bytes;
    // The size must be tested before the cut: substr on a shorter template would quietly give a
    // shorter head.
    if (!Present(FsPath(target_.dataPath)) && ReadWhole(templateFolder_ / kDataTemplateName, bytes) &&
        bytes.size() >= static_cast<std::size_t>(storage::kTemplateRowsOffset)) {
        // Rows go where the template's closing tags begin; the tags follow them.
        dataHead_ = bytes.substr(0, static_cast<std::size_t>(storage::kTemplateRowsOffset));
        return true;
    }
    return Fail(ImportStatus::AlreadyExists,
                FillIn(Text(TextId::ImportAlreadyExists, lang_), {PathToAnsi(target_.dataPath)}));
}

bool NewDatabase::Open(const std::vector<std::string>& labels) {
    std::string& image = parameterImage_;
    // k counts from zero: 0 is F01 and 21 is F22. Slot 22, F23, is written after the loop, and
    // labels past the 22nd are ignored.
    for (std::size_t k = 0; k < labels.size() && k < 22; ++k) {
        storage::WriteAt(image, storage::LabelOffset(static_cast<int>(k)),
                         storage::TerminatedLabelBytes(labels[k]));
        labels_[k] = labels[k].substr(0, storage::kLabelSize);
    }
    storage::WriteAt(image, storage::LabelOffset(22), storage::TerminatedLabelBytes("Photo"));
    labels_[22] = "Photo";

    const auto options = AtomicFileOptions::CreatingNew();
    if (!parameterFile_.Open(FsPath(target_.parameterPath), options).Ok() ||
        !parameterFile_.Write(image).Ok()) {
        parameterFile_.Abandon();
        return Fail(ImportStatus::CannotCreate, Text(TextId::ImportCannotCreateParameterFile, lang_),
                    MessageKind::Plain);
    }
    if (!dataFile_.Open(FsPath(target_.dataPath), options).Ok()) {
        // The parameter file is already open and written at this point, so it must be given up
        // when its partner cannot start.
        parameterFile_.Abandon();
        return Fail(ImportStatus::CannotCreate, Text(TextId::ImportCannotCreateDataFile, lang_),
                    MessageKind::Plain);
    }
    // The head waits in the same buffer as the rows, so it comes before them and is written even
    // when no row follows.
    pending_ = dataHead_;
    return true;
}

bool NewDatabase::WriteFailed(const std::string& path, const WriteStatus& status) {
    writeFailed_ = true;
    failedPath_ = path;
    failure_ = status;
    return false;
}

bool NewDatabase::FlushRows() {
    if (WriteStatus s = dataFile_.Write(pending_); !s.Ok()) return WriteFailed(target_.dataPath, s);
    pending_.clear();
    return true;
}

// Fit changes the caller's values in place before they are appended. False can concern earlier
// rows, since the buffer is written only once it is full.
bool NewDatabase::AddRow(storage::RowValues& values) {
    if (writeFailed_) return false;
    changes_.Fit(values);
    storage::AppendRow(pending_, values);
    ++rows_;
    return pending_.size() < kFlushBytes || FlushRows();
}

bool NewDatabase::Commit() {
    if (!writeFailed_) {
        pending_ += storage::kClosingTags;
        // The result is not needed: a failure sets writeFailed_, which the next test reads.
        FlushRows();
    }
    if (!writeFailed_) {
        if (const PairStatus s = CommitPair(parameterFile_, dataFile_); !s.Ok()) {
            const std::string& path =
                s.failed == PairStep::kSecond ? target_.dataPath : target_.parameterPath;
            Abandon();
            // A target found to exist only at this stage is reported like one found by the claims,
            // not as a write failure.
            if (s.status.Step() == WriteStep::kExists)
                return Fail(ImportStatus::AlreadyExists,
                            FillIn(Text(TextId::ImportAlreadyExists, lang_), {PathToAnsi(path)}));
            // Recorded like a failed row write, so the block below shows the one message for both.
            WriteFailed(path, s.status);
        }
    }
    if (writeFailed_) {
        Abandon();
        return Fail(ImportStatus::WriteFailed, WriteFailureMessage(failedPath_, failure_, lang_));
    }
    return true;
}

void NewDatabase::Abandon() {
    parameterFile_.Abandon();
    dataFile_.Abandon();
    pending_.clear();
}

std::string WriteFailureMessage(const std::string& path, const WriteStatus& status, char languageFlag) {
    return FillIn(Text(TextId::DataFileSaveFailed, languageFlag), {PathToAnsi(path)}) + status.Reason();
}

std::string NotWrittenMessage(const std::string& path, const WriteStatus& status, char languageFlag) {
    return TextWith(TextId::ReportFileNotWritten, languageFlag, PathToAnsi(path), status.Reason());
}

}  // namespace morvane::exchange
