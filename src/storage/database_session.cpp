#include "storage/database_session.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <system_error>

#include "base/atomic_file.h"
#include "base/file_path.h"
#include "storage/binary_file.h"
#include "storage/data_file.h"
#include "storage/key_fingerprint.h"
#include "storage/parameter_file.h"

namespace morvane::storage {
namespace {

namespace fs = std::filesystem;

// The record engine opens files by their native name.
std::string Native(const std::string& path) {
    return FsPath(path).string();
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(FsPath(path), ec);
}

// The backup keeps the permissions of what it copies, or is for the owner only.
// A copy made on a thread of its own while the caller goes on: Commit puts it in
// the target's place; dropped uncommitted, it leaves the target as it was.
class BackgroundCopy {
public:
    BackgroundCopy(const std::string& from, const std::string& to, bool ownerOnly) {
        AtomicFileOptions options = AtomicFileOptions().WithoutSync();
        std::error_code ec;
        const fs::file_status source = fs::status(FsPath(from), ec);
        if (ec) return;
        options.With(ownerOnly ? kOwnerOnly : source.permissions() & fs::perms::mask);
        if (!file_.Open(FsPath(to), options).Ok()) return;
        auto copy = [this, path = FsPath(from)] { return file_.CopyFrom(path).Ok(); };
        try {
            copied_ = std::async(std::launch::async, copy);
        } catch (const std::system_error&) {
            copied_ = std::async(std::launch::deferred, copy);  // no thread to be had: copy at Commit
        }
    }
    BackgroundCopy(const BackgroundCopy&) = delete;
    BackgroundCopy& operator=(const BackgroundCopy&) = delete;
    // The copy ends before the temporary is removed.
    ~BackgroundCopy() {
        if (copied_.valid()) copied_.wait();
    }

    [[nodiscard]] bool Commit() { return copied_.valid() && copied_.get() && file_.Commit().Ok(); }

private:
    AtomicFile file_;
    std::future<bool> copied_;
};

}  // namespace

bool HasSuffix(const std::string& path, std::string_view suffix) {
    return path.size() >= suffix.size() &&
           path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string EncipherMessage(CipherStatus status, char languageFlag) {
    switch (status) {
        case CipherStatus::kOk:
            return {};
        case CipherStatus::kInputUnreadable:
            return Text(TextId::CannotReopenXml, languageFlag);
        case CipherStatus::kOutputUnwritable:
        case CipherStatus::kWrongKeyOrDamaged:
            return Text(TextId::CipheredFileCannotOpen, languageFlag);
    }
    return {};
}

namespace {

// The temporaries of earlier versions beside target: "B.cip.XXXXXX" or
// "B.xml.XXXXXX" (six letters and digits, eight hex digits on Windows) and
// "B.xml.saving", when they start as target's kind of file does.
int RemoveOldTemporaries(const fs::path& target, std::string_view start) {
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    const std::string prefix = target.filename().string() + ".";
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string_view suffix = std::string_view(name).substr(prefix.size());
        bool ours = suffix == "saving";
        if (suffix.size() == 6 || suffix.size() == 8)
            ours = std::all_of(suffix.begin(), suffix.end(),
                               [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
        if (!ours) continue;
        std::error_code statError;
        if (!fs::is_regular_file(fs::symlink_status(it->path(), statError)) || statError) continue;
        // Someone else's "B.cip.backup" does not start like our file.
        std::ifstream in(it->path(), std::ios::binary);
        std::string head(start.size(), '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<std::size_t>(in.gcount()));
        if (head != start.substr(0, head.size())) continue;
        in.close();
        std::error_code removeError;
        if (fs::remove(it->path(), removeError)) ++removed;
    }
    return removed;
}

}  // namespace

int RemoveStrayTemporaries(const fs::path& databaseFile) {
    std::string name = databaseFile.string();
    int removed = 0;
    for (const char* kind : {"xml", "cip"}) {
        const fs::path file = CompanionPath(name, kind);
        removed += RemoveStaleTemporaries(file);
        // The backup taken at open goes through the writer too.
        removed += RemoveStaleTemporaries(fs::path(file.string() + ".bak"));
        removed += RemoveOldTemporaries(file, kind[0] == 'x' ? kXmlStart : kCipheredMagic);
    }
    return removed;
}

namespace {

// "Label" (F05), or F05 for a field without a label.
std::string NamedField(const std::string& field, const std::array<std::string, 23>& labels) {
    const int k = std::atoi(field.c_str() + 1) - 1;
    if (k >= 0 && k < 23 && !labels[static_cast<std::size_t>(k)].empty())
        return "\"" + labels[static_cast<std::size_t>(k)] + "\" (" + field + ")";
    return field;
}

std::string CutValuesMessage(const dataset::LoadReport& report, const std::array<std::string, 23>& labels,
                             char languageFlag) {
    // A few lines say which values; a file of many says how many more.
    constexpr std::size_t kLinesShown = 10;
    std::string lines;
    const auto& cut = report.cutValues;
    for (std::size_t i = 0; i < cut.size() && i < kLinesShown; ++i)
        lines += TextWith(TextId::ValueCutLine, languageFlag, NamedField(cut[i].field, labels),
                          std::to_string(cut[i].record));
    if (cut.size() > kLinesShown)
        lines += FillIn(Text(TextId::ValuesCutMore, languageFlag), std::to_string(cut.size() - kLinesShown));
    std::string text =
        FillIn(Text(TextId::ValuesCutAtLoad, languageFlag), std::to_string(dataset::kMaxFieldBytes));
    return FillIn(std::move(text), lines);
}

}  // namespace

std::string NotNumbersMessage(const dataset::LoadReport& report, const std::array<std::string, 23>& labels,
                              char languageFlag) {
    std::string lines;
    for (const auto& field : report.notNumbers)
        lines += TextWith(TextId::NotNumbersFieldLine, languageFlag, NamedField(field.field, labels),
                          std::to_string(field.count));
    return FillIn(Text(TextId::NotNumbersReadAsEmpty, languageFlag), lines);
}

std::string LoadReportMessage(const dataset::LoadReport& report, const std::array<std::string, 23>& labels,
                              char languageFlag) {
    std::string text;
    if (!report.notNumbers.empty()) text = NotNumbersMessage(report, labels, languageFlag);
    if (!report.cutValues.empty()) {
        if (!text.empty()) text += "\n\n";
        text += CutValuesMessage(report, labels, languageFlag);
    }
    return text;
}

DatabaseSession::DatabaseSession(SessionState& state, dataset::Dataset& dataset, Interaction& interaction,
                                 SessionView& view, const KdfLimits& cipherCost)
    : state_(state), dataset_(dataset), interaction_(interaction), view_(view), cipherCost_(cipherCost) {}

const std::string& DatabaseSession::T(TextId id) const {
    return Text(id, state_.LanguageFlag);
}

void DatabaseSession::Error(const std::string& text) {
    interaction_.Message(MessageKind::Error, text, MessageButtons::Ok);
}

void DatabaseSession::Plain(const std::string& text) {
    interaction_.ShowMessage(text);
}

bool DatabaseSession::AskForgetChanges() {
    if (!state_.Modified) return true;
    return interaction_.Message(MessageKind::Confirmation, T(TextId::ForgetChanges),
                                MessageButtons::YesCancel) == DialogAnswer::Yes;
}

void DatabaseSession::CloseDataset() {
    try {
        dataset_.Close();
    } catch (const std::exception&) {
        // Closing must go on whatever the engine thinks of its state.
    }
}

bool DatabaseSession::CloseOpenDatabase() {
    state_.SearchAbandon = true;
    view_.HideSearchContinuation(false);
    interaction_.ProcessEvents();
    // After the question, so that a refused close leaves the filter mode usable.
    if (!AskForgetChanges()) return false;
    view_.PrepareForClose();
    if (!state_.DatabaseOpen) return true;

    state_.DataFilePath.clear();
    ReleaseDatabase();
    view_.EnableSave(false);
    state_.FilterActive = false;
    state_.PicturesOnly = false;
    state_.RecordCount = 0;
    view_.ResetAfterClose();
    return true;
}

void DatabaseSession::DeleteWorkingFiles() {
    const std::string& working = state_.DecipheredPath;
    if (!working.empty()) {
        const std::string ciphered = CompanionPath(working, "cip");
        if (state_.CipheredSaveDone) {
            RemoveFile(FsPath(working));
            RemoveFile(FsPath(working + ".bak"));
        } else if (state_.SaveDone) {
            // Saved plain: the ".xml" is now the database, unless it is gone,
            // in which case the ".cip" is all there is.
            char cipherMark = '\0';
            if (ReadMark(FsPath(CompanionPath(working, "par")), Mark::Cipher, cipherMark) != FileStatus::Ok)
                cipherMark = '\0';
            if (cipherMark == 'C') {
                // Still to be ciphered: its ciphered files stay, and the user
                // learns what is on disk in the clear.
                TellPlainFilesKept(working);
            } else if (Exists(working)) {
                RemoveFile(FsPath(ciphered));
                RemoveFile(FsPath(ciphered + ".bak"));
            }
        }
        // Not saved: the records were deciphered into memory only, and a
        // plain file of that name is not ours to remove.
    }
    const std::string& base = !working.empty() ? working : state_.ParameterFilePath;
    if (!base.empty()) RemoveStrayTemporaries(FsPath(base));
}

void DatabaseSession::TellPlainFilesKept(const std::string& working) {
    std::string files;
    for (const std::string& file : {working, working + ".bak", working + ".bak2"})
        if (Exists(file)) files += PathToAnsi(file) + "\n";
    if (!files.empty()) interaction_.Message(MessageKind::Warning, FillIn(T(TextId::PlainFilesKept), files));
}

OpenOutcome DatabaseSession::OpenDatabase() {
    if (!CloseOpenDatabase()) return OpenOutcome::kCancelled;
    // The dialog starts in the installation folder; the process's current
    // folder is left alone, as every path here is a full one.
    std::optional<std::string> chosen =
        view_.ChooseDatabaseToOpen(T(TextId::OpenDialogTitle), kOpenDialogFilter, state_.InstallFolder);
    if (!chosen || chosen->empty()) return OpenOutcome::kCancelled;
    return OpenChosen(*chosen);
}

OpenOutcome DatabaseSession::OpenDatabase(const std::string& chosenPath) {
    if (!CloseOpenDatabase()) return OpenOutcome::kCancelled;
    return OpenChosen(chosenPath);
}

OpenOutcome DatabaseSession::OpenGivenFile(const std::string& given) {
    std::string chosen = given;
    // The parameter file stands for its database: the plain one, else the ciphered one.
    if (HasSuffix(given, ".par")) {
        chosen = CompanionPath(given, "xml");
        if (const std::string ciphered = CompanionPath(given, "cip"); !Exists(chosen) && Exists(ciphered))
            chosen = ciphered;
    }
    if (!Exists(chosen)) {
        Error(FillInPath(T(TextId::GivenFileNotFound), chosen));
        return OpenOutcome::kNoSuchFile;
    }
    if (HasSuffix(chosen, ".cip") && view_.KeyText().empty() && !view_.AskKey(T(TextId::AskOpenKey)))
        return OpenOutcome::kCancelled;
    return OpenDatabase(chosen);
}

OpenOutcome DatabaseSession::OpenChosen(const std::string& chosen) {
    if (!Exists(chosen)) return OpenOutcome::kNoSuchFile;
    if (lock_.Acquire(FsPath(chosen)) == LockStatus::kHeldElsewhere) {
        Error(FillInPath(T(TextId::DatabaseInUse), chosen));
        return OpenOutcome::kInUse;
    }
    const OpenOutcome outcome = OpenLocked(chosen);
    if (outcome != OpenOutcome::kOpened) lock_.Release();
    return outcome;
}

OpenOutcome DatabaseSession::OpenLocked(const std::string& chosen) {
    state_.OpenedPath = chosen;
    char cipherMark = ' ';
    if (const std::optional<OpenOutcome> refused = CheckParameterFile(chosen, cipherMark)) return *refused;

    // What killed runs left beside the database goes before it is read; what
    // another run is still writing stays.
    const fs::path folder = FsPath(chosen).parent_path();
    RemoveStaleTemporariesIn(folder.empty() ? fs::path(".") : folder, fs::file_time_type::clock::now());
    RemoveStrayTemporaries(FsPath(chosen));

    if (const std::optional<OpenOutcome> refused = LoadChosen(chosen, cipherMark)) return *refused;

    ParameterSummary parameters;
    if (const std::optional<OpenOutcome> refused = ReadOpenedParameters(parameters)) return *refused;
    ShowOpened(parameters);
    return OpenOutcome::kOpened;
}

std::optional<OpenOutcome> DatabaseSession::CheckParameterFile(const std::string& chosen, char& cipherMark) {
    const std::string parPath = CompanionPath(chosen, "par");
    BinaryFile par;
    if (par.Open(FsPath(parPath), BinaryFile::Mode::Read) != FileStatus::Ok) {
        Error(T(TextId::ParFileNotFound));
        return OpenOutcome::kParameterMissing;
    }
    std::array<char, 15> header{};
    if (par.Seek(0) != FileStatus::Ok)
        Plain(FillInPath(T(TextId::OpenParSeekFailure), parPath));
    else if (par.Read(header.data(), header.size()) != FileStatus::Ok)
        Plain(FillInPath(T(TextId::OpenParReadError), parPath));
    if (IsSixteenFieldIdentifier(std::string_view(header.data(), kIdentifierSize))) {
        Error(T(TextId::SixteenFieldDatabase));
        return OpenOutcome::kSixteenFields;
    }
    if (CheckParameterFileSize(par) != FileStatus::Ok) {
        Error(FillInPath(T(TextId::ParFileDamaged), parPath));
        return OpenOutcome::kParameterDamaged;
    }
    cipherMark = header[14];
    return std::nullopt;
}

std::optional<OpenOutcome> DatabaseSession::LoadChosen(const std::string& chosen, char cipherMark) {
    const bool ciphered = HasSuffix(chosen, ".cip");
    std::string key;
    if (ciphered && !CheckOpenKey(key)) return OpenOutcome::kKeyInvalid;

    // A ciphered database is deciphered into memory only; the plain data file
    // it would be saved to keeps its name for the caption and the exports.
    state_.DataFilePath = ciphered ? CompanionPath(chosen, "xml") : chosen;
    // The backup of what was opened is copied while the file loads, and takes
    // the old one's place only once the file has loaded, so that a failed open
    // leaves the files as they were.
    // A plain copy of a database to be ciphered is for its owner only.
    std::optional<BackgroundCopy> backup;
    if (ciphered || HasSuffix(chosen, ".xml"))
        backup.emplace(chosen, chosen + ".bak", !ciphered && cipherMark == 'C');
    if (ciphered) view_.SetBusyCursor(true);
    const LoadResult loaded = LoadRecords(FsPath(chosen), key, dataset_);
    if (ciphered) view_.SetBusyCursor(false);
    if (!loaded.Ok()) return RefuseLoad(loaded);
    if (ciphered) {
        state_.OpenedPath = state_.DataFilePath;
        state_.DecipheredPath = state_.DataFilePath;
        state_.CipheredOpen = true;
    }
    // Every record engine load comes without a change log: nothing to switch off.
    state_.Modified = false;

    if (backup && !backup->Commit()) interaction_.Beep(BeepKind::Warning);
    return std::nullopt;
}

std::optional<OpenOutcome> DatabaseSession::ReadOpenedParameters(ParameterSummary& parameters) {
    state_.ParameterFilePath = CompanionPath(state_.OpenedPath, "par");
    switch (ReadParameterSummary(FsPath(state_.ParameterFilePath), parameters)) {
        case FileStatus::OpenFailed:
            Error(T(TextId::NotAMorvaneDatabase));
            return AbandonOpen(OpenOutcome::kNotMorvaneDatabase, true);
        case FileStatus::SeekFailed:
            Plain(FillInPath(T(TextId::ViewParSeekFailure), state_.ParameterFilePath));
            break;
        case FileStatus::ReadFailed:
            Plain(FillInPath(T(TextId::ViewParReadError), state_.ParameterFilePath));
            break;
        default:
            break;
    }

    try {
        dataset_.SetIndexFieldNames("F01;F02");
    } catch (const dataset::DatasetError&) {
        // A data file without the first two fields is not one of ours.
        Error(FillInPath(T(TextId::DatabaseIncorrectlyFormatted), state_.DataFilePath));
        return AbandonOpen(OpenOutcome::kIncorrectlyFormatted, true);
    }
    state_.ReadOnlyMark = parameters.readOnlyMark;
    state_.SavePendingMark = parameters.savePendingMark;
    return std::nullopt;
}

void DatabaseSession::ShowOpened(const ParameterSummary& parameters) {
    // Filtering off before counting: a filter of the previous database must not
    // make the new one look smaller.
    state_.FilterText.clear();
    dataset_.SetFilterText(state_.FilterText);
    dataset_.SetFiltered(false);
    state_.RecordCount = dataset_.RecordCount();
    state_.GridExtended = false;
    interaction_.Beep(BeepKind::Information);

    state_.DatabaseOpen = true;
    state_.FilterActive = false;
    state_.PicturesOnly = false;
    OpenedDatabase opened;
    opened.caption = T(TextId::MainCaptionWithPath);
    opened.dataFilePath = state_.DataFilePath;
    opened.ciphered = state_.CipheredOpen;
    opened.parameters = parameters;
    opened.recordCount = state_.RecordCount;
    opened.saveEnabled = state_.SavePendingMark == 'S';
    opened.retypeEnabled = state_.ReadOnlyMark != 'P' && !state_.CipheredOpen;
    view_.ShowOpenedDatabase(opened);
    if (const dataset::LoadReport& report = dataset_.LastLoadReport(); !report.Empty())
        interaction_.Message(MessageKind::Warning,
                             LoadReportMessage(report, parameters.labels, state_.LanguageFlag),
                             MessageButtons::Ok);
}

bool DatabaseSession::CheckOpenKey(std::string& key) {
    key = view_.KeyText();
    const KeyCheck check = ComputeKeyCheck(key);
    state_.OpenKeyCheck = check.value;
    state_.OpenKeyFingerprint = FingerprintOfKey(key);
    if (KeyIsValid(check)) return true;
    Error(T(TextId::OpenKeyInvalid));
    return false;
}

OpenOutcome DatabaseSession::RefuseLoad(const LoadResult& loaded) {
    const std::string message = LoadMessage(loaded, state_.DataFilePath, state_.LanguageFlag);
    OpenOutcome outcome = OpenOutcome::kIncorrectlyFormatted;
    switch (loaded.status) {
        case LoadStatus::kCipheredUnreadable:
            Plain(message);
            return AbandonOpen(OpenOutcome::kCipheredUnreadable, false);
        case LoadStatus::kWrongKey:
            outcome = OpenOutcome::kWrongKey;
            break;
        case LoadStatus::kNotDataFile:
            outcome = OpenOutcome::kDecipheredNotDataFile;
            break;
        case LoadStatus::kNotEnoughMemory:
            outcome = OpenOutcome::kNotEnoughMemory;
            break;
        default:
            // The window names the file without the reader's reason.
            Error(FillInPath(T(TextId::DatabaseIncorrectlyFormatted), state_.DataFilePath));
            return AbandonOpen(OpenOutcome::kIncorrectlyFormatted, false);
    }
    Error(message);
    return AbandonOpen(outcome, false);
}

OpenOutcome DatabaseSession::AbandonOpen(OpenOutcome outcome, bool loaded) {
    if (loaded) {
        CloseDataset();
        view_.SetCaption(T(TextId::MainCaption), {});
    }
    if (state_.CipheredOpen) {
        state_.DecipheredPath.clear();
        state_.CipheredOpen = false;
        view_.SetGridFixedColour(false);
    }
    state_.DataFilePath.clear();
    return outcome;
}

SaveOutcome DatabaseSession::SaveDatabase() {
    state_.SearchAbandon = true;
    view_.HideSearchContinuation(true);
    interaction_.ProcessEvents();
    if (!state_.DatabaseOpen) return SaveOutcome::kNotOpen;

    const std::string parPath = CompanionPath(state_.DataFilePath, "par");
    char cipherMark = '\0';
    // An unreadable mark counts as plain.
    if (ReadMark(FsPath(parPath), Mark::Cipher, cipherMark) != FileStatus::Ok) cipherMark = '\0';
    SaveOutcome outcome = SaveOutcome::kSavedPlain;
    if (const std::string key = view_.KeyText(); cipherMark == 'C' && KeyIsValid(key)) {
        outcome = SaveCiphered(key);
        if (outcome != SaveOutcome::kSavedCiphered) return outcome;
    } else {
        outcome = SavePlain(cipherMark == 'C');
        if (outcome != SaveOutcome::kSavedPlain) return outcome;
    }
    // The data is saved; a mark left at 'S' only enables Save at the next open.
    if (WriteMark(FsPath(parPath), Mark::SavePending, ' ') != FileStatus::Ok)
        interaction_.Beep(BeepKind::Warning);
    view_.EnableRetype(state_.ReadOnlyMark != 'P' && !state_.CipheredOpen);
    state_.RecordCount = dataset_.RecordCount();
    view_.ShowRecordCount(state_.RecordCount);
    return outcome;
}

SaveOutcome DatabaseSession::SavePlain(bool toBeCiphered) {
    // The plaintext of a ciphered database is for its owner only, even when the
    // previous ciphered save removed the file whose permissions it would take.
    // The file opened is the file saved, also when it was reached through a link.
    AtomicFileOptions saving = AtomicFileOptions().FollowingLinks();
    if (state_.CipheredOpen || toBeCiphered) saving.With(kOwnerOnly);
    try {
        dataset_.SaveToFile(Native(state_.DataFilePath), saving);
    } catch (const std::bad_alloc&) {
        Plain(FillInPath(T(TextId::NotEnoughMemory), state_.DataFilePath));
        return SaveOutcome::kDataFileFailed;
    } catch (const std::exception& e) {
        // The rest would keep an older file as if it were this save.
        Plain(FillInPath(T(TextId::DataFileSaveFailed), state_.DataFilePath) + e.what());
        return SaveOutcome::kDataFileFailed;
    }
    state_.Modified = false;
    view_.EnableSave(false);
    state_.SaveDone = true;
    state_.CipheredSaveDone = false;
    if (!toBeCiphered) return SaveOutcome::kSavedPlain;
    // No valid key: the user chose to drop it, and the plain file is the
    // database now; Save stays available to cipher it again.
    view_.SetBusyCursor(true);
    Error(T(TextId::SaveKeyInvalid));
    view_.EnableSave(true);
    view_.SetBusyCursor(false);
    return SaveOutcome::kKeyInvalid;
}

SaveOutcome DatabaseSession::SaveCiphered(const std::string& key) {
    // A database opened plain has no opening key to compare with: the new key
    // must be remembered all the same. The keys themselves are compared: many
    // keys share a key check value.
    if (!state_.CipheredOpen || FingerprintOfKey(key) != state_.OpenKeyFingerprint)
        interaction_.Message(MessageKind::Warning, T(TextId::DifferentSaveKey) + key, MessageButtons::Ok);
    const std::string& plain = state_.DataFilePath;
    const std::string ciphered = CompanionPath(plain, "cip");
    view_.SetBusyCursor(true);
    CipherStatus status = CipherStatus::kOk;
    try {
        status = SaveCipheredRecords(dataset_, FsPath(ciphered), key, cipherCost_);
    } catch (const std::bad_alloc&) {
        view_.SetBusyCursor(false);
        Plain(FillInPath(T(TextId::NotEnoughMemory), ciphered));
        return SaveOutcome::kCipherFailed;
    }
    view_.SetBusyCursor(false);
    if (status != CipherStatus::kOk) {
        // The previous ".cip" is untouched and the changes count as unsaved;
        // Save stays available to try again.
        Plain(EncipherMessage(status, state_.LanguageFlag));
        view_.EnableSave(true);
        return SaveOutcome::kCipherFailed;
    }
    state_.Modified = false;
    view_.EnableSave(false);
    state_.SaveDone = true;
    // A plain save made earlier (no key then) is not the database any more.
    RemoveFile(FsPath(plain));
    RemoveFile(FsPath(plain + ".bak"));
    RemoveFile(FsPath(plain + ".bak2"));
    state_.CipheredSaveDone = true;
    return SaveOutcome::kSavedCiphered;
}

void DatabaseSession::QuitProgram() {
    state_.SearchAbandon = true;
    view_.HideSearchContinuation(false);
    interaction_.ProcessEvents();
    view_.CloseMainWindow();
}

bool DatabaseSession::CloseAtQuit() {
    if (!AskForgetChanges()) return false;
    if (state_.DatabaseOpen) ReleaseDatabase();
    return true;
}

void DatabaseSession::ReleaseDatabase() {
    CloseDataset();
    state_.DatabaseOpen = false;
    state_.Modified = false;
    view_.EnableSaveWidths(false);
    view_.SetCaption(T(TextId::MainCaption), {});
    view_.SetGridFixedColour(false);
    DeleteWorkingFiles();
    state_.DecipheredPath.clear();
    state_.CipheredOpen = false;
    state_.SaveDone = false;
    state_.CipheredSaveDone = false;
    lock_.Release();
}

void DatabaseSession::MarkModified() {
    state_.Modified = true;
    view_.EnableSave(true);
    view_.EnableRetype(false);
}

}  // namespace morvane::storage
