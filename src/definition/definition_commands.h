#pragma once
// The morvane-cli commands that define databases: create, restructure, retype
// and delete. Arguments and output are UTF-8; messages are the program's own,
// in the language of --lang (French unless "en").
//
// Exit status: 0 done, 1 refused or failed (the message on err), 2 usage
// error, 3 a question the user must answer: the question is printed on out,
// nothing is written, and the command is run again with --yes to go on.
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace morvane::definition {

struct CliArgs {
    char language = 'F';
    std::string command;
    std::vector<std::string> positional;
    // In the order given; --label, --type and --width may repeat.
    std::vector<std::pair<std::string, std::string>> options;
};

// Throws std::invalid_argument for an unknown option or a missing value.
CliArgs ParseCliArgs(const std::vector<std::string>& args);

// create BASE --label F01=.. --label F02=.. [--type Fnn=number|text]
//        [--width Fnn=N] [--install-folder DIR]
int CreateCommand(const CliArgs& args, std::ostream& out, std::ostream& err);
// restructure FILE.xml [--label Fnn=..] [--read-only on|off] [--cipher on|off]
int RestructureCommand(const CliArgs& args, std::ostream& out, std::ostream& err);
// retype FILE.xml --type Fnn=number|text ... [--yes] [--install-folder DIR]
int RetypeCommand(const CliArgs& args, std::ostream& out, std::ostream& err);
// delete FILE.xml [--yes]
int DeleteCommand(const CliArgs& args, std::ostream& out, std::ostream& err);

extern const char* const kDefinitionUsage;

// Runs args when their command is one of the above; nullopt otherwise, so that
// the tool's own dispatch can go on.
std::optional<int> RunDefinitionCommand(const std::vector<std::string>& args, std::ostream& out,
                                        std::ostream& err);

// The installation folder of a program started from bin/: ../share/morvane/.
std::string DefaultInstallFolder();

}  // namespace morvane::definition
