#include "exchange/saved_database.h"

#include <system_error>

#include "base/file_path.h"
#include "base/texts.h"
#include "exchange/new_database.h"
#include "storage/binary_file.h"
#include "storage/cipher.h"
#include "storage/database_session.h"
#include "storage/parameter_file.h"
#include "storage/parameter_summary.h"

namespace morvane::exchange {

ExportLabels ReadExportLabels(const std::string& parameterFilePath, const std::string& parameterPath,
                              Interaction& ui) {
    ExportLabels labels;
    storage::BinaryFile file;
    if (file.Open(FsPath(parameterPath), storage::BinaryFile::Mode::Read) != storage::FileStatus::Ok)
        return labels;
    labels.read = true;
    for (int k = 0; k < 23; ++k) {
        const storage::FileStatus s = storage::ReadLabel(file, k, labels.texts[static_cast<std::size_t>(k)]);
        if (s != storage::FileStatus::Ok) labels.read = false;
        if (k > 0 || s == storage::FileStatus::Ok) continue;
        if (s == storage::FileStatus::SeekFailed)
            ui.ShowMessage("Seek failure on " + PathToAnsi(parameterFilePath) + "\n\nError 30 bis");
        else
            ui.ShowMessage("Read error on file :\n\n " + PathToAnsi(parameterPath) + "\n\nError 30c");
    }
    (void)file.Close();
    return labels;
}

std::array<bool, 23> ExportedFields(const ExportRequest& request, const ExportLabels& labels,
                                    const xmldoc::RowReader& rows) {
    std::array<bool, 23> written{};
    for (std::size_t k = 0; k < 23; ++k) {
        if (k < 2 || k == 22)
            written[k] = true;
        else if (request.inUse)
            written[k] = (*request.inUse)[k];
        else
            written[k] = labels.read ? !labels.texts[k].empty() : rows.Declared()[k];
    }
    return written;
}

ExportRequest ExportRequestFor(const SessionState& state, const std::function<std::string()>& key) {
    ExportRequest request;
    request.dataFilePath = state.DataFilePath;
    request.parameterFilePath = state.ParameterFilePath;
    request.languageFlag = state.LanguageFlag;
    // After a ciphered save only the .cip holds the database as last saved.
    std::error_code ec;
    request.readCiphered =
        !std::filesystem::is_regular_file(FsPath(state.DataFilePath), ec) &&
        std::filesystem::is_regular_file(FsPath(storage::CompanionPath(state.DataFilePath, "cip")), ec);
    request.ownerOnly = state.CipheredOpen || state.CipheredSaveDone || request.readCiphered;
    if (request.readCiphered) request.key = key();
    return request;
}

bool SavedRecords::Open(const std::string& dataFilePath, bool readCiphered, const std::string& key,
                        char languageFlag, std::string& message) {
    unreadable_ =
        FillIn(Text(TextId::DatabaseIncorrectlyFormatted, languageFlag), {PathToAnsi(dataFilePath)});
    source_ = FsPath(dataFilePath);
    if (readCiphered) {
        if (!storage::KeyIsValid(key)) {
            message = Text(TextId::OpenKeyInvalid, languageFlag);
            return false;
        }
        folder_ = PrivateFolder::Create();
        if (!folder_) {
            message = storage::WorkingFileMessage(storage::WorkingFileStatus::kUnwritable, languageFlag);
            return false;
        }
        source_ = folder_->File("data.xml");
        const std::string ciphered = storage::CompanionPath(dataFilePath, "cip");
        if (const auto s = storage::DecipherWorkingFile(FsPath(ciphered), source_, key);
            s != storage::WorkingFileStatus::kOk) {
            message = storage::WorkingFileMessage(s, languageFlag);
            return false;
        }
    }
    if (!rows_.Open(source_)) {
        message = unreadable_;
        return false;
    }
    return true;
}

void SavedRecords::Close() {
    rows_ = xmldoc::RowReader();
    folder_.reset();
}

bool SavedRecords::Rewind() {
    rows_ = xmldoc::RowReader();
    return rows_.Open(source_);
}

}  // namespace morvane::exchange
