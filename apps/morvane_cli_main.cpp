/*
 * Drops the program name from the arguments, sets up signal handling and any compiled-in extra
 * command, then returns the command runner's result as the exit status.
 */
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "base/cli_command.h"
#include "shell/cli.h"
#include "shell/cli_progress.h"
#ifdef MORVANE_CLI_PAINTS
#include "reports/report_pdf_command_qt.h"
#endif

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    morvane::EndCleanlyOnSignals();
#ifdef MORVANE_CLI_PAINTS
    morvane::RegisterCliCommands(&morvane::reports::AddReportPdfCommand);
#endif
    std::vector<std::string> args(argv + 1, argv + argc);
    return morvane::RunCli(args, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
}
