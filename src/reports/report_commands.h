#pragma once
// The reports' commands of morvane-cli: export-report here (core), report
// (PDF, which needs a painter) in report_pdf_command_qt.h.
#include <CLI/App.hpp>

#include "base/cli_command.h"
#include "reports/report_dispatch.h"

namespace morvane::reports {

void AddReportCommands(CLI::App& app, CliContext& cli);

// The labels of F01..F22 as the record view would show them: those of the
// database's parameter file (dataPath as given on the command line).
FieldLabels DatabaseLabels(const std::string& dataPath, char language);

// The options every report command shares: the database and its record set.
void AddRecordSetOptions(CLI::App& command, RecordSetOptions& options);

}  // namespace morvane::reports
