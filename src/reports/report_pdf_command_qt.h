#pragma once
// morvane-cli report: a printed layout over a record set, into a PDF file.
// It needs a painter, so the programs that link the gui library register it
// (RegisterCliCommands) before RunCli.
#include <CLI/App.hpp>

#include "base/cli_command.h"

namespace morvane::reports {

void AddReportPdfCommand(CLI::App& app, CliContext& cli);

}  // namespace morvane::reports
