#include "definition/retype.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "base/atomic_file.h"
#include "base/file_path.h"
#include "base/texts.h"
#include "definition/create_database.h"
#include "platform/dataset/datapacket_reader.h"
#include "platform/dataset/dataset_error.h"
#include "platform/dataset/number_text.h"
#include "platform/dataset/record_store.h"
#include "storage/binary_file.h"
#include "storage/data_file.h"
#include "storage/parameter_summary.h"

namespace morvane::definition {
namespace {

namespace fs = std::filesystem;
using storage::BinaryFile;
using storage::FieldName;
using storage::FieldType;
using storage::FileStatus;

constexpr std::size_t kCopyChunk = 1 << 20;

bool Present(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// What the loader cannot read as a number it takes as empty: the count tells
// exactly how many values that will be.
bool LoadsAsNumber(std::string_view value) {
    bool isNull = false;
    return dataset::ReadNumberValue(value, &isNull).has_value() || isNull;
}

// Counts, for every field that becomes a number and is text in the data file,
// the values the loader would refuse. False when the rows cannot be read.
bool CountNonNumbers(const fs::path& dataPath, const std::array<bool, 22>& becomesNumber,
                     const std::array<std::string, 22>& labels, std::vector<NonNumberCount>& counts) {
    dataset::RecordStore store;
    try {
        dataset::ReadDatapacketFile(dataPath.string(), store);
    } catch (const dataset::DatasetError&) {
        return false;
    }
    const auto& fields = store.Fields();
    for (int k = 1; k <= 20; ++k) {
        if (!becomesNumber[k]) continue;
        const std::string name = FieldName(k);
        auto it = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.name == name; });
        if (it == fields.end() || it->kind == dataset::FieldKind::Number) continue;
        const int f = static_cast<int>(it - fields.begin());
        std::int64_t count = 0;
        for (std::uint32_t id = 0; id < store.Slots(); ++id) {
            if (store.IsLive(id) && !LoadsAsNumber(store.Record(id).Text(f))) ++count;
        }
        if (count > 0) counts.push_back({k, labels[k], count});
    }
    return true;
}

// The old rows, from the rows tag to the end, after the new header.
FileStatus CopyRows(BinaryFile& from, std::int64_t offset, std::int64_t end, AtomicFile& to) {
    if (FileStatus s = from.Seek(offset); s != FileStatus::Ok) return FileStatus::ReadFailed;
    std::string buffer;
    for (std::int64_t left = end - offset; left > 0;) {
        buffer.resize(static_cast<std::size_t>(std::min<std::int64_t>(left, kCopyChunk)));
        std::size_t got = 0;
        // A short read means the file changed under us: the copy would be incomplete.
        if (from.Read(buffer.data(), buffer.size(), &got) != FileStatus::Ok || got != buffer.size())
            return FileStatus::ReadFailed;
        if (!to.Write(buffer).Ok()) return FileStatus::WriteFailed;
        left -= static_cast<std::int64_t>(got);
    }
    return FileStatus::Ok;
}

// The old rows go where the template's rows tag is; anything else there
// would make a file no one can read.
bool IsDataTemplate(std::string_view bytes) {
    const auto tagAt = static_cast<std::size_t>(storage::kTemplateRowDataOffset);
    return bytes.substr(0, storage::kXmlStart.size()) == storage::kXmlStart && bytes.size() >= tagAt &&
           bytes.substr(tagAt, storage::kRowDataTag.size()) == storage::kRowDataTag;
}

// The old data file's second name while the new files go in place; it
// becomes the ".bak2" once they are, so that a failure keeps the previous one.
fs::path AsideName(const fs::path& dataPath) {
    for (int n = 0; n < 100; ++n) {
        fs::path candidate = dataPath;
        candidate += ".retype" + std::to_string(n);
        if (!Present(candidate)) return candidate;
    }
    return {};
}

// One retyping: each step either succeeds or leaves the status it ends with.
// Nothing is put in place before every step that can refuse has passed.
class Retype {
public:
    explicit Retype(const Retyping& request) : request_(request) {
        result_.dataPath = request.dataPath;
        result_.parameterPath = storage::CompanionPath(request.dataPath, "par");
        result_.backupPath = request.dataPath + ".bak2";
        dataPath_ = FsPath(result_.dataPath);
        parameterPath_ = FsPath(result_.parameterPath);
    }

    RetypeResult Run() {
        if (ReadParameterFile() && FindRows() && CountNonNumbersAsked() && WriteDataFile() &&
            WriteParameterFile() && PutInPlace()) {
            result_.status = RetypeStatus::Done;
            result_.path = result_.dataPath;
        }
        return result_;
    }

private:
    bool Stop(RetypeStatus status, const std::string& path) {
        result_.status = status;
        result_.path = path;
        return false;
    }
    bool ReadParameterFile();
    bool FindRows();
    bool CountNonNumbersAsked();
    bool WriteDataFile();
    bool WriteParameterFile();
    bool PutInPlace();

    const Retyping& request_;
    RetypeResult result_;
    fs::path dataPath_;
    fs::path parameterPath_;
    std::string parameters_;  // the whole parameter file
    std::array<FieldType, 22> oldTypes_{};
    std::array<std::string, 22> labels_;
    std::int64_t rowDataOffset_ = 0;
    std::int64_t oldSize_ = 0;
    AtomicFile data_;
    AtomicFile parameterFile_;
};

bool Retype::ReadParameterFile() {
    const std::string& path = result_.parameterPath;
    // Opened for writing, as it will be written: one that cannot be is refused first.
    BinaryFile par;
    if (par.Open(parameterPath_, BinaryFile::Mode::ReadWrite) != FileStatus::Ok)
        return Stop(RetypeStatus::ParameterOpenFailed, path);
    char readOnly = ' ';
    if (storage::ReadMark(par, storage::Mark::ReadOnly, readOnly) != FileStatus::Ok)
        return Stop(RetypeStatus::ParameterReadFailed, path);
    if (readOnly == 'P') return Stop(RetypeStatus::Protected, path);
    // While a ".cip" exists the ".xml" is at most a working copy of it.
    if (Present(FsPath(storage::CompanionPath(request_.dataPath, "cip"))))
        return Stop(RetypeStatus::Ciphered, result_.dataPath);
    for (int k = 1; k <= 21; ++k) {
        if (storage::ReadType(par, k, oldTypes_[k]) != FileStatus::Ok ||
            storage::ReadLabel(par, k, labels_[k]) != FileStatus::Ok)
            return Stop(RetypeStatus::ParameterReadFailed, path);
    }
    const std::int64_t size = par.Size();
    if (size < 0) return Stop(RetypeStatus::ParameterReadFailed, path);
    parameters_.assign(static_cast<std::size_t>(size), '\0');
    std::size_t got = 0;
    if (par.ReadAt(0, parameters_.data(), parameters_.size(), &got) != FileStatus::Ok)
        return Stop(RetypeStatus::ParameterReadFailed, path);
    parameters_.resize(got);
    par.CloseAfterReading();
    return true;
}

bool Retype::FindRows() {
    BinaryFile data;
    if (data.Open(dataPath_, BinaryFile::Mode::Read) != FileStatus::Ok)
        return Stop(RetypeStatus::DataOpenFailed, result_.dataPath);
    oldSize_ = data.Size();
    std::optional<std::int64_t> found;
    if (oldSize_ < 0 || storage::FindRowDataTag(data, found) != FileStatus::Ok)
        return Stop(RetypeStatus::DataOpenFailed, result_.dataPath);
    if (!found) return Stop(RetypeStatus::RowDataMissing, result_.dataPath);
    rowDataOffset_ = *found;
    return true;
}

bool Retype::CountNonNumbersAsked() {
    // Only fields that change from text are read: a field that stays a number
    // must not need a readable file, or a bad value could never be retyped away.
    std::array<bool, 22> becomesNumber{};
    for (int k = 1; k <= 20; ++k)
        becomesNumber[k] = request_.types[k] == FieldType::Number && oldTypes_[k] != FieldType::Number;
    if (std::find(becomesNumber.begin(), becomesNumber.end(), true) == becomesNumber.end()) return true;
    if (!CountNonNumbers(dataPath_, becomesNumber, labels_, result_.nonNumbers))
        return Stop(RetypeStatus::DataUnreadable, result_.dataPath);
    if (!result_.nonNumbers.empty() && !request_.nonNumbersAccepted)
        return Stop(RetypeStatus::NeedsConfirmation, result_.dataPath);
    return true;
}

// A fresh template header with the new declarations, then the old rows byte for byte.
bool Retype::WriteDataFile() {
    std::string header;
    const fs::path templatePath = FsPath(request_.installFolder) / kDataTemplateName;
    if (!storage::ReadSmallFile(templatePath, header) || !IsDataTemplate(header))
        return Stop(RetypeStatus::TemplateCopyFailed, result_.dataPath);
    header.resize(static_cast<std::size_t>(storage::kTemplateRowDataOffset));
    for (int k = 1; k <= 20; ++k) {
        if (request_.types[k] == FieldType::Number)
            storage::WriteAt(header, storage::DeclarationSlotOffset(k + 1),
                             storage::NumericDeclaration(k + 1));
    }
    if (!data_.Open(dataPath_).Ok()) return Stop(RetypeStatus::NewDataOpenFailed, result_.dataPath);
    if (!data_.Write(header).Ok()) return Stop(RetypeStatus::NewDataWriteFailed, result_.dataPath);
    BinaryFile old;
    if (old.Open(dataPath_, BinaryFile::Mode::Read) != FileStatus::Ok)
        return Stop(RetypeStatus::BackupOpenFailed, result_.dataPath);
    switch (CopyRows(old, rowDataOffset_, oldSize_, data_)) {
        case FileStatus::Ok:
            return true;
        case FileStatus::ReadFailed:
            return Stop(RetypeStatus::BackupReadFailed, result_.dataPath);
        default:
            return Stop(RetypeStatus::NewDataWriteFailed, result_.dataPath);
    }
}

// The type words of F02..F21 (F01 keeps its own, F22 is text), the rest as it was.
bool Retype::WriteParameterFile() {
    for (int k = 1; k <= 21; ++k) {
        const FieldType type = k <= 20 ? request_.types[k] : FieldType::Text;
        storage::WriteAt(parameters_, storage::TypeOffset(k), storage::TypeWord(type));
    }
    // Written where a link of its name leads, as the in-place writes of the
    // other definition commands are.
    if (!parameterFile_.Open(parameterPath_, AtomicFileOptions().FollowingLinks()).Ok() ||
        !parameterFile_.Write(parameters_).Ok())
        return Stop(RetypeStatus::ParameterWriteFailed, result_.parameterPath);
    return true;
}

// The data file first, then the parameter file, whose words then always match
// it; a parameter file that cannot follow puts the old data file back.
bool Retype::PutInPlace() {
    const fs::path aside = AsideName(dataPath_);
    if (aside.empty()) return Stop(RetypeStatus::RenameFailed, result_.dataPath);
    const fs::path backupPath = FsPath(result_.backupPath);
    const PairStatus s = CommitPair(data_, parameterFile_, {aside, backupPath});
    if (!s.kept.empty() && s.kept != backupPath) result_.backupPath = PathString(s.kept);
    result_.restoreFailed = s.restoreFailed;
    switch (s.failed) {
        case PairStep::kNone:
            return true;
        case PairStep::kKeep:
            return Stop(RetypeStatus::RenameFailed, result_.dataPath);
        case PairStep::kFirst:
            return Stop(RetypeStatus::NewDataWriteFailed, result_.dataPath);
        case PairStep::kSecond:
            return Stop(RetypeStatus::ParameterWriteFailed, result_.parameterPath);
    }
    return false;
}

}  // namespace

RetypeResult RetypeDatabase(const Retyping& request) {
    return Retype(request).Run();
}

Report NonNumberQuestion(const NonNumberCount& count, char languageFlag) {
    std::string field = FieldName(count.field);
    if (!count.label.empty()) field = "\"" + count.label + "\" (" + field + ")";
    std::string text = FillIn(Text(TextId::RetypeNonNumbers, languageFlag), field);
    return {MessageKind::Confirmation, FillIn(std::move(text), std::to_string(count.count))};
}

Report DescribeRetype(const RetypeResult& result, char languageFlag) {
    Report report{MessageKind::Plain, {}};
    switch (result.status) {
        case RetypeStatus::Done:
            return {MessageKind::Information,
                    FillInPath(Text(TextId::RetypeDone, languageFlag), result.path)};
        case RetypeStatus::NeedsConfirmation:
            if (!result.nonNumbers.empty()) return NonNumberQuestion(result.nonNumbers.front(), languageFlag);
            return {};
        case RetypeStatus::Protected:
            return {MessageKind::Error, Text(TextId::DatabaseProtected, languageFlag)};
        case RetypeStatus::Ciphered:
            return {MessageKind::Error, Text(TextId::RetypeCiphered, languageFlag)};
        case RetypeStatus::ParameterOpenFailed:
            report.text = CannotOpenMessage(result.path, "33yy");
            break;
        case RetypeStatus::ParameterReadFailed:
            report.text = ReadErrorMessage(result.path, "30quint");
            break;
        case RetypeStatus::ParameterWriteFailed:
            report.text = WriteErrorMessage(result.path, "30quint");
            break;
        case RetypeStatus::DataOpenFailed:
            report.text = CannotOpenMessage(result.path, "31tt");
            break;
        case RetypeStatus::DataUnreadable:
            return {MessageKind::Error,
                    FillInPath(Text(TextId::DatabaseIncorrectlyFormatted, languageFlag), result.path)};
        case RetypeStatus::RowDataMissing:
            report.text = "Error !!!";
            break;
        case RetypeStatus::RenameFailed:
            report.text = "Cannot rename xml file in bak2 file";
            break;
        case RetypeStatus::TemplateCopyFailed:
            report.text = "Erreur : Impossible de copier le fichier REF";
            break;
        case RetypeStatus::NewDataOpenFailed:
            report.text = CannotOpenMessage(result.path, "31zz");
            break;
        case RetypeStatus::NewDataWriteFailed:
            report.text = WriteErrorMessage(result.path, "30zz");
            break;
        case RetypeStatus::BackupOpenFailed:
            report.text = CannotOpenMessage(result.path, "31uu");
            break;
        case RetypeStatus::BackupReadFailed:
            report.text = ReadErrorMessage(result.path, "30uu");
            break;
    }
    if (result.restoreFailed)
        report.text += "\n\nThe previous data file is kept as :\n\n " + PathToAnsi(result.backupPath);
    return report;
}

std::string RetypeReadMessage(FileStatus status, const std::string& dataPath) {
    const std::string parPath = storage::CompanionPath(dataPath, "par");
    switch (status) {
        case FileStatus::Ok:
            return {};
        case FileStatus::OpenFailed:
            return CannotOpenMessage(parPath, "31xx");
        case FileStatus::SeekFailed:
            return SeekFailureMessage(parPath, "30 quar");
        default:
            return ReadErrorMessage(parPath, "30quar");
    }
}

}  // namespace morvane::definition
