#pragma once
// The morvane-cli commands of delimited text and dBase tables. Arguments and
// output are UTF-8; messages are the program's own, in the language of --lang.
// Progress goes to the command line's (a line on a terminal; Ctrl+C abandons
// the work as the abandon button does, and no new file is left).
//
// Exit status: 0 done, 1 refused, failed or abandoned (the message on err),
// 2 usage error.
#include <functional>
#include <optional>
#include <string>

#include "base/interaction.h"
#include "base/progress.h"
#include "exchange/exchange_result.h"
#include "exchange/saved_database.h"

namespace CLI {
class App;
}

namespace morvane {
struct CliContext;
}

namespace morvane::exchange {

// import-text FILE.txt [--into FOLDER] [--install-folder DIR]
// export-text FILE.xml|FILE.cip [--key KEY]
// import-dbf FILE.dbf [--into FOLDER] [--install-folder DIR]
void AddExchangeCommands(CLI::App& app, CliContext& cli);

// Shared with the spreadsheet commands.
struct ExchangeArgs {
    std::string path;
    std::optional<std::string> into;
    std::optional<std::string> installFolder;
    std::optional<std::string> key;
    std::string format = "text";
};
// --into and --install-folder, and --format.
void AddImportOptions(CLI::App& command, ExchangeArgs& a);
void AddFormat(CLI::App& command, ExchangeArgs& a);
// An import into a new database, run with the request the arguments make;
// its result printed as JSON with --format json. The exit status.
using ImportRun = std::function<ImportResult(const ImportRequest&, Interaction&, Progress&)>;
int ImportCommand(const ExchangeArgs& a, CliContext& cli, const ImportRun& import);
// The export of the database a.path names (.xml, or .cip under --key).
ExportRequest ExportRequestFrom(const ExchangeArgs& a, CliContext& cli);
const char* ImportStatusName(ImportStatus status);
// The JSON members (each after a comma) of the values an import changed.
std::string ChangedValuesJson(const ChangedValues& changed);

}  // namespace morvane::exchange
