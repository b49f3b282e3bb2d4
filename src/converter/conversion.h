#pragma once
// Upgrading a database of the older 16-field format to the 22-field one.
//
// A 16-field database has the identifier "Morvane V2.3" in its parameter file
// and a data file that declares F01..F17, F17 holding the pictures. The
// converted database keeps F01..F16 in place, gets F17..F22 as new fields
// without labels (hidden in Morvane) and the pictures in F23; every value is
// carried over byte for byte. It is always written plain.
//
// Choosing a database checks it, loads its records for display and makes the
// backups B.par.bak and B.xml.bak (or B.cip.bak); converting writes the new
// files beside the old ones and renames each over its old file. Every message
// goes through the Interaction; none of them depends on a language flag, as
// each carries both languages.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/interaction.h"
#include "base/progress.h"
#include "platform/dataset/dataset.h"

namespace morvane::converter {

inline constexpr int kSixteenFieldCount = 17;
inline constexpr const char* kDataTemplateName = "Morvane_xml.ref";
inline constexpr const char* kParameterTemplateName = "Morvane_par.ref";
// The chooser's filter, as the converter gives it.
inline constexpr const char* kChooseFilter = "*.xml  +   *.cip|*.xml;*.cip|*.xml|*.xml|*.cip|*.cip";

// The database of the last accepted choice. For a ciphered one it holds the
// deciphered records in memory only, wiped when it goes.
class SourceDatabase {
public:
    SourceDatabase() = default;
    ~SourceDatabase();
    SourceDatabase(SourceDatabase&& other) noexcept;
    SourceDatabase& operator=(SourceDatabase&& other) noexcept;
    SourceDatabase(const SourceDatabase&) = delete;
    SourceDatabase& operator=(const SourceDatabase&) = delete;

    bool Accepted() const { return !parameterFile_.empty(); }
    // Forgets the database and wipes its deciphered bytes.
    void Release();

    // The file the user chose: B.xml or B.cip.
    const std::filesystem::path& Chosen() const { return chosen_; }
    // The data file the records come from: B.xml, or B.cip.
    const std::filesystem::path& DataFile() const { return dataFile_; }
    // The plaintext of a ciphered data file; empty for a plain one.
    std::string_view Plaintext() const { return plaintext_; }
    const std::filesystem::path& ParameterFile() const { return parameterFile_; }
    // The converted data file: B.xml in both cases.
    std::filesystem::path TargetDataFile() const;
    bool Ciphered() const { return ciphered_; }
    bool ReadOnly() const { return readOnly_; }
    // Labels of F01..F17, Windows-1252.
    const std::array<std::string, kSixteenFieldCount>& Labels() const { return labels_; }

private:
    friend class SourceChooser;
    std::filesystem::path chosen_;
    std::filesystem::path dataFile_;
    std::filesystem::path parameterFile_;
    std::string plaintext_;
    bool ciphered_ = false;
    bool readOnly_ = false;
    std::array<std::string, kSixteenFieldCount> labels_;
};

enum class ChooseOutcome {
    kAccepted,
    kNoSuchFile,        // silently, as a cancelled chooser
    kNotValidDatabase,  // no parameter file
    kAlreadyTwentyTwo,  // identifier "Morvane V2.7"
    kNotSixteenFields,  // another identifier, or a data file with other fields
    kTemplatesMissing,  // neither folder holds a usable template
    kKeyInvalid,
    kWrongKey,
    kCipheredUnreadable,  // "Open error n° 002 bis"
    kDecipheredNotDataFile,
    kIncorrectlyFormatted,  // the record engine cannot read the data file
};

// Checks the chosen file, deciphers it under key when its name ends with
// ".cip", loads its records into data and makes the backups. Every refusal
// shows its message, closes data and leaves every file as it was; the
// backups are made only once the database is accepted. The labels are those
// of F01..F17 and data is ordered by "F01;F02".
//
// Templates are looked for in the database's folder, then in installFolder;
// a template that lacks what the converter takes from it counts as missing.
ChooseOutcome ChooseSourceDatabase(const std::filesystem::path& chosen, std::string_view key,
                                   const std::filesystem::path& installFolder, dataset::Dataset& data,
                                   Interaction& interaction, SourceDatabase& source);

enum class ConvertOutcome {
    kConverted,
    kNotAccepted,       // no database chosen
    kDataUnreadable,    // "Error 31tt", "Error 31uu"
    kFieldsEndMissing,  // "Error !!!": no "</FIELDS>" in the first 10000 bytes
    kDataTemplateMissing,
    kParameterTemplateMissing,
    kParameterUnreadable,    // "Cannot copy PAR file !"
    kDataOutputFailed,       // "Error 34yy"
    kParameterOutputFailed,  // "Error 31ff"
    kInstallFailed,          // a new file could not replace its old one
    kAbandoned,              // the user stopped it while the data file was written
};

struct ConvertResult {
    ConvertOutcome outcome = ConvertOutcome::kNotAccepted;
    // Where the old ciphered file went: B.16.cip (or B.16.2.cip, ... when that
    // name is taken). Empty for a plain database.
    std::filesystem::path renamedCipher;
    std::uint64_t picturesMoved = 0;
};

// Templates are found as by the choice. On success the source is spent (released) and the information shown;
// on failure the old files are as they were and no new file is left behind.
// The data file is written with progress by its bytes read; an abandon then
// stops the conversion silently, before anything is replaced.
ConvertResult ConvertDatabase(SourceDatabase& source, const std::filesystem::path& installFolder,
                              Interaction& interaction, Progress& progress);

// The F18..F23 declarations of a data template, up to "</FIELDS>"; empty when
// the template does not hold them in that order.
std::string TemplateDeclarations(std::string_view dataTemplate);

}  // namespace morvane::converter
