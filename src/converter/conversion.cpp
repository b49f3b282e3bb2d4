/*
 * Accepts a 16-field database, shows its records and rewrites it with the 22-field layout.
 * Choosing checks the parameter file, the templates and the records in that order, and fills the
 * SourceDatabase only when all of them pass. Converting starts from that object: it builds the new
 * parameter bytes in memory, streams the data into a pending file, then puts data and parameters
 * in place as a pair. The old files are not replaced before that last step, so an earlier failure
 * or an abandoned run leaves them as they were. Success releases the source; a failed conversion
 * keeps it, so it can be tried again.
 */
#include "converter/conversion.h"

#include <algorithm>
#include <array>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "base/file_path.h"
#include "base/texts.h"
#include "converter/row_picture_renamer.h"
#include "storage/binary_file.h"
#include "storage/data_file.h"
#include "storage/database_loader.h"
#include "storage/database_session.h"
#include "storage/parameter_file.h"
#include "storage/parameter_summary.h"

namespace morvane::converter {
namespace {

namespace fs = std::filesystem;
using storage::BinaryFile;
using storage::FileStatus;

// Both the test for an already converted database and the identifier written by BuildParameterFile
// use this value, so a converted database is recognised and refused when chosen again.
constexpr std::string_view kTwentyTwoFieldIdentifier = storage::kIdentifier;
// 1,048,576 bytes, the most WriteDataFile reads at a time, so its buffer stays the same size
// however large the database is.
constexpr std::size_t kChunk = std::size_t{1} << 20;

// Every message of the converter carries both languages.
const std::string& T(TextId id) {
    return Text(id, 'E');
}

// For message texts only. File operations keep the fs::path itself, so a character the ANSI form
// cannot hold does not change which file is touched.
std::string Shown(const fs::path& path) {
    return PathToAnsi(PathString(path));
}

// B.cip with "par" gives B.par. An empty extension leaves the dot, "B.", and AsideName appends to
// that.
fs::path Companion(const fs::path& chosen, const char* extension) {
    return FsPath(storage::CompanionPath(PathString(chosen), extension));
}

// Appends instead of replacing the extension, so B.xml with ".bak" becomes B.xml.bak. The path's
// += adds no separator, unlike its / operator.
fs::path WithSuffix(const fs::path& path, const char* suffix) {
    fs::path out = path;
    out += suffix;
    return out;
}

// A dangling link counts: a name it holds is never taken.
bool Exists(const fs::path& path) {
    // symlink_status looks at the link itself and not at its target. The error_code form reports a
    // failed lookup without throwing.
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// B.cip -> B.16.cip, or B.16-2.cip, ... when that is taken.
fs::path AsideName(const fs::path& ciphered) {
    const fs::path base = Companion(ciphered, "");  // "B."
    // The first free name wins, so gaps are filled: with B.16.cip and B.16-3.cip present, the
    // result is B.16-2.cip.
    for (int n = 1;; ++n) {
        fs::path candidate = base;
        candidate += n == 1 ? std::string("16.cip") : "16-" + std::to_string(n) + ".cip";
        if (!Exists(candidate)) return candidate;
    }
}

// B.xml -> B.xml.16, or B.xml.16-2, ... : the old data file while the new one
// is put in place.
fs::path KeptName(const fs::path& data) {
    for (int n = 1;; ++n) {
        // The temporary string behind c_str() lives until the end of the whole declaration, so
        // WithSuffix has copied its characters by then.
        fs::path candidate = WithSuffix(data, n == 1 ? ".16" : (".16-" + std::to_string(n)).c_str());
        if (!Exists(candidate)) return candidate;
    }
}

// The database's folder, then the installation folder.
std::vector<fs::path> TemplateFolders(const fs::path& parameterFile, const fs::path& installFolder) {
    // The order is a priority: the searches below stop at the first usable template, so one beside
    // the database wins over the installed one.
    std::vector<fs::path> folders{parameterFile.parent_path()};
    // An empty folder would leave a bare file name, which is looked up in the current directory.
    if (!installFolder.empty()) folders.push_back(installFolder);
    return folders;
}

// The F18..F23 declarations of the first usable data template.
std::string FindDeclarations(const std::vector<fs::path>& folders) {
    // A template that cannot be read or has unsuitable declarations does not end the search; the
    // next folder is tried. An empty result means that no folder had a usable one.
    for (const fs::path& folder : folders) {
        std::string bytes;
        if (!storage::ReadSmallFile(folder / kDataTemplateName, bytes)) continue;
        std::string declarations = TemplateDeclarations(bytes);
        if (!declarations.empty()) return declarations;
    }
    return {};
}

// Blocks 17..22 of the first usable parameter template.
std::string FindParameterBlocks(const std::vector<fs::path>& folders) {
    // The stretch runs from block 17 to the fixed end of a parameter file. Shorter templates are
    // passed over and bytes beyond that end are ignored. BuildParameterFile writes the stretch
    // back at the same offset.
    const auto first = static_cast<std::size_t>(storage::FieldBlockOffset(17));
    const auto size = static_cast<std::size_t>(storage::kParameterFileSize);
    for (const fs::path& folder : folders) {
        std::string bytes;
        if (storage::ReadSmallFile(folder / kParameterTemplateName, bytes) && bytes.size() >= size)
            return bytes.substr(first, size - first);
    }
    return {};
}

// Shows the message of the first template missing; true when both are there.
enum class TemplateCheck { kPresent, kDataTemplateMissing, kParameterTemplateMissing };

// The two templates are searched for separately, so they may come from different folders. With
// both missing, only the data template is reported and blocks is left untouched.
TemplateCheck FindTemplates(const std::vector<fs::path>& folders, Interaction& ui, std::string& declarations,
                            std::string& blocks) {
    declarations = FindDeclarations(folders);
    if (declarations.empty()) {
        ui.ShowMessage(T(TextId::ConvertDataTemplateMissing));
        return TemplateCheck::kDataTemplateMissing;
    }
    blocks = FindParameterBlocks(folders);
    if (blocks.empty()) {
        ui.Message(MessageKind::Error, T(TextId::ConvertParTemplateMissing));
        return TemplateCheck::kParameterTemplateMissing;
    }
    return TemplateCheck::kPresent;
}

}  // namespace

// ---------------------------------------------------------------- the source

SourceDatabase::~SourceDatabase() {
    // Release wipes the deciphered records before their memory is given back.
    Release();
}

// A moved-from string or path has an unspecified value, so the plaintext, the cipher flag and the
// parameter path of the other object are emptied by hand. Otherwise it could still look like a
// chosen ciphered database.
SourceDatabase::SourceDatabase(SourceDatabase&& other) noexcept
    : chosen_(std::move(other.chosen_)),
      dataFile_(std::move(other.dataFile_)),
      parameterFile_(std::move(other.parameterFile_)),
      plaintext_(std::move(other.plaintext_)),
      ciphered_(other.ciphered_),
      readOnly_(other.readOnly_),
      labels_(std::move(other.labels_)) {
    other.plaintext_.clear();
    other.ciphered_ = false;
    other.parameterFile_.clear();
}

SourceDatabase& SourceDatabase::operator=(SourceDatabase&& other) noexcept {
    // Without this test, assigning an object to itself would wipe the plaintext it is about to
    // take over.
    if (this != &other) {
        // The old plaintext has to be wiped first, since a plain string move would drop it with
        // its bytes still in memory.
        Release();
        chosen_ = std::move(other.chosen_);
        dataFile_ = std::move(other.dataFile_);
        parameterFile_ = std::move(other.parameterFile_);
        plaintext_ = std::move(other.plaintext_);
        ciphered_ = other.ciphered_;
        readOnly_ = other.readOnly_;
        labels_ = std::move(other.labels_);
        other.plaintext_.clear();
        other.ciphered_ = false;
        other.parameterFile_.clear();
    }
    return *this;
}

void SourceDatabase::Release() {
    // The wipe must come before clear(), which only sets the length to zero and leaves the
    // characters in the buffer.
    storage::WipeBytes(plaintext_);
    plaintext_.clear();
    ciphered_ = false;
    chosen_.clear();
    dataFile_.clear();
    parameterFile_.clear();
    readOnly_ = false;
    labels_ = {};
}

// Built from the parameter file, so B.xml and B.cip both lead to B.xml. For a plain database that
// is the very file being read, which is why the output stays pending until the input is closed.
fs::path SourceDatabase::TargetDataFile() const {
    return Companion(parameterFile_, "xml");
}

// ------------------------------------------------------------------ choosing

class SourceChooser {
public:
    SourceChooser(const fs::path& chosen, std::string_view key, const fs::path& installFolder,
                  dataset::Dataset& data, Interaction& ui)
        : chosen_(chosen), key_(key), installFolder_(installFolder), data_(data), ui_(ui) {}

    ChooseOutcome Run(SourceDatabase& source);

private:
    ChooseOutcome CheckParameterFile();
    ChooseOutcome Load();
    ChooseOutcome Refuse(ChooseOutcome outcome);
    void MakeBackups();

    const fs::path chosen_;
    // The key is a view and not a copy: the caller's characters must outlive the chooser.
    const std::string_view key_;
    const fs::path installFolder_;
    dataset::Dataset& data_;
    Interaction& ui_;
    fs::path parameterFile_;
    fs::path dataFile_;
    std::string plaintext_;
    bool readOnly_ = false;
    std::array<std::string, kSixteenFieldCount> labels_;
};

ChooseOutcome SourceChooser::Run(SourceDatabase& source) {
    // This refusal comes before anything is released, so the former choice and its open records
    // survive it. Every later refusal leaves the source empty and the dataset closed.
    if (chosen_.empty() || !Exists(chosen_)) return ChooseOutcome::kNoSuchFile;
    source.Release();
    if (data_.Active()) data_.Close();

    // The identifier first, so that a refused database keeps its backups.
    parameterFile_ = Companion(chosen_, "par");
    if (ChooseOutcome o = CheckParameterFile(); o != ChooseOutcome::kAccepted) return o;
    // A database that could not be converted is refused before its backups
    // are made; the conversion looks for the templates again.
    std::string declarations, blocks;
    switch (FindTemplates(TemplateFolders(parameterFile_, installFolder_), ui_, declarations, blocks)) {
        case TemplateCheck::kDataTemplateMissing:
        case TemplateCheck::kParameterTemplateMissing:
            return ChooseOutcome::kTemplatesMissing;
        case TemplateCheck::kPresent:
            break;
    }
    dataFile_ = chosen_;
    if (ChooseOutcome o = Load(); o != ChooseOutcome::kAccepted) return o;
    MakeBackups();

    source.chosen_ = chosen_;
    source.dataFile_ = dataFile_;
    source.parameterFile_ = parameterFile_;
    source.ciphered_ = storage::HasSuffix(PathString(chosen_), ".cip");
    // The deciphered bytes are handed over, not duplicated. From here on, wiping them is up to the
    // source's Release.
    source.plaintext_ = std::move(plaintext_);
    source.readOnly_ = readOnly_;
    source.labels_ = labels_;
    return ChooseOutcome::kAccepted;
}

ChooseOutcome SourceChooser::CheckParameterFile() {
    BinaryFile par;
    if (par.Open(parameterFile_, BinaryFile::Mode::Read) != FileStatus::Ok) {
        ui_.Message(MessageKind::Error, T(TextId::ConvertNotValidDatabase));
        return ChooseOutcome::kNotValidDatabase;
    }
    // Zeroed so that the checks below work on defined bytes even after a failed read, which shows
    // its message and then goes on to them. The 15 bytes have to cover both the identifier and the
    // read-only mark.
    std::array<char, 15> header{};
    switch (par.ReadAt(0, header.data(), header.size())) {
        case FileStatus::SeekFailed:
            ui_.ShowMessage(FillInAll(T(TextId::ViewParSeekFailure), Shown(parameterFile_)));
            break;
        case FileStatus::ReadFailed:
            ui_.ShowMessage(FillInAll(T(TextId::ViewParReadError), Shown(parameterFile_)));
            break;
        default:
            break;
    }
    const std::string_view identifier(header.data(), storage::kIdentifierSize);
    // Tested before the 16-field check, which would otherwise report a converted database with the
    // general error instead of its own warning.
    if (identifier == kTwentyTwoFieldIdentifier) {
        ui_.Message(MessageKind::Warning, T(TextId::ConvertAlreadyTwentyTwo));
        return ChooseOutcome::kAlreadyTwentyTwo;
    }
    if (!storage::IsSixteenFieldIdentifier(identifier)) {
        ui_.Message(MessageKind::Error, T(TextId::ConvertNotSixteen));
        return ChooseOutcome::kNotSixteenFields;
    }
    readOnly_ = header[static_cast<std::size_t>(storage::Mark::ReadOnly)] == 'P';
    // k counts from zero, so label 0 belongs to F01 and label 16 to F17.
    for (int k = 0; k < kSixteenFieldCount; ++k) {
        // A label that cannot be read shows empty, as the grid title it becomes.
        if (storage::ReadLabel(par, k, labels_[static_cast<std::size_t>(k)]) != FileStatus::Ok)
            labels_[static_cast<std::size_t>(k)].clear();
    }
    return ChooseOutcome::kAccepted;
}

// The way out of Load once reading has begun: it closes records that may be partly loaded and
// wipes the deciphered bytes, then returns the outcome it was given. An invalid key does not need
// it, because nothing has been read yet.
ChooseOutcome SourceChooser::Refuse(ChooseOutcome outcome) {
    if (data_.Active()) data_.Close();
    storage::WipeBytes(plaintext_);
    plaintext_.clear();
    return outcome;
}

// The records through the one way a database is read: a ciphered one into
// memory only, its bytes kept for the conversion.
ChooseOutcome SourceChooser::Load() {
    const bool ciphered = storage::HasSuffix(PathString(chosen_), ".cip");
    // Only a ciphered database needs a valid key; a plain one gets past this test whatever the key
    // holds.
    if (ciphered && !storage::KeyIsValid(key_)) {
        ui_.Message(MessageKind::Error, T(TextId::ConvertKeyInvalid));
        return ChooseOutcome::kKeyInvalid;
    }
    // The null pointer for a plain database leaves plaintext_ empty, and MakeBackups later tells
    // the two kinds apart by that.
    const storage::LoadResult loaded =
        storage::LoadRecords(dataFile_, key_, data_, ciphered ? &plaintext_ : nullptr);
    switch (loaded.status) {
        case storage::LoadStatus::kOk:
            break;
        case storage::LoadStatus::kWrongKey:
            ui_.Message(MessageKind::Error, T(TextId::ConvertWrongPassword));
            return Refuse(ChooseOutcome::kWrongKey);
        case storage::LoadStatus::kCipheredUnreadable:
            ui_.ShowMessage(T(TextId::CipheredFileOpenError));
            return Refuse(ChooseOutcome::kCipheredUnreadable);
        case storage::LoadStatus::kNotDataFile:
            ui_.Message(MessageKind::Error, T(TextId::DecipheredNotDataFile));
            return Refuse(ChooseOutcome::kDecipheredNotDataFile);
        default:
            ui_.Message(MessageKind::Error,
                        FillInAll(T(TextId::ConvertIncorrectlyFormatted), Shown(chosen_)) + loaded.reason);
            return Refuse(ChooseOutcome::kIncorrectlyFormatted);
    }
    // Exactly F01..F17: a data file with other fields is not one of the
    // 16-field format, whatever its parameter file says.
    bool sixteen = data_.FieldCount() == kSixteenFieldCount;
    for (int k = 0; sixteen && k < kSixteenFieldCount; ++k)
        sixteen = data_.FieldIndex(storage::FieldName(k)) >= 0;
    // The format has 17 fields, F17 being the old picture field. The count alone would let other
    // names through, and the names alone would let extra fields through, so both must match.
    if (!sixteen) {
        ui_.Message(MessageKind::Error, T(TextId::ConvertNotSixteen));
        return Refuse(ChooseOutcome::kNotSixteenFields);
    }
    // This orders the records on screen only. The conversion copies the file's bytes, so the
    // record order on disk does not change. The index comes after the field check because it needs
    // F01 and F02 to exist.
    data_.SetIndexFieldNames("F01;F02");
    data_.First();
    return ChooseOutcome::kAccepted;
}

// Each backup replaces the previous one only once it is whole.
void SourceChooser::MakeBackups() {
    // Bytes in plaintext_ mean a ciphered database. Its backup is a copy of the ciphered file
    // itself, B.cip.bak, so no deciphered records reach the disk here. A failed data backup is
    // reported, but the choice still stands.
    if (!plaintext_.empty()) {
        if (!CopyFileAtomically(chosen_, WithSuffix(chosen_, ".bak")).Ok())
            ui_.ShowMessage(FillInAll(T(TextId::ConvertBackupFailed), Shown(chosen_)));
    } else if (storage::HasSuffix(PathString(chosen_), ".xml")) {
        if (!CopyFileAtomically(dataFile_, WithSuffix(dataFile_, ".bak")).Ok())
            ui_.ShowMessage(FillInAll(T(TextId::ConvertBackupFailed), Shown(dataFile_)));
    }
    (void)CopyFileAtomically(parameterFile_, WithSuffix(parameterFile_, ".bak"));
}

ChooseOutcome ChooseSourceDatabase(const fs::path& chosen, std::string_view key,
                                   const fs::path& installFolder, dataset::Dataset& data,
                                   Interaction& interaction, SourceDatabase& source) {
    return SourceChooser(chosen, key, installFolder, data, interaction).Run(source);
}

// ---------------------------------------------------------------- converting

std::string TemplateDeclarations(std::string_view dataTemplate) {
    // The stretch starts at the F18 tag, which must have attrname as its first attribute, and
    // stops just before the end tag. The end tag is left out because the database being converted
    // has its own after the insertion point.
    const std::size_t from = dataTemplate.find("<FIELD attrname=\"F18\"");
    if (from == std::string_view::npos) return {};
    // Searching from the F18 tag onwards keeps an earlier end tag from matching and the length
    // below from going negative.
    const std::size_t to = dataTemplate.find(storage::kFieldsEndTag, from);
    if (to == std::string_view::npos) return {};
    const std::string stretch(dataTemplate.substr(from, to - from));
    // What the record engine reads of them: text fields F18..F23, in order,
    // and nothing else, so that the converted file opens.
    std::string packet = "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    packet += stretch;
    packet += "</FIELDS></METADATA><ROWDATA></ROWDATA></DATAPACKET>";
    dataset::Dataset declared;
    // The record engine itself judges the stretch, wrapped in a minimal packet without rows. Its
    // refusal makes the template unusable, and FindDeclarations goes on to the next folder.
    try {
        declared.LoadFromBytes(packet);
    } catch (const dataset::DatasetError&) {
        return {};
    }
    // Checked before the loop, so that Field(i) stays in range for 0 to 5. FieldName counts from
    // zero: 17 + 0 is F18 and 17 + 5 is F23.
    if (declared.FieldCount() != 6) return {};
    for (int i = 0; i < 6; ++i)
        if (declared.Field(i).name != storage::FieldName(17 + i) ||
            declared.Field(i).kind != dataset::FieldKind::Text)
            return {};
    return stretch;
}

namespace {

// Runs one conversion, its steps passing results on through the members. A step that returns false
// has already set result_.outcome, and Run returns it as it stands; BuildParameterFile is the
// exception, its outcome being set by Run.
class Converter {
public:
    Converter(SourceDatabase& source, const fs::path& installFolder, Interaction& ui, Progress& progress)
        : source_(source),
          ui_(ui),
          progress_(progress),
          folders_(TemplateFolders(source.ParameterFile(), installFolder)) {}

    ConvertResult Run();

private:
    bool BuildParameterFile();
    bool WriteDataFile(BinaryFile& source, std::int64_t fieldsEnd);
    bool WriteParameterFile();
    bool Install();
    bool MoveCipherAside(fs::path& aside);
    void TellInstallFailure(const PairStatus& status);
    bool OutputFailed(ConvertOutcome outcome, TextId message, const fs::path& file,
                      const WriteStatus& status);
    ConvertResult Fail(ConvertOutcome outcome) {
        result_.outcome = outcome;
        return result_;
    }

    SourceDatabase& source_;
    Interaction& ui_;
    Progress& progress_;
    std::vector<fs::path> folders_;
    std::string declarations_;
    std::string parameterTemplate_;
    std::string oldParameters_;
    std::string newParameters_;
    ConvertResult result_;
    // The new files, written and waiting to be put in place together.
    AtomicFile dataFile_;
    AtomicFile parameterFile_;
};

ConvertResult Converter::Run() {
    if (!source_.Accepted()) return Fail(ConvertOutcome::kNotAccepted);
    const fs::path& data = source_.DataFile();

    BinaryFile in;
    // A ciphered database is read from the bytes kept when it was chosen, so the conversion needs
    // no key.
    const FileStatus opened =
        source_.Ciphered() ? in.OpenBytes(source_.Plaintext()) : in.Open(data, BinaryFile::Mode::Read);
    if (opened != FileStatus::Ok) {
        ui_.ShowMessage(FillInAll(T(TextId::ConvertDataCannotOpen), Shown(data)));
        return Fail(ConvertOutcome::kDataUnreadable);
    }
    std::optional<std::int64_t> fieldsEnd;
    if (storage::FindFieldsEndTag(in, fieldsEnd) != FileStatus::Ok) {
        ui_.ShowMessage(FillInAll(T(TextId::ConvertDataCannotOpen), Shown(data)));
        return Fail(ConvertOutcome::kDataUnreadable);
    }
    // An empty position means that the file was readable but has no "</FIELDS>", hence no place to
    // insert the new declarations.
    if (!fieldsEnd) {
        ui_.ShowMessage(T(TextId::ConvertFieldsEndMissing));
        return Fail(ConvertOutcome::kFieldsEndMissing);
    }
    // Everything that can refuse is read before anything is written.
    switch (FindTemplates(folders_, ui_, declarations_, parameterTemplate_)) {
        case TemplateCheck::kDataTemplateMissing:
            return Fail(ConvertOutcome::kDataTemplateMissing);
        case TemplateCheck::kParameterTemplateMissing:
            return Fail(ConvertOutcome::kParameterTemplateMissing);
        case TemplateCheck::kPresent:
            break;
    }
    // Done in memory before the data file is begun, so an unreadable parameter file is found
    // before the long copy.
    if (!BuildParameterFile()) {
        ui_.Message(MessageKind::Error, T(TextId::ConvertParCopyFailed));
        return Fail(ConvertOutcome::kParameterUnreadable);
    }
    {
        // The inner block ends the progress display with the data file, before the files are put
        // in place and the closing message appears.
        ProgressScope scope(progress_, T(TextId::ConvertWait));
        if (!WriteDataFile(in, *fieldsEnd)) return result_;
    }
    // For a plain database the input is the file Install is about to replace, and a platform such
    // as Windows can refuse to replace an open file.
    in.CloseAfterReading();
    if (!WriteParameterFile() || !Install()) return result_;

    std::string done = T(TextId::ConvertDone);
    if (!result_.renamedCipher.empty())
        done += FillInAll(T(TextId::ConvertCipheredRenamed), Shown(result_.renamedCipher));
    // The choice no longer describes what is on disk, so it is dropped and its plaintext wiped
    // before the closing message waits for the user.
    source_.Release();
    result_.outcome = ConvertOutcome::kConverted;
    ui_.Message(MessageKind::Information, done);
    return result_;
}

bool Converter::BuildParameterFile() {
    if (!storage::ReadSmallFile(source_.ParameterFile(), oldParameters_)) return false;
    std::string& q = newParameters_;
    q = oldParameters_;
    // A short file is padded with zero bytes so that the offsets written below exist; a longer one
    // keeps its length. Whatever is not overwritten here carries over from the old file.
    if (q.size() < static_cast<std::size_t>(storage::kParameterFileSize))
        q.resize(static_cast<std::size_t>(storage::kParameterFileSize), '\0');
    storage::WriteAt(q, 0, kTwentyTwoFieldIdentifier);
    // The cipher and save-pending marks go; the read-only mark stays.
    storage::WriteAt(q, static_cast<std::int64_t>(storage::Mark::Cipher), " ");
    storage::WriteAt(q, static_cast<std::int64_t>(storage::Mark::SavePending), " ");
    // F17, the old picture field, becomes a field not in use.
    storage::WriteAt(q, storage::LabelOffset(16), std::string_view("\0", 1));
    storage::WriteAt(q, storage::FieldBlockOffset(17), parameterTemplate_);
    // These are F18 to F22. This must follow the template blocks, which would otherwise bring
    // their own labels back. The explicit length 1 matters: built from "\0" alone, the view would
    // be empty and write nothing.
    for (int k = 17; k <= 21; ++k) storage::WriteAt(q, storage::LabelOffset(k), std::string_view("\0", 1));
    // Index 22 is F23, the last of the added fields.
    storage::WriteAt(q, storage::LabelOffset(22), "Photo");
    return true;
}

// A new file that could not be written: the message names it and gives the reason.
bool Converter::OutputFailed(ConvertOutcome outcome, TextId message, const fs::path& file,
                             const WriteStatus& status) {
    // The result is always false, so a failing step can return this call directly.
    ui_.ShowMessage(FillInAll(T(message), Shown(file)) + "\n\n" + status.Reason());
    result_.outcome = outcome;
    return false;
}

bool Converter::WriteDataFile(BinaryFile& in, std::int64_t fieldsEnd) {
    const fs::path target = source_.TargetDataFile();
    AtomicFileOptions options;
    // The plaintext of a ciphered database stays its owner's alone.
    if (source_.Ciphered()) options.With(kOwnerOnly);
    AtomicFile& out = dataFile_;
    // For output errors: drops the partly written file, then names the target and the reason. Its
    // counterpart below handles read errors, which name the source file and have another outcome.
    auto failed = [&](const WriteStatus& status) {
        out.Abandon();
        return OutputFailed(ConvertOutcome::kDataOutputFailed, TextId::ConvertDataOutputCannotOpen, target,
                            status);
    };
    if (WriteStatus s = out.Open(target, options); !s.Ok()) return failed(s);

    std::string chunk(kChunk, '\0');
    std::string renamed;
    RowPictureRenamer renamer;
    auto unreadable = [&] {
        out.Abandon();
        ui_.ShowMessage(FillInAll(T(TextId::ConvertDataReadError), Shown(source_.DataFile())));
        result_.outcome = ConvertOutcome::kDataUnreadable;
        return false;
    };
    const std::int64_t size = in.Size();
    // The total is the input's size, so progress has to count bytes read, not written. A size
    // below zero would become a huge number when cast, so it counts as 0.
    ProgressPacer pacer(progress_, size > 0 ? static_cast<std::uint64_t>(size) : 0);
    std::uint64_t done = 0;

    // The header up to "</FIELDS>" as it is, then the new declarations.
    if (in.Seek(0) != FileStatus::Ok) return unreadable();
    // The tag was found in this same input, so a short read here is an error and not the end of
    // the file. With fieldsEnd at 1,500,000 the loop reads 1,048,576 bytes, then 451,424. These
    // bytes bypass the renamer, so the existing field declarations stay as they are.
    for (std::int64_t left = fieldsEnd; left > 0;) {
        std::size_t got = 0;
        const auto want =
            static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(kChunk)));
        if (in.Read(chunk.data(), want, &got) != FileStatus::Ok || got != want) return unreadable();
        if (WriteStatus s = out.Write(chunk.data(), got); !s.Ok()) return failed(s);
        left -= static_cast<std::int64_t>(got);
        done += got;
    }
    // The next byte of the input is the start of "</FIELDS>", so F18 to F23 land inside the field
    // list, after F01 to F17.
    if (WriteStatus s = out.Write(declarations_); !s.Ok()) return failed(s);
    // The rest with the pictures' attribute renamed.
    for (;;) {
        // Here zero bytes mean the end of the file. With 2,500,000 bytes and fieldsEnd at 900,
        // full reads bring done from 900 to 1,049,476, then 2,098,052, then 2,500,000.
        std::size_t got = 0;
        if (in.Read(chunk.data(), chunk.size(), &got) != FileStatus::Ok) return unreadable();
        if (got == 0) break;
        renamed.clear();
        // One renamer sees all the chunks in order, because an attribute can be split between two
        // of them.
        renamer.Feed(std::string_view(chunk.data(), got), renamed);
        if (WriteStatus s = out.Write(renamed); !s.Ok()) return failed(s);
        done += got;
        // A true result is the request to stop. Only the pending file is dropped, and no message
        // is shown.
        if (pacer.Step(done)) {
            out.Abandon();
            result_.outcome = ConvertOutcome::kAbandoned;
            return false;
        }
    }
    renamed.clear();
    // Takes out whatever the renamer may still hold after the last chunk, so that the end of the
    // file is not lost.
    renamer.Finish(renamed);
    if (WriteStatus s = out.Write(renamed); !s.Ok()) return failed(s);
    result_.picturesMoved = renamer.Renamed();
    return true;
}

bool Converter::WriteParameterFile() {
    const fs::path& parameters = source_.ParameterFile();
    // Opened on the old parameter file's own path, but that file stays until Install commits the
    // pair. s keeps the first failure, as Write is tried only after a good Open.
    WriteStatus s = parameterFile_.Open(parameters);
    if (s.Ok()) s = parameterFile_.Write(newParameters_);
    if (s.Ok()) return true;
    // The finished data file must not go in without its parameter file, so it is dropped too.
    dataFile_.Abandon();
    return OutputFailed(ConvertOutcome::kParameterOutputFailed, TextId::ConvertParOutputCannotOpen,
                        parameters, s);
}

// The old ciphered file would decipher the 16-field records over the
// converted ones if Morvane opened it: it goes aside first.
bool Converter::MoveCipherAside(fs::path& aside) {
    aside = AsideName(source_.Chosen());
    std::error_code ec;
    // The new name is in the same folder, so the records are not copied. On failure nothing has
    // been replaced yet, and abandoning both pending files is enough.
    fs::rename(source_.Chosen(), aside, ec);
    if (!ec) return true;
    dataFile_.Abandon();
    parameterFile_.Abandon();
    ui_.Message(MessageKind::Error, FillInAll(T(TextId::ConvertCannotReplace), Shown(source_.Chosen())));
    result_.outcome = ConvertOutcome::kInstallFailed;
    return false;
}

void Converter::TellInstallFailure(const PairStatus& status) {
    const fs::path target = source_.TargetDataFile();
    // Turns the step at which the commit stopped into its message and outcome. When the old data
    // file could not be set aside, the message names it without a reason; the other two failures
    // add the reason.
    switch (status.failed) {
        case PairStep::kKeep:
            ui_.Message(MessageKind::Error, FillInAll(T(TextId::ConvertCannotReplace), Shown(target)));
            result_.outcome = ConvertOutcome::kInstallFailed;
            break;
        case PairStep::kFirst:
            OutputFailed(ConvertOutcome::kDataOutputFailed, TextId::ConvertDataOutputCannotOpen, target,
                         status.status);
            break;
        case PairStep::kSecond:
            OutputFailed(ConvertOutcome::kParameterOutputFailed, TextId::ConvertParOutputCannotOpen,
                         source_.ParameterFile(), status.status);
            break;
        case PairStep::kNone:
            break;
    }
}

// The data file, then the parameter file, each over its old one. Until the
// parameter file is in place the old data file stays reachable as "B.xml.16",
// and a failure puts back every file as it was.
bool Converter::Install() {
    fs::path aside;
    if (source_.Ciphered() && !MoveCipherAside(aside)) return false;
    const fs::path target = source_.TargetDataFile();
    // Only the data file gets a name to be kept under; the entry for the parameter file is left
    // empty.
    const PairStatus installed = CommitPair(dataFile_, parameterFile_, {KeptName(target), {}});
    if (!installed.Ok()) {
        std::error_code ec;
        // aside is empty for a plain database, which has nothing to move back. The error_code form
        // keeps a second failure from throwing past the message about the first.
        if (!aside.empty()) fs::rename(aside, source_.Chosen(), ec);
        TellInstallFailure(installed);
        return false;
    }
    // Set only after the commit. It stays empty for a plain database, and Run then leaves the
    // renamed file out of its closing message.
    result_.renamedCipher = aside;
    return true;
}

}  // namespace

// Each call uses a new Converter, so pending files and results of an earlier attempt do not carry
// over into the next.
ConvertResult ConvertDatabase(SourceDatabase& source, const fs::path& installFolder, Interaction& interaction,
                              Progress& progress) {
    return Converter(source, installFolder, interaction, progress).Run();
}

}  // namespace morvane::converter
