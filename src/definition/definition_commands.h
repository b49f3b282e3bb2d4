#pragma once
// The morvane-cli commands that define databases: create, restructure, retype
// and delete. Arguments and output are UTF-8; messages are the program's own,
// in the language of --lang.
//
// Exit status: 0 done, 1 refused or failed (the message on err), 2 usage
// error, 3 a question the user must answer: the question is printed on out,
// nothing is written, and the command is run again with --yes to go on.
namespace CLI {
class App;
}

namespace morvane {
struct CliContext;
}

namespace morvane::definition {

// create BASE --label F01=.. --label F02=.. [--type Fnn=number|text]
//        [--width Fnn=N] [--install-folder DIR]
// restructure FILE.xml [--label Fnn=..] [--read-only on|off] [--cipher on|off]
// retype FILE.xml --type Fnn=number|text ... [--yes] [--install-folder DIR]
// delete FILE.xml [--yes]
void AddDefinitionCommands(CLI::App& app, CliContext& cli);

}  // namespace morvane::definition
