#include "definition/retype.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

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

constexpr std::size_t kTypeWordSize = 6;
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

FileStatus CopyRows(BinaryFile& from, std::int64_t offset, std::int64_t end, BinaryFile& to) {
    if (FileStatus s = from.Seek(offset); s != FileStatus::Ok) return FileStatus::ReadFailed;
    if (FileStatus s = to.Seek(storage::kTemplateRowDataOffset); s != FileStatus::Ok)
        return FileStatus::WriteFailed;
    std::string buffer;
    for (std::int64_t left = end - offset; left > 0;) {
        buffer.resize(static_cast<std::size_t>(std::min<std::int64_t>(left, kCopyChunk)));
        std::size_t got = 0;
        // A short read means the backup changed under us: the copy would be incomplete.
        if (from.Read(buffer.data(), buffer.size(), &got) != FileStatus::Ok || got != buffer.size())
            return FileStatus::ReadFailed;
        if (to.Write(buffer) != FileStatus::Ok) return FileStatus::WriteFailed;
        left -= static_cast<std::int64_t>(got);
    }
    return FileStatus::Ok;
}

bool IsDataTemplateCopy(BinaryFile& file) {
    std::string start(storage::kXmlStart.size(), '\0');
    std::string tag(storage::kRowDataTag.size(), '\0');
    std::size_t gotStart = 0, gotTag = 0;
    return file.ReadAt(0, start.data(), start.size(), &gotStart) == FileStatus::Ok &&
           file.ReadAt(storage::kTemplateRowDataOffset, tag.data(), tag.size(), &gotTag) == FileStatus::Ok &&
           gotStart == start.size() && gotTag == tag.size() && start == storage::kXmlStart &&
           tag == storage::kRowDataTag;
}

}  // namespace

RetypeResult RetypeDatabase(const Retyping& request) {
    RetypeResult result;
    result.dataPath = request.dataPath;
    result.parameterPath = storage::CompanionPath(request.dataPath, "par");
    result.backupPath = request.dataPath + ".bak2";
    const fs::path dataPath = FsPath(result.dataPath);
    const fs::path backupPath = FsPath(result.backupPath);
    auto stop = [&](RetypeStatus status, const std::string& path) {
        result.status = status;
        result.path = path;
        return result;
    };

    BinaryFile par;
    if (par.Open(FsPath(result.parameterPath), BinaryFile::Mode::ReadWrite) != FileStatus::Ok)
        return stop(RetypeStatus::ParameterOpenFailed, result.parameterPath);
    char readOnly = ' ';
    if (storage::ReadMark(par, storage::Mark::ReadOnly, readOnly) != FileStatus::Ok)
        return stop(RetypeStatus::ParameterReadFailed, result.parameterPath);
    if (readOnly == 'P') return stop(RetypeStatus::Protected, result.parameterPath);
    // While a ".cip" exists the ".xml" is at most a working copy of it.
    if (Present(FsPath(storage::CompanionPath(request.dataPath, "cip"))))
        return stop(RetypeStatus::Ciphered, result.dataPath);
    // The old words, to be written back if the parameter file fails half way.
    std::array<std::string, 22> oldWords;
    std::array<std::string, 22> labels;
    for (int k = 1; k <= 21; ++k) {
        oldWords[k].assign(kTypeWordSize, '\0');
        std::size_t got = 0;
        if (par.ReadAt(storage::TypeOffset(k), oldWords[k].data(), kTypeWordSize, &got) != FileStatus::Ok ||
            storage::ReadLabel(par, k, labels[k]) != FileStatus::Ok)
            return stop(RetypeStatus::ParameterReadFailed, result.parameterPath);
        oldWords[k].resize(got);
    }

    std::int64_t rowDataOffset = 0;
    std::int64_t oldSize = 0;
    {
        BinaryFile data;
        if (data.Open(dataPath, BinaryFile::Mode::Read) != FileStatus::Ok)
            return stop(RetypeStatus::DataOpenFailed, result.dataPath);
        oldSize = data.Size();
        std::optional<std::int64_t> found;
        if (oldSize < 0 || storage::FindRowDataTag(data, found) != FileStatus::Ok)
            return stop(RetypeStatus::DataOpenFailed, result.dataPath);
        if (!found) return stop(RetypeStatus::RowDataMissing, result.dataPath);
        rowDataOffset = *found;
    }
    // Only fields that change from text are read: a field that stays a number
    // must not need a readable file, or a bad value could never be retyped away.
    std::array<bool, 22> becomesNumber{};
    for (int k = 1; k <= 20; ++k)
        becomesNumber[k] =
            request.types[k] == FieldType::Number && (oldWords[k].empty() || oldWords[k][0] != 'i');
    if (std::find(becomesNumber.begin(), becomesNumber.end(), true) != becomesNumber.end()) {
        if (!CountNonNumbers(dataPath, becomesNumber, labels, result.nonNumbers))
            return stop(RetypeStatus::DataUnreadable, result.dataPath);
        if (!result.nonNumbers.empty() && !request.nonNumbersAccepted)
            return stop(RetypeStatus::NeedsConfirmation, result.dataPath);
    }

    // The old file goes aside under a name of its own and becomes the ".bak2"
    // only once the new one is whole: a failure keeps the previous ".bak2".
    std::error_code ec;
    fs::path aside;
    for (int n = 0; n < 100 && aside.empty(); ++n) {
        fs::path candidate = dataPath;
        candidate += ".retype" + std::to_string(n);
        if (!fs::exists(fs::symlink_status(candidate, ec))) aside = candidate;
    }
    if (aside.empty()) return stop(RetypeStatus::RenameFailed, result.dataPath);
    fs::rename(dataPath, aside, ec);
    if (ec) return stop(RetypeStatus::RenameFailed, result.dataPath);

    // From here on every failure puts the old data file back.
    BinaryFile fresh;
    BinaryFile backup;
    auto putBack = [&](RetypeStatus status, const std::string& path) {
        // The new file is thrown away and the backup was only read.
        static_cast<void>(fresh.Close());
        backup.CloseAfterReading();
        std::error_code e;
        fs::remove(dataPath, e);
        fs::rename(aside, dataPath, e);
        result.restoreFailed = static_cast<bool>(e);
        if (result.restoreFailed) result.backupPath = PathString(aside);
        return stop(status, path);
    };

    const fs::path templatePath = FsPath(request.installFolder) / kDataTemplateName;
    if (!storage::CopyDataTemplate(templatePath, dataPath, false))
        return putBack(RetypeStatus::TemplateCopyFailed, result.dataPath);
    if (fresh.Open(dataPath, BinaryFile::Mode::ReadWrite) != FileStatus::Ok)
        return putBack(RetypeStatus::NewDataOpenFailed, result.dataPath);
    // The old rows go where the template's rows tag is; anything else there
    // would make a file no one can read.
    if (!IsDataTemplateCopy(fresh)) return putBack(RetypeStatus::TemplateCopyFailed, result.dataPath);
    for (int k = 1; k <= 20; ++k) {
        if (request.types[k] != FieldType::Number) continue;
        if (storage::WriteNumericDeclaration(fresh, k + 1) != FileStatus::Ok)
            return putBack(RetypeStatus::NewDataWriteFailed, result.dataPath);
    }
    if (backup.Open(aside, BinaryFile::Mode::Read) != FileStatus::Ok)
        return putBack(RetypeStatus::BackupOpenFailed, PathString(aside));
    if (FileStatus s = CopyRows(backup, rowDataOffset, oldSize, fresh); s != FileStatus::Ok) {
        return s == FileStatus::ReadFailed ? putBack(RetypeStatus::BackupReadFailed, PathString(aside))
                                           : putBack(RetypeStatus::NewDataWriteFailed, result.dataPath);
    }
    backup.CloseAfterReading();
    if (fresh.Close() != FileStatus::Ok) return putBack(RetypeStatus::NewDataWriteFailed, result.dataPath);
    // The template's own closing tags lie under the copied rows; a shorter rows
    // section would leave some of them behind.
    fs::resize_file(
        dataPath, static_cast<std::uintmax_t>(storage::kTemplateRowDataOffset + oldSize - rowDataOffset), ec);
    if (ec) return putBack(RetypeStatus::NewDataWriteFailed, result.dataPath);

    // The parameter file last: its words then always match the data file.
    FileStatus s = FileStatus::Ok;
    for (int k = 1; k <= 21 && s == FileStatus::Ok; ++k)
        s = storage::WriteType(par, k, k <= 20 ? request.types[k] : FieldType::Text);
    if (s == FileStatus::Ok) s = par.Close();
    if (s != FileStatus::Ok) {
        if (par.IsOpen() ||
            par.Open(FsPath(result.parameterPath), BinaryFile::Mode::ReadWrite) == FileStatus::Ok) {
            // Best effort: the failure reported below already names this file.
            for (int k = 1; k <= 21; ++k) static_cast<void>(par.WriteAt(storage::TypeOffset(k), oldWords[k]));
            static_cast<void>(par.Close());
        }
        return putBack(s == FileStatus::SeekFailed ? RetypeStatus::ParameterSeekFailed
                                                   : RetypeStatus::ParameterWriteFailed,
                       result.parameterPath);
    }
    // The old file replaces the previous ".bak2" in one step; should that fail
    // it stays whole under its own name.
    fs::rename(aside, backupPath, ec);
    if (ec) result.backupPath = PathString(aside);
    result.status = RetypeStatus::Done;
    result.path = result.dataPath;
    return result;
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
        case RetypeStatus::ParameterSeekFailed:
            report.text = SeekFailureMessage(result.path, "30 quint");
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
