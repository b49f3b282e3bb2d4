#pragma once
// The one way a database is read: plain or ciphered, its records are loaded
// into a record engine in memory. A ciphered data file is deciphered into
// memory only and its plaintext wiped once loaded: no deciphered byte ever
// reaches the disk on the way.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/dataset/dataset.h"
#include "storage/cipher.h"
#include "storage/parameter_summary.h"

namespace morvane::storage {

enum class LoadStatus {
    kOk,
    kParameterMissing,    // no parameter file beside the data file
    kSixteenFields,       // a 16-field database, for the converter
    kParameterDamaged,    // a parameter file shorter than the template
    kKeyInvalid,          // no valid key for a ciphered data file
    kCipheredUnreadable,  // the ciphered file cannot be read
    kWrongKey,            // wrong key, or a damaged or altered ciphered file
    kNotDataFile,         // right key, but what was ciphered is no data file
    kIncorrectlyFormatted,
    kNotEnoughMemory,
};

struct [[nodiscard]] LoadResult {
    LoadStatus status = LoadStatus::kOk;
    std::string reason;  // the record engine's own words for an incorrectly formatted file

    bool Ok() const { return status == LoadStatus::kOk; }
};

// True for the name of a ciphered data file: ".cip", compared exactly.
bool IsCipheredDataFile(const std::filesystem::path& dataFile);

// The records of dataFile into data: a ".cip" deciphered under key, any other
// file read as a plain data file. On failure data keeps what it held. With
// plaintext, a deciphered file's bytes are handed over for the caller to wipe
// (WipeBytes) when it needs them as written; otherwise they are wiped here.
LoadResult LoadRecords(const std::filesystem::path& dataFile, std::string_view key, dataset::Dataset& data,
                       std::string* plaintext = nullptr);

// The parameter file beside dataFile checked and summed up as the open does
// (present, not a 16-field one, not cut short), then the records.
LoadResult LoadDatabase(const std::filesystem::path& dataFile, std::string_view key, dataset::Dataset& data,
                        ParameterSummary& parameters);

// True when what is written from the database of dataFile is for its owner
// only: it is ciphered (".cip"), or its cipher mark asks for it to be.
bool OwnerOnlyOutput(const std::filesystem::path& dataFile);

// The records of data ciphered under key on their way to cipheredPath: the
// engine's bytes never reach the disk in the clear. A failure leaves what was
// at cipheredPath as it was. Throws std::bad_alloc when memory runs out.
[[nodiscard]] CipherStatus SaveCipheredRecords(dataset::Dataset& data,
                                               const std::filesystem::path& cipheredPath,
                                               std::string_view key,
                                               const KdfLimits& limits = kDefaultKdfLimits);

// The program's message for a failed load, naming shownPath (a path string).
std::string LoadMessage(const LoadResult& result, const std::string& shownPath, char languageFlag);

}  // namespace morvane::storage
