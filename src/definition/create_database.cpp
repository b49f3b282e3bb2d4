#include "definition/create_database.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "base/atomic_file.h"
#include "base/file_path.h"
#include "base/texts.h"
#include "storage/binary_file.h"
#include "storage/data_file.h"

namespace morvane::definition {
namespace {

namespace fs = std::filesystem;
using storage::FieldType;
using storage::WriteAt;

// A dangling link or an entry that cannot be examined counts as present: a
// write over it could go somewhere the user did not choose.
bool Present(const fs::path& path) {
    std::error_code ec;
    fs::file_status s = fs::symlink_status(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return true;
    return fs::exists(s);
}

void WriteParameterItems(std::string& par, const NewDatabase& request) {
    const auto width = [&](int entry) { return storage::WidthFromEntry(request.widthEntries[entry]); };
    for (int k = 0; k < 22; ++k) {
        WriteAt(par, storage::LabelOffset(k), storage::PaddedLabelBytes(request.labels[k]));
        const std::int32_t w = k <= 10 ? width(k) : storage::kDefaultWidth;
        WriteAt(par, storage::WidthOffset(k), storage::WidthBytes(w));
    }
    // The photo label is written whole, without the padded writer's zero.
    WriteAt(par, storage::LabelOffset(22), "PHOTO          ");
    WriteAt(par, storage::WidthOffset(22), storage::WidthBytes(width(kPhotoWidthEntry)));
    // Text fields keep the template's type word.
    for (int k = 1; k <= 20; ++k)
        if (request.types[k] == FieldType::Number)
            WriteAt(par, storage::TypeOffset(k), storage::TypeWord(FieldType::Number));
}

void WriteDeclarations(std::string& data, const NewDatabase& request) {
    for (int k = 1; k <= 20; ++k)
        if (request.types[k] == FieldType::Number)
            WriteAt(data, storage::DeclarationSlotOffset(k + 1), storage::NumericDeclaration(k + 1));
}

CreateResult Stop(CreateResult result, CreateStatus status, const std::string& path) {
    result.status = status;
    result.path = path;
    return result;
}

// What a file of the new database that could not be written reports; the
// other one is not there either.
CreateStatus StatusOf(const WriteStatus& s, bool opening) {
    if (s.Step() == WriteStep::kExists) return CreateStatus::AlreadyExists;
    return opening ? CreateStatus::CannotCreate : CreateStatus::WriteFailed;
}

// Both files are new: neither is put in place unless the other can follow.
CreateResult WriteNewFiles(const std::string& par, const std::string& data, CreateResult result) {
    const auto options = AtomicFileOptions::CreatingNew();
    AtomicFile parFile, dataFile;
    if (WriteStatus s = parFile.Open(FsPath(result.parameterPath), options); !s.Ok())
        return Stop(result, StatusOf(s, true), result.parameterPath);
    if (WriteStatus s = parFile.Write(par); !s.Ok())
        return Stop(result, StatusOf(s, false), result.parameterPath);
    if (WriteStatus s = dataFile.Open(FsPath(result.dataPath), options); !s.Ok())
        return Stop(result, StatusOf(s, true), result.dataPath);
    if (WriteStatus s = dataFile.Write(data); !s.Ok())
        return Stop(result, StatusOf(s, false), result.dataPath);
    if (const PairStatus s = CommitPair(parFile, dataFile); !s.Ok()) {
        const std::string& path = s.failed == PairStep::kSecond ? result.dataPath : result.parameterPath;
        return Stop(result, StatusOf(s.status, false), path);
    }
    return Stop(result, CreateStatus::Created, result.dataPath);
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
    if (!CreateEntriesComplete(request.basePath, request.labels[0], request.labels[1]))
        return Stop(result, CreateStatus::NamesMissing, {});
    const std::string cipherPath = request.basePath + ".cip";
    // A ciphered database has no ".xml" between sessions, and a parameter file
    // alone is still someone's database definition: neither is overwritten.
    for (const std::string* existing :
         std::initializer_list<const std::string*>{&result.dataPath, &cipherPath, &result.parameterPath}) {
        if (Present(FsPath(*existing))) return Stop(result, CreateStatus::AlreadyExists, *existing);
    }
    // Both templates are read first so that a missing one leaves no half database.
    const fs::path folder = FsPath(request.installFolder);
    std::string par, data;
    if (!storage::ReadSmallFile(folder / kParameterTemplateName, par))
        return Stop(result, CreateStatus::CannotCreate, result.parameterPath);
    if (!storage::ReadSmallFile(folder / kDataTemplateName, data))
        return Stop(result, CreateStatus::CannotCreate, result.dataPath);
    WriteParameterItems(par, request);
    WriteDeclarations(data, request);
    return WriteNewFiles(par, data, std::move(result));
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
