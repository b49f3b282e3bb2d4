/*
 * Registers the convert16 subcommand and runs it as two steps that share one SourceDatabase: the
 * choice checks the file and fills it, then the conversion uses it up. A path that is not a
 * regular file ends in a thrown CliFailure, while a refused choice or an unfinished conversion
 * gives exit status 1.
 */
#include "converter/converter_commands.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <ostream>

#include "base/cli_command.h"
#include "base/file_path.h"
#include "base/text_codec.h"
#include "converter/conversion.h"

namespace morvane::converter {
namespace {

struct ConvertArgs {
    std::string path;  // UTF-8, as given
    std::string key;
    std::optional<std::string> installFolder;
};

int Convert16Command(const ConvertArgs& a, CliContext& cli) {
    const std::filesystem::path chosen = FsPath(a.path);
    const std::filesystem::path install =
        a.installFolder ? FsPath(*a.installFolder) : InstallFolderBesideProgram();
    // Checked here because ChooseSourceDatabase answers a missing file with kNoSuchFile and no
    // message.
    if (std::error_code ec; !std::filesystem::is_regular_file(chosen, ec))
        throw CliFailure{"No such file: " + PathToAnsi(a.path)};
    TerminalInteraction terminal(cli);
    dataset::Dataset data;
    SourceDatabase source;
    if (ChooseSourceDatabase(chosen, Utf8ToAnsi(a.key), install, data, terminal, source) !=
        ChooseOutcome::kAccepted)
        return 1;
    // The records are read again from the file as it is converted.
    data.Close();
    return ConvertDatabase(source, install, terminal, cli.progress).outcome == ConvertOutcome::kConverted ? 0
                                                                                                          : 1;
}

}  // namespace

void AddConverterCommands(CLI::App& app, CliContext& cli) {
    // The options write into this object when the command line is parsed, after this function has
    // returned; the callback's copy of the pointer keeps it alive until then.
    auto args = std::make_shared<ConvertArgs>();
    CLI::App* c = app.add_subcommand("convert16", "convert a database of 16 fields to 22 fields, in place");
    c->add_option("FILE", args->path, "the database's data file (.xml), or its ciphered file (.cip)")
        ->required();
    AddKeyOptions(*c, args->key);
    c->add_option("--install-folder", args->installFolder,
                  "where the templates are when the database's folder lacks them");
    OnWritingCommand(*c, cli, args->path, [args, &cli] { return Convert16Command(*args, cli); });
}

}  // namespace morvane::converter
