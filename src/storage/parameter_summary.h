#pragma once
// Everything the parameter file says about a database, read in one pass, for
// the views that lay themselves out from it.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "storage/parameter_file.h"

namespace morvane::storage {

struct ParameterSummary {
    std::string identifier;
    char readOnlyMark = '\0';
    char cipherMark = '\0';
    char savePendingMark = '\0';
    std::array<std::string, kFieldCount> labels;
    std::array<FieldType, kFieldCount> types{};  // F23 is always Text
    std::array<std::int32_t, kFieldCount> widths{};

    // F01 and F02 always exist; F03..F22 only with a label.
    bool FieldDefined(int k) const { return k < 2 || k == kFieldCount - 1 || !labels[k].empty(); }
};

// Ok, or the status of the first step that failed (open, seek, read);
// UnexpectedContent for a file shorter than the template, read no further
// than its identifier.
FileStatus ReadParameterSummary(const std::filesystem::path& path, ParameterSummary& summary);

// The companion file of a chosen file: its last three characters replaced
// ("B.xml" -> "B.par").
std::string CompanionPath(const std::string& chosen, const char* extension);

}  // namespace morvane::storage
