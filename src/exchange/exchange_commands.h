#pragma once
// The morvane-cli commands of delimited text and dBase tables. Arguments and
// output are UTF-8; messages are the program's own, in the language of --lang.
// Progress goes to the command line's (a line on a terminal; Ctrl+C abandons
// the work as the abandon button does, and no new file is left).
//
// Exit status: 0 done, 1 refused, failed or abandoned (the message on err),
// 2 usage error.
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

}  // namespace morvane::exchange
