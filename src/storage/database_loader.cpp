/*
 * Turns a database on disk into records in the engine, and the engine's records back into a
 * ciphered file. LoadDatabase judges the parameter file first, then LoadRecords picks the plain or
 * the ciphered path by the file's name. Refusals by the cipher layer, by the engine and for want
 * of memory end up as a LoadStatus, which LoadMessage turns into the user's text. Saving streams
 * the engine's output straight into the cipher writer.
 */
#include "storage/database_loader.h"

#include <new>

#include "base/file_path.h"
#include "base/texts.h"
#include "storage/data_file.h"
#include "storage/parameter_file.h"

namespace morvane::storage {
namespace {

namespace fs = std::filesystem;

// Called only once kOk has been ruled out, so the default case stands for kOutputUnwritable.
LoadStatus Failed(CipherStatus status) {
    switch (status) {
        case CipherStatus::kInputUnreadable:
            return LoadStatus::kCipheredUnreadable;
        case CipherStatus::kWrongKeyOrDamaged:
            return LoadStatus::kWrongKey;
        default:
            // Only memory can refuse the plaintext a place.
            return LoadStatus::kNotEnoughMemory;
    }
}

// The engine's refusal becomes a status; a failed load keeps what was open.
template <typename Load>
LoadResult Guarded(Load load) {
    // Only these two exceptions become a status; others pass through to the caller.
    try {
        load();
    } catch (const std::bad_alloc&) {
        return {LoadStatus::kNotEnoughMemory, {}};
    } catch (const dataset::DatasetError& e) {
        return {LoadStatus::kIncorrectlyFormatted, e.what()};
    }
    return {};
}

LoadResult LoadCiphered(const fs::path& dataFile, std::string_view key, dataset::Dataset& data,
                        std::string* plaintext) {
    // Checked before the file is touched, so an invalid key never costs a key derivation.
    if (!KeyIsValid(key)) return {LoadStatus::kKeyInvalid, {}};
    std::string plain;
    CipherStatus status = CipherStatus::kOk;
    try {
        status = DecipherToMemory(dataFile, key, plain);
    } catch (const std::bad_alloc&) {
        return {LoadStatus::kNotEnoughMemory, {}};
    }
    if (status != CipherStatus::kOk) return {Failed(status), {}};
    LoadResult result;
    // Authenticated, so the key was right; this still catches a file that was
    // never a data file, ciphered with the right key.
    if (plain.compare(0, kXmlStart.size(), kXmlStart) != 0)
        result.status = LoadStatus::kNotDataFile;
    else
        result = Guarded([&] { data.LoadFromBytes(plain); });
    // The caller's string is written only on success; after a refused load it keeps its old
    // content and the plaintext is wiped here.
    if (plaintext && result.Ok()) {
        *plaintext = std::move(plain);
    } else {
        WipeBytes(plain);
    }
    return result;
}

}  // namespace

bool IsCipheredDataFile(const fs::path& dataFile) {
    const std::string name = PathString(dataFile);
    // The length test keeps size() - 4 from wrapping round on names under four characters. "B.cip"
    // compares from index 1, while "B.CIP" counts as plain.
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".cip") == 0;
}

bool OwnerOnlyOutput(const fs::path& dataFile) {
    char cipherMark = '\0';
    // An unreadable mark counts as none, leaving the name alone to decide. "B.xml" with mark 'C'
    // still gives true.
    if (ReadMark(FsPath(CompanionPath(PathString(dataFile), "par")), Mark::Cipher, cipherMark) !=
        FileStatus::Ok)
        cipherMark = '\0';
    return IsCipheredDataFile(dataFile) || cipherMark == 'C';
}

LoadResult LoadRecords(const fs::path& dataFile, std::string_view key, dataset::Dataset& data,
                       std::string* plaintext) {
    if (IsCipheredDataFile(dataFile)) return LoadCiphered(dataFile, key, data, plaintext);
    return Guarded([&] { data.LoadFromFile(dataFile.string()); });
}

LoadResult LoadDatabase(const fs::path& dataFile, std::string_view key, dataset::Dataset& data,
                        ParameterSummary& parameters) {
    const FileStatus status =
        ReadParameterSummary(FsPath(CompanionPath(PathString(dataFile), "par")), parameters);
    if (status == FileStatus::OpenFailed) return {LoadStatus::kParameterMissing, {}};
    // Tested before the damage status, so a 16-field file that also fails as cut short is still
    // reported as one for the converter.
    if (IsSixteenFieldIdentifier(parameters.identifier)) return {LoadStatus::kSixteenFields, {}};
    if (status == FileStatus::UnexpectedContent) return {LoadStatus::kParameterDamaged, {}};
    return LoadRecords(dataFile, key, data);
}

CipherStatus SaveCipheredRecords(dataset::Dataset& data, const fs::path& cipheredPath, std::string_view key,
                                 const KdfLimits& limits) {
    CipheredFileWriter out;
    CipherStatus status = out.Open(cipheredPath, key, limits);
    if (status != CipherStatus::kOk) return status;
    // The callback has no way to stop the engine, so after a failed write the remaining pieces are
    // dropped and the first failure is kept.
    data.SaveTo([&](std::string_view bytes) {
        if (status == CipherStatus::kOk) status = out.Write(bytes);
    });
    // Without Commit the writer is dropped and the previous file stays in place.
    return status == CipherStatus::kOk ? out.Commit() : status;
}

std::string LoadMessage(const LoadResult& result, const std::string& shownPath, char languageFlag) {
    const auto text = [&](TextId id) { return Text(id, languageFlag); };
    switch (result.status) {
        case LoadStatus::kOk:
            return {};
        case LoadStatus::kParameterMissing:
            return text(TextId::ParFileNotFound);
        case LoadStatus::kSixteenFields:
            return text(TextId::SixteenFieldDatabase);
        case LoadStatus::kParameterDamaged:
            // Names the parameter file, not the data file: "B.xml" is shown as "B.par".
            return FillInPath(text(TextId::ParFileDamaged), CompanionPath(shownPath, "par"));
        case LoadStatus::kKeyInvalid:
            return text(TextId::OpenKeyInvalid);
        case LoadStatus::kCipheredUnreadable:
            return text(TextId::CipheredFileOpenError);
        case LoadStatus::kWrongKey:
            return text(TextId::WrongPassword);
        case LoadStatus::kNotDataFile:
            return text(TextId::DecipheredNotDataFile);
        case LoadStatus::kIncorrectlyFormatted: {
            std::string message = FillInPath(text(TextId::DatabaseIncorrectlyFormatted), shownPath);
            if (!result.reason.empty()) message += "\n" + result.reason;
            return message;
        }
        case LoadStatus::kNotEnoughMemory:
            return FillInPath(text(TextId::NotEnoughMemory), shownPath);
    }
    // Reached only by a value outside the enumeration; each named status returns above.
    return {};
}

}  // namespace morvane::storage
