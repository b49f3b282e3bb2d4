#pragma once
// What an import asks and what it ended with, for the windows, morvane-cli
// and the tests; the messages themselves are shown as the import goes.
#include <cstdint>
#include <string>

#include "exchange/new_database.h"
#include "exchange/value_changes.h"

namespace morvane::exchange {

struct ImportRequest {
    std::string sourcePath;      // the file to import, Windows-1252
    std::string templateFolder;  // where Morvane_par.ref and Morvane_xml.ref lie
    std::string targetFolder;    // where the new database goes: the installation folder in the program
    char languageFlag = 'F';
};

struct ImportResult {
    ImportStatus status = ImportStatus::Imported;
    std::uint64_t records = 0;
    ImportTarget target;
    ChangedValues changed;
};

}  // namespace morvane::exchange
