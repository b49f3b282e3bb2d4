#pragma once
// Creating a database: the parameter file and the empty data file of a new
// database, made from the two templates of the installation folder.
#include <array>
#include <string>

#include "definition/definition_report.h"
#include "storage/parameter_file.h"

namespace morvane::definition {

inline constexpr const char* kParameterTemplateName = "Morvane_par.ref";
inline constexpr const char* kDataTemplateName = "Morvane_xml.ref";

// Index of the photo field's width among the width entries.
inline constexpr int kPhotoWidthEntry = 11;

struct NewDatabase {
    std::string installFolder;  // where the templates lie; a path string
    // The path chosen in the dialog, used as given: ".par" and ".xml" are appended.
    std::string basePath;
    std::array<std::string, 22> labels;  // F01..F22, Windows-1252
    // F02..F21 by field index (types[k] is F(k+1)). F01 and F22 have no type
    // choice and stay text whatever is given for them.
    std::array<storage::FieldType, 22> types{};
    // The width boxes as typed: F01..F11, then F23 at kPhotoWidthEntry. The
    // other fields have no width box and get 145.
    std::array<std::string, 12> widthEntries{"145", "145", "145", "145", "145", "145",
                                             "145", "145", "145", "145", "145", "145"};
};

enum class CreateStatus {
    Created,
    NamesMissing,   // name, F01 label or F02 label empty; nothing written
    AlreadyExists,  // a file of the database exists (path names it); nothing written
    CannotCreate,   // a template could not be read or a new file begun (path names the target)
    // Not reported by CreateDatabase, which writes each file whole;
    // DescribeCreate still words them.
    OpenFailed,
    SeekFailed,
    WriteFailed,  // nothing left behind
};

struct CreateResult {
    CreateStatus status = CreateStatus::Created;
    std::string path;  // the file the message names
    std::string parameterPath;
    std::string dataPath;
};

// The check made before the file dialog is shown.
bool CreateEntriesComplete(const std::string& name, const std::string& labelF01, const std::string& labelF02);

// Writes base.par and base.xml, each whole, and puts them in place together:
// a failure leaves neither, so that no half-made database blocks a new attempt.
CreateResult CreateDatabase(const NewDatabase& request);

Report DescribeCreate(const CreateResult& result, char languageFlag);

}  // namespace morvane::definition
