/*
 * Offers the text import, the text export and the dBase import as subcommands of the command line.
 * AddExchangeCommands binds the options of each to an ExchangeArgs; when a command runs, these
 * become an ImportRequest or ExportRequest, the same import or export function does the work, and
 * the result is turned into an exit code and, if asked for, one line of JSON. ImportCommand serves
 * both imports, taking the function to run as a parameter.
 */
#include "exchange/exchange_commands.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <system_error>

#include "base/cli_command.h"
#include "base/file_path.h"
#include "base/text_codec.h"
#include "exchange/dbase_import.h"
#include "exchange/delimited_text.h"
#include "storage/database_loader.h"
#include "storage/database_session.h"
#include "storage/parameter_file.h"
#include "storage/parameter_summary.h"

namespace morvane::exchange {

namespace fs = std::filesystem;

namespace {

std::string Ansi(const std::string& utf8) {
    return Utf8ToAnsi(utf8);
}

}  // namespace

// These words are the status values in the JSON output, so changing one changes what scripts read.
// The switch has no default, which lets a compiler warn when a new status lacks a name.
const char* ImportStatusName(ImportStatus status) {
    switch (status) {
        case ImportStatus::Imported:
            return "imported";
        case ImportStatus::CannotRead:
            return "cannot-read";
        case ImportStatus::BadFormat:
            return "bad-format";
        case ImportStatus::AlreadyExists:
            return "already-exists";
        case ImportStatus::CannotCreate:
            return "cannot-create";
        case ImportStatus::WriteFailed:
            return "write-failed";
        case ImportStatus::Abandoned:
            return "abandoned";
    }
    return "";
}

// A fragment, not a whole object: it starts with a comma and must follow another member. Two cut
// values and none with lost characters give ,"values_cut":2,"values_with_lost_characters":0.
std::string ChangedValuesJson(const ChangedValues& changed) {
    return ",\"values_cut\":" + std::to_string(changed.cut) +
           ",\"values_with_lost_characters\":" + std::to_string(changed.lostCharacters);
}

int ImportCommand(const ExchangeArgs& a, CliContext& cli, const ImportRun& import) {
    ImportRequest request;
    request.sourcePath = a.path;
    request.templateFolder = a.installFolder ? *a.installFolder : PathString(InstallFolderBesideProgram());
    // Without --into the new database goes to the folder the templates come from, which
    // --install-folder may have changed.
    request.targetFolder = a.into ? *a.into : request.templateFolder;
    request.languageFlag = cli.language;
    std::error_code ec;
    // The form with an error code makes a missing or unreadable folder simply false instead of
    // raising a filesystem exception. The check comes before the import claims any file.
    if (!fs::is_directory(FsPath(request.targetFolder), ec))
        throw std::invalid_argument("--into: not a folder: " + (a.into ? *a.into : request.targetFolder));
    TerminalInteraction ui(cli);
    // The JSON carries the counts and paths of the closing message, so that message is held back.
    ui.KeepInformationQuiet(a.format == "json");
    const ImportResult result = import(request, ui, cli.progress);
    if (a.format == "json") {
        cli.out << "{\"status\":\"" << ImportStatusName(result.status) << "\",\"records\":" << result.records
                << ",\"parameter_file\":" << JsonString(result.target.parameterPath)
                << ",\"data_file\":" << JsonString(result.target.dataPath)
                << ChangedValuesJson(result.changed) << "}\n";
    }
    // Every status but Imported gives 1, a stop by the user included. The JSON line is written in
    // either case.
    return result.status == ImportStatus::Imported ? 0 : 1;
}

// Accepts the data file or its ciphered form. For "x.cip" the data path becomes the companion with
// xml, and readCiphered tells the reader to use the ciphered form; the export later swaps the last
// three characters, so both forms give "x.txt".
ExportRequest ExportRequestFrom(const ExchangeArgs& a, CliContext& cli) {
    const std::string& path = a.path;
    ExportRequest request;
    request.languageFlag = cli.language;
    request.readCiphered = storage::HasSuffix(path, ".cip");
    request.dataFilePath = request.readCiphered ? storage::CompanionPath(path, "xml") : path;
    request.parameterFilePath = storage::CompanionPath(path, "par");
    // Only a .cip needs the key. It arrives as UTF-8 from the command line and is converted to the
    // ANSI bytes the request carries; with a .xml a given key is not passed on.
    if (request.readCiphered) {
        if (!a.key) throw std::invalid_argument("export-text of a .cip needs --key");
        request.key = Ansi(*a.key);
    }
    // Asked of the path as given, so for a .cip it is the ciphered file that decides, not its xml
    // companion.
    request.ownerOnly = storage::OwnerOnlyOutput(FsPath(path));
    return request;
}

namespace {

int ExportCommand(const ExchangeArgs& a, CliContext& cli) {
    const TextExportRequest request = ExportRequestFrom(a, cli);
    TerminalInteraction ui(cli);
    ui.KeepInformationQuiet(a.format == "json");
    const ExportResult result = ExportDelimitedText(request, ui, cli.progress);
    if (a.format == "json") {
        // Indexed by the value of ExportStatus, from Exported = 0 to Abandoned = 4. The order must
        // match the enumeration, and a status added there needs a name here, or the index runs
        // past the array.
        static constexpr const char* kNames[] = {"exported", "exists", "unreadable", "write-failed",
                                                 "abandoned"};
        cli.out << "{\"status\":\"" << kNames[static_cast<int>(result.status)]
                << "\",\"lines\":" << result.lines << ",\"text_file\":" << JsonString(result.outputPath)
                << ",\"lossy_values\":" << result.lossyValues << "}\n";
    }
    return result.status == ExportStatus::Exported ? 0 : 1;
}

}  // namespace

void AddFormat(CLI::App& command, ExchangeArgs& a) {
    // Any other word is refused while the command line is parsed, so the commands need only
    // compare with json.
    command.add_option("--format", a.format, "text (the program's message, default) or json")
        ->check(CLI::IsMember({"text", "json"}));
}

void AddImportOptions(CLI::App& command, ExchangeArgs& a) {
    command.add_option("--into", a.into, "the folder of the new database (default: the installation folder)");
    command.add_option("--install-folder", a.installFolder,
                       "the folder of the templates (default: the installed one)");
    AddFormat(command, a);
}

void AddExchangeCommands(CLI::App& app, CliContext& cli) {
    // The options write into this object during parsing, after this function has returned. The
    // lambda's copy of the shared pointer keeps it alive until the command has run; cli is held by
    // reference and must outlive app.
    auto importText = std::make_shared<ExchangeArgs>();
    CLI::App* c = app.add_subcommand("import-text", "a new database from a delimited text file");
    c->add_option("FILE", importText->path, "the text file (.txt): a 370-byte header, values separated by |")
        ->required();
    AddImportOptions(*c, *importText);
    OnCommand(*c, cli, [importText, &cli] { return ImportCommand(*importText, cli, ImportDelimitedText); });

    auto exportText = std::make_shared<ExchangeArgs>();
    // c is only a handle to the subcommand being set up; app owns them all, so it can be reused.
    c = app.add_subcommand("export-text", "the saved database as FILE.txt beside it");
    c->add_option("FILE", exportText->path, "the database's data file (.xml), or its ciphered file (.cip)")
        ->required();
    AddKeyOptions(*c, exportText->key);
    AddFormat(*c, *exportText);
    OnCommand(*c, cli, [exportText, &cli] { return ExportCommand(*exportText, cli); });

    auto importDbf = std::make_shared<ExchangeArgs>();
    c = app.add_subcommand("import-dbf", "a new database from a dBase table");
    c->add_option("FILE", importDbf->path, "the table (.dbf), its memo file (.dbt, .fpt) beside it")
        ->required();
    AddImportOptions(*c, *importDbf);
    // Differs from import-text only in the function handed over, so both share options, JSON and
    // exit codes.
    OnCommand(*c, cli, [importDbf, &cli] { return ImportCommand(*importDbf, cli, ImportDbase); });
}

}  // namespace morvane::exchange
