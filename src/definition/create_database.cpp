#include "definition/create_database.h"

#include <filesystem>
#include <system_error>

#include "base/file_path.h"
#include "base/texts.h"
#include "storage/binary_file.h"
#include "storage/data_file.h"

namespace morvane::definition {
namespace {

namespace fs = std::filesystem;
using storage::BinaryFile;
using storage::FieldType;
using storage::FileStatus;

// A dangling link or an entry that cannot be examined counts as present: a copy
// over it could write somewhere the user did not choose.
bool Present(const fs::path& path) {
    std::error_code ec;
    fs::file_status s = fs::symlink_status(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return true;
    return fs::exists(s);
}

bool IsRegularFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

CreateStatus FromFileStatus(FileStatus s) {
    switch (s) {
        case FileStatus::Ok:
            return CreateStatus::Created;
        case FileStatus::OpenFailed:
            return CreateStatus::OpenFailed;
        case FileStatus::SeekFailed:
            return CreateStatus::SeekFailed;
        default:
            return CreateStatus::WriteFailed;
    }
}

FileStatus WriteParameterItems(BinaryFile& file, const NewDatabase& request) {
    const auto width = [&](int entry) { return storage::WidthFromEntry(request.widthEntries[entry]); };
    if (FileStatus s = storage::WritePaddedLabel(file, 0, request.labels[0]); s != FileStatus::Ok) return s;
    if (FileStatus s = storage::WriteWidth(file, 0, width(0)); s != FileStatus::Ok) return s;
    for (int k = 1; k < 22; ++k) {
        if (FileStatus s = storage::WritePaddedLabel(file, k, request.labels[k]); s != FileStatus::Ok)
            return s;
        const std::int32_t w = k <= 10 ? width(k) : storage::kDefaultWidth;
        if (FileStatus s = storage::WriteWidth(file, k, w); s != FileStatus::Ok) return s;
    }
    // The photo label is written whole, without the padded writer's zero.
    if (FileStatus s = file.WriteAt(storage::LabelOffset(22), "PHOTO          "); s != FileStatus::Ok)
        return s;
    if (FileStatus s = storage::WriteWidth(file, 22, width(kPhotoWidthEntry)); s != FileStatus::Ok) return s;
    // Text fields keep the template's type word.
    for (int k = 1; k <= 20; ++k) {
        if (request.types[k] != FieldType::Number) continue;
        if (FileStatus s = storage::WriteType(file, k, FieldType::Number); s != FileStatus::Ok) return s;
    }
    return file.Close();
}

FileStatus WriteDeclarations(BinaryFile& file, const NewDatabase& request) {
    for (int k = 1; k <= 20; ++k) {
        if (request.types[k] != FieldType::Number) continue;
        if (FileStatus s = storage::WriteNumericDeclaration(file, k + 1); s != FileStatus::Ok) return s;
    }
    return file.Close();
}

}  // namespace

bool CreateEntriesComplete(const std::string& name, const std::string& labelF01,
                           const std::string& labelF02) {
    return !name.empty() && !labelF01.empty() && !labelF02.empty();
}

CreateResult CreateDatabase(const NewDatabase& request) {
    CreateResult result;
    result.parameterPath = request.basePath + ".par";
    result.dataPath = request.basePath + ".xml";
    if (!CreateEntriesComplete(request.basePath, request.labels[0], request.labels[1])) {
        result.status = CreateStatus::NamesMissing;
        return result;
    }
    const fs::path parPath = FsPath(result.parameterPath);
    const fs::path dataPath = FsPath(result.dataPath);
    const std::string cipherPath = request.basePath + ".cip";
    // A ciphered database has no ".xml" between sessions, and a parameter file
    // alone is still someone's database definition: neither is overwritten.
    for (const std::string* existing :
         std::initializer_list<const std::string*>{&result.dataPath, &cipherPath, &result.parameterPath}) {
        if (Present(FsPath(*existing))) {
            result.status = CreateStatus::AlreadyExists;
            result.path = *existing;
            return result;
        }
    }
    const fs::path folder = FsPath(request.installFolder);
    const fs::path parTemplate = folder / kParameterTemplateName;
    const fs::path dataTemplate = folder / kDataTemplateName;
    // Both templates are checked first so that a missing one leaves no half database.
    if (!IsRegularFile(parTemplate) || !IsRegularFile(dataTemplate)) {
        result.status = CreateStatus::CannotCreate;
        result.path = IsRegularFile(parTemplate) ? result.dataPath : result.parameterPath;
        return result;
    }

    bool parameterMade = false;
    bool dataMade = false;
    auto fail = [&](CreateStatus status, const std::string& path) {
        std::error_code ec;
        if (dataMade) fs::remove(dataPath, ec);
        if (parameterMade) fs::remove(parPath, ec);
        result.status = status;
        result.path = path;
        return result;
    };

    if (!storage::CopyDataTemplate(parTemplate, parPath, false)) {
        return fail(Present(parPath) ? CreateStatus::AlreadyExists : CreateStatus::CannotCreate,
                    result.parameterPath);
    }
    parameterMade = true;
    {
        BinaryFile file;
        FileStatus s = file.Open(parPath, BinaryFile::Mode::ReadWrite);
        if (s == FileStatus::Ok) s = WriteParameterItems(file, request);
        if (s != FileStatus::Ok) return fail(FromFileStatus(s), result.parameterPath);
    }

    if (!storage::CopyDataTemplate(dataTemplate, dataPath, false)) {
        return fail(Present(dataPath) ? CreateStatus::AlreadyExists : CreateStatus::CannotCreate,
                    result.dataPath);
    }
    dataMade = true;
    {
        BinaryFile file;
        FileStatus s = file.Open(dataPath, BinaryFile::Mode::ReadWrite);
        if (s == FileStatus::Ok) s = WriteDeclarations(file, request);
        if (s != FileStatus::Ok) return fail(FromFileStatus(s), result.dataPath);
    }
    result.status = CreateStatus::Created;
    result.path = result.dataPath;
    return result;
}

Report DescribeCreate(const CreateResult& result, char languageFlag) {
    switch (result.status) {
        case CreateStatus::Created:
            return {MessageKind::Information,
                    FillInPath(Text(TextId::CreateDone, languageFlag), result.path)};
        case CreateStatus::NamesMissing:
            return {MessageKind::Error, Text(TextId::CreateNamesMissing, languageFlag)};
        case CreateStatus::AlreadyExists:
            return {MessageKind::Error,
                    FillInPath(Text(TextId::CreateDatabaseExists, languageFlag), result.path)};
        case CreateStatus::CannotCreate:
            return {MessageKind::Error,
                    FillInPath(Text(TextId::CreateCannotCreate, languageFlag), result.path)};
        case CreateStatus::OpenFailed:
            return {MessageKind::Error, CannotOpenMessage(result.path, "31")};
        case CreateStatus::SeekFailed:
            return {MessageKind::Error, SeekFailureMessage(result.path, "30 bis")};
        case CreateStatus::WriteFailed:
            return {MessageKind::Error, WriteErrorMessage(result.path, "30")};
    }
    return {};
}

}  // namespace morvane::definition
