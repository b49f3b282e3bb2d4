/*
 * Supplies the exports with the labels, the choice of fields and the records of a saved database.
 * ExportRequestFor decides whether the plain data file or the .cip is read, and SavedRecords::Open
 * follows that choice. A plain file is read through rows_, a ciphered one from records_, and the
 * other methods tell the two apart by whether records_ is set. Values() belongs to the last Next
 * that gave Row, and Declared() must be asked before Close.
 */
#include "exchange/saved_database.h"

#include <system_error>

#include "base/file_path.h"
#include "base/texts.h"
#include "exchange/new_database.h"
#include "platform/dataset/dataset_error.h"
#include "storage/binary_file.h"
#include "storage/cipher.h"
#include "storage/database_loader.h"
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
    // Starts as true and falls to false at the first label that fails; the loop still tries the
    // others.
    labels.read = true;
    for (int k = 0; k < 23; ++k) {
        const storage::FileStatus s = storage::ReadLabel(file, k, labels.texts[static_cast<std::size_t>(k)]);
        if (s != storage::FileStatus::Ok) labels.read = false;
        // Only the first label's failure is shown. If F08 alone fails (k = 7), there is no
        // message, but read is false and ExportedFields turns to the declared fields unless the
        // request says which are in use.
        if (k > 0 || s == storage::FileStatus::Ok) continue;
        if (s == storage::FileStatus::SeekFailed)
            ui.ShowMessage("Seek failure on " + PathToAnsi(parameterFilePath) + "\n\nError 30 bis");
        else
            ui.ShowMessage("Read error on file :\n\n " + PathToAnsi(parameterPath) + "\n\nError 30c");
    }
    (void)file.Close();
    return labels;
}

// saved must still be open, since its declared fields are all false after Close. With readable
// labels and no inUse, an empty label for F05 (k = 4) leaves that field out even if the data file
// declares it.
std::array<bool, 23> ExportedFields(const ExportRequest& request, const ExportLabels& labels,
                                    const SavedRecords& saved) {
    const std::array<bool, 23> declared = saved.Declared();
    std::array<bool, 23> written{};
    for (std::size_t k = 0; k < 23; ++k) {
        if (k < 2 || k == 22)
            written[k] = true;
        else if (request.inUse)
            written[k] = (*request.inUse)[k];
        else
            written[k] = labels.read ? !labels.texts[k].empty() : declared[k];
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
    // The plain file wins when both exist. When neither does, readCiphered stays false and the
    // plain reading reports the failure. The ec overloads give false on an error instead of
    // throwing.
    request.readCiphered =
        !std::filesystem::is_regular_file(FsPath(state.DataFilePath), ec) &&
        std::filesystem::is_regular_file(FsPath(storage::CompanionPath(state.DataFilePath, "cip")), ec);
    // Any one of the three is enough, so a database opened from a ciphered file stays owner-only
    // even when its plain data file is read.
    request.ownerOnly = state.CipheredOpen || state.CipheredSaveDone || request.readCiphered;
    if (request.readCiphered) request.key = key();
    return request;
}

bool SavedRecords::Open(const std::string& dataFilePath, bool readCiphered, const std::string& key,
                        char languageFlag, std::string& message) {
    // Prepared before anything is opened, because both ways of reading use it and a caller may
    // need it later, when Next fails.
    unreadable_ =
        FillIn(Text(TextId::DatabaseIncorrectlyFormatted, languageFlag), {PathToAnsi(dataFilePath)});
    source_ = FsPath(dataFilePath);
    if (!readCiphered) {
        if (OpenRows()) {
            fileSize_ = rows_->Size();
            return true;
        }
        message = unreadable_;
        return false;
    }
    const std::string ciphered = storage::CompanionPath(dataFilePath, "cip");
    records_ = std::make_unique<dataset::Dataset>();
    if (const storage::LoadResult r = storage::LoadRecords(FsPath(ciphered), key, *records_); !r.Ok()) {
        // The other methods take a set records_ to mean a loaded database, so a failed load must
        // not leave it behind.
        records_.reset();
        // Formatting faults name the data file, as the plain reading does.
        message = r.status == storage::LoadStatus::kIncorrectlyFormatted
                      ? unreadable_
                      : storage::LoadMessage(r, ciphered, languageFlag);
        return false;
    }
    std::error_code ec;
    fileSize_ = std::filesystem::file_size(FsPath(ciphered), ec);
    // The field positions are looked up once here instead of for each record. A negative index
    // marks a field the file lacks, which Next gives as empty and Declared as false.
    for (int k = 0; k < 23; ++k)
        fields_[static_cast<std::size_t>(k)] = records_->FieldIndex(storage::FieldName(k));
    row_ = 0;
    return true;
}

bool SavedRecords::OpenRows() {
    // The old reader is dropped first, so a failed reopening leaves rows_ empty and Next gives
    // Failed.
    rows_.reset();
    try {
        rows_ = dataset::DatapacketRows::OfFile(source_, dataset::DatapacketRows::References::Characters);
        return true;
    } catch (const dataset::DatasetError&) {
        return false;
    }
}

SavedRecords::Step SavedRecords::Next() {
    if (!records_) {
        if (!rows_) return Step::Failed;
        try {
            if (!rows_->Next()) return Step::End;
        } catch (const dataset::DatasetError&) {
            // A reader that has thrown is not used again: further calls give Failed until Rewind
            // opens the file anew.
            rows_.reset();
            return Step::Failed;
        }
        values_ = rows_->Values();
        return Step::Row;
    }
    // row_ is the index of the next record, and also the number already given out.
    if (row_ >= records_->RecordCount()) return Step::End;
    // The engine keeps its storage order while no order is set: the file's.
    const dataset::StoredRecord record = records_->Record(row_++);
    for (std::size_t k = 0; k < 23; ++k)
        values_[k] = fields_[k] < 0 ? std::string_view() : record.Text(fields_[k]);
    return Step::Row;
}

const std::array<std::string_view, 23>& SavedRecords::Values() const {
    return values_;
}

std::array<bool, 23> SavedRecords::Declared() const {
    std::array<bool, 23> declared{};
    if (!records_) {
        if (rows_)
            for (const dataset::FieldDef& f : rows_->Fields())
                for (int k = 0; k < 23; ++k)
                    if (f.name == storage::FieldName(k)) declared[static_cast<std::size_t>(k)] = true;
        return declared;
    }
    for (std::size_t k = 0; k < 23; ++k) declared[k] = fields_[k] >= 0;
    return declared;
}

// The unit depends on the way of reading: records for a ciphered database, the reader's own size
// for a plain file. With 200 records loaded and 50 given out, Position() over Size() is 50/200, a
// quarter.
std::uint64_t SavedRecords::Size() const {
    return records_ ? static_cast<std::uint64_t>(records_->RecordCount()) : fileSize_;
}

std::uint64_t SavedRecords::Position() const {
    if (records_) return static_cast<std::uint64_t>(row_);
    // With no reader left, after Close or a failure, the position equals Size(), so progress shows
    // as complete.
    return rows_ ? rows_->Position() : fileSize_;
}

void SavedRecords::Close() {
    rows_.reset();
    records_.reset();
    // The values are views, not copies, so they are cleared along with the storage they were taken
    // from.
    values_ = {};
}

// Loaded records need only the index set back, without the key. A plain file is opened again,
// which can fail if it has changed or gone since.
bool SavedRecords::Rewind() {
    if (records_) {
        row_ = 0;
        return true;
    }
    return OpenRows();
}

}  // namespace morvane::exchange
