#pragma once
// The morvane-cli command of the converter:
//
//   convert16 FILE.xml|FILE.cip [--key KEY] [--install-folder DIR]
//
// The same checks, backups and messages as Morvane_Convert. The success
// message goes to stdout, every other message to stderr; exit status 0
// converted, 1 refused, failed or stopped (Ctrl+C while the data file is
// written, which leaves the database as it was).
namespace CLI {
class App;
}

namespace morvane {
struct CliContext;
}

namespace morvane::converter {

void AddConverterCommands(CLI::App& app, CliContext& cli);

}  // namespace morvane::converter
