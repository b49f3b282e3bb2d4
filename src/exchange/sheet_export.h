#pragma once
// exportSheetButton: every record of the open database as last saved, written into
// a new workbook beside its data file. The workbook is an .xlsx, named after
// its format: the data file path with "xlsx" in place of "xml". Row 1 holds
// the 23 labels of the parameter file; record n (from 0) row n + 2, its
// values as texts, F01, F02 and F23 always, the other fields when the
// database defines them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/interaction.h"
#include "base/progress.h"
#include "exchange/saved_database.h"

namespace morvane::exchange {

// Records a sheet holds below its label row.
inline constexpr std::uint64_t kSheetMaxRecords = 1048575;

using SheetExportRequest = ExportRequest;

enum class SheetExportStatus : std::uint8_t {
    Exported,
    Exists,      // the workbook is there already, or cannot be created
    TooMany,     // more records than a sheet holds
    Unreadable,  // the data file cannot be read (or deciphered)
    WriteFailed,
    Abandoned,
};

struct SheetExportResult {
    SheetExportStatus status = SheetExportStatus::Exported;
    std::uint64_t records = 0;
    std::string outputPath;
};

// Shows the program's messages as it goes; an abandon writes nothing.
SheetExportResult ExportSpreadsheet(const SheetExportRequest& request, Interaction& ui, Progress& progress);

}  // namespace morvane::exchange
