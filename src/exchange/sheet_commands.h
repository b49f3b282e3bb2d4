#pragma once
// The morvane-cli commands of the spreadsheets:
//   sheets FILE                     the worksheets of a workbook, one a line
//   import-sheet FILE [--sheet N|NAME] [--last-row N] [--into FOLDER]
//   append-sheet DB.xml FILE [--sheet N|NAME] [--last-row N]
//   export-sheet DB.xml [--key KEY]
// --sheet takes the sheet's number (from 1) or its name, the first sheet when
// absent; --last-row is the Special type of the sheet chooser, its absence the
// Standard one. Messages are the program's own, in the language of --lang.
namespace CLI {
class App;
}

namespace morvane {
struct CliContext;
}

namespace morvane::exchange {

void AddSheetCommands(CLI::App& app, CliContext& cli);

}  // namespace morvane::exchange
