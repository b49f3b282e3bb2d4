/*
 * Carries labels, types and marks from a database's parameter file into memory, and writes labels
 * and marks back. ReadDefinition carries on past a failed item to show as much as it can, whereas
 * RestructureDatabase stops at the first failed step. Both derive the ".par" path from the path
 * they are given, and two further functions turn their status into a message.
 */
#include "definition/restructure.h"

#include "base/file_path.h"
#include "base/texts.h"
#include "storage/parameter_summary.h"

namespace morvane::definition {
namespace {

using storage::BinaryFile;
using storage::FileStatus;
using storage::Mark;

}  // namespace

FileStatus ReadDefinition(const std::string& dataPath, Definition& definition) {
    // Reset before the file is opened, so a failure leaves defaults and not the values of the
    // database read before.
    definition = Definition{};
    BinaryFile file;
    const std::string parPath = storage::CompanionPath(dataPath, "par");
    if (FileStatus s = file.Open(FsPath(parPath), BinaryFile::Mode::Read); s != FileStatus::Ok) return s;
    // The first failure is reported; the other items read what they can.
    FileStatus first = FileStatus::Ok;
    // The argument is evaluated before the call, so the read takes place even after a failure. If
    // label 3 gives SeekFailed and type 5 then gives ReadFailed, SeekFailed is returned.
    auto keep = [&first](FileStatus s) {
        if (first == FileStatus::Ok) first = s;
    };
    for (int k = 0; k < 22; ++k) keep(storage::ReadLabel(file, k, definition.labels[k]));
    for (int k = 0; k < 22; ++k) keep(storage::ReadType(file, k, definition.types[k]));
    char readOnly = ' ', cipher = ' ';
    keep(storage::ReadMark(file, Mark::ReadOnly, readOnly));
    keep(storage::ReadMark(file, Mark::Cipher, cipher));
    // Just 'P' and 'C' switch the flags on; any other byte counts as off.
    definition.readOnly = readOnly == 'P';
    definition.ciphered = cipher == 'C';
    file.CloseAfterReading();
    return first;
}

std::string RestructureReadMessage(FileStatus status, const std::string& dataPath) {
    const std::string parPath = storage::CompanionPath(dataPath, "par");
    switch (status) {
        case FileStatus::Ok:
            return {};
        case FileStatus::OpenFailed:
            return CannotOpenMessage(parPath, "31");
        case FileStatus::SeekFailed:
            return SeekFailureMessage(parPath, "30 ter");
        default:
            return ReadErrorMessage(parPath, "30ter");
    }
}

RestructureResult RestructureDatabase(const std::string& dataPath, const Restructuring& change) {
    RestructureResult result;
    result.parameterPath = storage::CompanionPath(dataPath, "par");
    // Derived from the parameter path, so the success message names the ".xml" file even when
    // dataPath has another extension.
    result.dataPath = storage::CompanionPath(result.parameterPath, "xml");
    // Tested before the file is opened, so a refusal leaves it untouched.
    if (change.labels[0].empty() || change.labels[1].empty()) {
        result.status = RestructureStatus::LabelsMissing;
        return result;
    }
    BinaryFile file;
    FileStatus s = file.Open(FsPath(result.parameterPath), BinaryFile::Mode::ReadWrite);
    // The file is patched in place and s guards each later step. If the write for k = 5 fails,
    // labels 0 to 4 have already been handed over, while the remaining labels and the marks are
    // skipped.
    for (int k = 0; k < 22 && s == FileStatus::Ok; ++k)
        s = storage::WritePaddedLabel(file, k, change.labels[k]);
    // Switching a mark off writes a blank over it; skipping the write would leave an earlier 'P'
    // in force.
    if (s == FileStatus::Ok) s = storage::WriteMark(file, Mark::ReadOnly, change.readOnly ? 'P' : ' ');
    if (s == FileStatus::Ok) s = storage::WriteMark(file, Mark::Cipher, change.ciphered ? 'C' : ' ');
    if (s == FileStatus::Ok)
        s = storage::WriteMark(file, Mark::SavePending, change.cipherBoxClicked ? 'S' : ' ');
    // Done also depends on the close succeeding, not just on the writes.
    if (s == FileStatus::Ok) s = file.Close();
    switch (s) {
        case FileStatus::Ok:
            result.status = RestructureStatus::Done;
            break;
        case FileStatus::OpenFailed:
            result.status = RestructureStatus::OpenFailed;
            break;
        case FileStatus::SeekFailed:
            result.status = RestructureStatus::SeekFailed;
            break;
        default:
            result.status = RestructureStatus::WriteFailed;
    }
    return result;
}

Report DescribeRestructure(const RestructureResult& result, char languageFlag) {
    switch (result.status) {
        case RestructureStatus::Done:
            return {MessageKind::Information,
                    FillInPath(Text(TextId::RestructureDone, languageFlag), result.dataPath)};
        // Needs no path, which lets the window pass a result with nothing but its status set.
        case RestructureStatus::LabelsMissing:
            return {MessageKind::Error, Text(TextId::RestructureLabelsMissing, languageFlag)};
        case RestructureStatus::OpenFailed:
            return {MessageKind::Plain, CannotOpenMessage(result.parameterPath, "33")};
        case RestructureStatus::SeekFailed:
            return {MessageKind::Plain, SeekFailureMessage(result.parameterPath, "30 quart")};
        case RestructureStatus::WriteFailed:
            return {MessageKind::Plain, WriteErrorMessage(result.parameterPath, "30quart")};
    }
    return {};
}

}  // namespace morvane::definition
