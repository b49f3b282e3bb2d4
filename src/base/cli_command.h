#pragma once
// What every morvane-cli command shares. There is one parser (CLI11), built in
// shell/cli.cpp; each subsystem adds its own commands to it with a function
// beside its code, AddXxxCommands(CLI::App&, CliContext&), called from
// BuildCliParser in shell/cli.cpp. To add a command there:
//
//   auto args = std::make_shared<MyArgs>();            // lives as long as the parser
//   CLI::App* c = app.add_subcommand("name", "what it does");
//   c->add_option("FILE", args->path, "the database (.xml)")->required();
//   c->add_option("--to", args->target, "...");
//   OnCommand(*c, cli, [args, &cli] { return MyCommand(*args, cli); });
//
// The action runs once the whole line has parsed, with cli.language set from
// --lang. Long work reports through cli.progress: a line on a terminal, and
// Ctrl+C asks it to stop. It returns the exit status (0 done, 1 refused or failed, 3 a question
// that --yes answers), writes results on cli.out and the program's messages on
// cli.err, throws CliFailure for a message and std::invalid_argument for a
// usage error (status 2, like every error the parser finds).
#include <CLI/App.hpp>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/database_lock.h"
#include "base/interaction.h"
#include "base/progress.h"
#include "base/text_codec.h"

namespace morvane {

namespace dataset {
class Dataset;
}

// A database and the record set a command works on, as given (UTF-8).
struct RecordSetOptions {
    std::string path;
    std::string key;
    std::string order = "F01;F02";
    std::optional<std::string> filter;
    bool picturesOnly = false;
};

struct CliContext {
    std::ostream& out;
    std::ostream& err;
    Progress& progress;
    char language = 'F';  // 'F' or 'E', from --lang
    // The chosen command's action; set by the parser, run after it.
    std::function<int()> action;
    // Loads the database with its order and filter as the main window's
    // commands would, or throws the program's message; set by shell/cli.cpp.
    std::function<void(dataset::Dataset&, const RecordSetOptions&)> loadRecordSet;
};

// Commands that need the gui library (a painter) join the parser from the
// programs that link it: they register here before RunCli.
using CliCommandAdder = void (*)(CLI::App&, CliContext&);
void RegisterCliCommands(CliCommandAdder adder);
const std::vector<CliCommandAdder>& RegisteredCliCommands();

// A value on one line of tab-separated output: tabs, line breaks and
// backslashes written as \t, \n, \r and \\.
std::string TsvField(std::string_view utf8);
// A UTF-8 text as a JSON string, quotes included.
std::string JsonString(std::string_view utf8);

// A failure a command reports with one of the program's messages.
struct CliFailure {
    std::string message;  // Windows-1252
    int status = 1;
};

// The program's message boxes on the terminal: information on out, the others
// on err. Nothing waits for an answer: a box with Yes answers it, any other OK.
class TerminalInteraction final : public Interaction {
public:
    explicit TerminalInteraction(CliContext& cli) : cli_(cli) {}

    DialogAnswer Message(MessageKind kind, const std::string& text, MessageButtons buttons) override {
        if (kind != MessageKind::Information || !quiet_)
            (kind == MessageKind::Information ? cli_.out : cli_.err) << AnsiToUtf8(text) << "\n";
        return buttons == MessageButtons::Yes ? DialogAnswer::Yes : DialogAnswer::Ok;
    }
    void Beep(BeepKind) override {}
    void ProcessEvents() override {}
    // For output meant for machines, which says the result itself.
    void KeepInformationQuiet(bool quiet) { quiet_ = quiet; }

private:
    CliContext& cli_;
    bool quiet_ = false;
};

// The key of a ciphered database. Given with --key it is seen by every user
// who lists the machine's processes; --key-file reads it from the first line
// of a file instead ("-" for standard input).
// Key: std::string, or std::optional<std::string> where no key differs from an empty one.
template <typename Key>
void AddKeyOptions(CLI::App& command, Key& key) {
    CLI::Option* direct = command.add_option(
        "--key", key, "the key of a ciphered database (other users may see it: see --key-file)");
    command
        .add_option_function<std::string>(
            "--key-file",
            [&key](const std::string& path) {
                std::ifstream file;
                if (path != "-") file.open(path, std::ios::binary);
                if (path != "-" && !file) throw CLI::ValidationError("--key-file", "cannot read " + path);
                std::string line;
                std::getline(path == "-" ? std::cin : file, line);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                key = line;
            },
            "read the key of a ciphered database from the first line of FILE (- for standard input)")
        ->excludes(direct);
}

inline void OnCommand(CLI::App& command, CliContext& cli, std::function<int()> action) {
    command.callback([&cli, action = std::move(action)] { cli.action = action; });
}

// The lock of the database one of whose files is named by path (UTF-8), held
// by the returned object, or the in-use message as a CliFailure.
DatabaseLock LockDatabaseOrFail(const std::string& path, char language);

// A command that rewrites the database named by database, a member of the
// command's arguments (read once the line has parsed): the action runs holding
// the database's lock, so that two writers never both read the old database.
void OnWritingCommand(CLI::App& command, CliContext& cli, const std::string& database,
                      std::function<int()> action);

}  // namespace morvane
