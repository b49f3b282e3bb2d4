/*
 * Registers four subcommands with CLI11 and carries each one out by filling a request from the
 * parsed options, calling the operation and printing its report. Parsing writes into a
 * DefinitionArgs that the option bindings and the command's lambda share, so the values are there
 * when the lambda runs. Labels and widths are converted from UTF-8 to ANSI on the way in, and
 * messages are converted back on the way out. A malformed FIELD=VALUE throws before the operation
 * is called, so a later bad option cannot leave the earlier ones applied.
 */
#include "definition/definition_commands.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "base/cli_command.h"
#include "base/file_path.h"
#include "base/text_codec.h"
#include "definition/create_database.h"
#include "definition/delete_database.h"
#include "definition/restructure.h"
#include "definition/retype.h"
#include "storage/parameter_file.h"

namespace morvane::definition {

namespace {

namespace fs = std::filesystem;
using storage::FieldType;

// The options of one command, as given; --label, --type and --width may repeat.
struct DefinitionArgs {
    // BASE without an extension for create, the .xml data file for the other three commands.
    std::string path;
    std::vector<std::string> labels;
    std::vector<std::string> types;
    std::vector<std::string> widths;
    // No value means the option was not given, which restructure reads as "keep the current
    // state"; that differs from an explicit "off".
    std::optional<std::string> readOnly;
    std::optional<std::string> cipher;
    std::optional<std::string> installFolder;
    bool yes = false;
};

// Because it never returns, a function with a result, such as TypeOf, can end in a call to it
// without a return statement.
[[noreturn]] void Usage(const std::string& what) {
    throw std::invalid_argument(what);
}

// "F05" (or "f05") -> 4.
int FieldIndexOf(const std::string& name) {
    // The exact length refuses "F5" and "F005", and both digits are checked here so that the
    // arithmetic below sees only 0 to 9.
    if (name.size() != 3 || (name[0] != 'F' && name[0] != 'f') || name[1] < '0' || name[1] > '9' ||
        name[2] < '0' || name[2] > '9')
        Usage("not a field name: " + name);
    const int n = (name[1] - '0') * 10 + (name[2] - '0');
    // "F00" and "F24" have the right shape but fail here. F23 passes as index 22, and it is left
    // to each option to accept or refuse it.
    if (n < 1 || n > 23) Usage("not a field name: " + name);
    return n - 1;
}

// "F05=value" -> {4, "value"}.
std::pair<int, std::string> FieldValue(const std::string& option, const std::string& text) {
    // Only the first equals sign separates, so "F05=a=b" gives index 4 and the value "a=b", and
    // "F05=" gives an empty value.
    const auto eq = text.find('=');
    if (eq == std::string::npos) Usage(option + " takes FIELD=VALUE, not " + text);
    return {FieldIndexOf(text.substr(0, eq)), text.substr(eq + 1)};
}

std::string LabelOf(int k, const std::string& utf8) {
    if (k > 21) Usage("F23 is the picture field and has no label of its own");
    std::string label = Utf8ToAnsi(utf8);
    // The length is taken after the conversion, where an accented letter is one byte; measured in
    // UTF-8 it would count as two and valid labels would be refused.
    if (label.size() > storage::kLabelSize) Usage("label of more than 15 characters: " + utf8);
    return label;
}

// F01 and F22 (indexes 0 and 21) are refused because they stay text, and F23 because it lies past
// the end of the type array.
FieldType TypeOf(int k, const std::string& word) {
    if (k < 1 || k > 20) Usage("only F02..F21 can change type");
    if (word == "number") return FieldType::Number;
    if (word == "text") return FieldType::Text;
    Usage("--type takes number or text, not " + word);
}

bool OnOff(const std::optional<std::string>& word, bool fallback) {
    // Anything but "on" counts as off; the IsMember check at registration stops other words before
    // they get here.
    return word ? *word == "on" : fallback;
}

std::string InstallFolder(const DefinitionArgs& a) {
    // Paths stay as the command line gives them.
    if (a.installFolder) return *a.installFolder;
    return PathString(InstallFolderBesideProgram());
}

std::string Ansi(const std::string& utf8) {
    return Utf8ToAnsi(utf8);
}

void Print(std::ostream& to, const std::string& ansi) {
    to << AnsiToUtf8(ansi) << "\n";
}

// Only an Information report goes to out and gives 0. Other kinds, a confirmation included, go to
// err and give the failure status.
int Show(const Report& report, std::ostream& out, std::ostream& err, int failure = 1) {
    const bool good = report.kind == MessageKind::Information;
    Print(good ? out : err, report.text);
    return good ? 0 : failure;
}

int CreateCommand(const DefinitionArgs& a, CliContext& cli) {
    NewDatabase request;
    request.basePath = a.path;
    request.installFolder = InstallFolder(a);
    // Options are applied in the order given, so when a field is named twice the later value
    // replaces the earlier one.
    for (const std::string& text : a.labels) {
        auto [k, value] = FieldValue("--label", text);
        // Since C++17 the right side of an assignment is evaluated first, so LabelOf refuses F23
        // before index 22 is used on the 22 labels.
        request.labels[static_cast<std::size_t>(k)] = LabelOf(k, value);
    }
    for (const std::string& text : a.types) {
        auto [k, value] = FieldValue("--type", text);
        request.types[static_cast<std::size_t>(k)] = TypeOf(k, value);
    }
    for (const std::string& text : a.widths) {
        auto [k, value] = FieldValue("--width", text);
        // The twelve width entries are not indexed by field alone: F05 goes to entry 4, but F23 (k
        // = 22) goes to entry 11. F12 has k = 11 and must be refused, or it would overwrite the
        // picture's width.
        if (k > 10 && k != 22) Usage("only F01..F11 and F23 have a width box");
        request.widthEntries[static_cast<std::size_t>(k == 22 ? kPhotoWidthEntry : k)] = Ansi(value);
    }
    return Show(DescribeCreate(CreateDatabase(request), cli.language), cli.out, cli.err);
}

// Starts from the definition on disk and overlays the options given, since the request carries a
// full set of labels and both states, not just the differences.
int RestructureCommand(const DefinitionArgs& a, CliContext& cli) {
    const std::string& path = a.path;
    if (a.labels.empty() && !a.readOnly && !a.cipher) Usage("restructure: nothing to change");
    Definition current;
    if (storage::FileStatus s = ReadDefinition(path, current); s != storage::FileStatus::Ok) {
        Print(cli.err, RestructureReadMessage(s, path));
        return 1;
    }
    Restructuring change;
    change.labels = current.labels;
    // The window keeps the labels of a protected database out of reach.
    if (!a.labels.empty() && current.readOnly)
        Usage("the database is protected: run restructure --read-only off first");
    for (const std::string& text : a.labels) {
        auto [k, value] = FieldValue("--label", text);
        change.labels[static_cast<std::size_t>(k)] = LabelOf(k, value);
    }
    change.readOnly = OnOff(a.readOnly, current.readOnly);
    change.ciphered = OnOff(a.cipher, current.ciphered);
    // Records that --cipher was given at all, even when it names the state the database already
    // has.
    change.cipherBoxClicked = a.cipher.has_value();
    return Show(DescribeRestructure(RestructureDatabase(path, change), cli.language), cli.out, cli.err);
}

int RetypeCommand(const DefinitionArgs& a, CliContext& cli) {
    Retyping request;
    request.dataPath = a.path;
    request.installFolder = InstallFolder(a);
    request.nonNumbersAccepted = a.yes;
    Definition current;
    if (storage::FileStatus s = ReadDefinition(request.dataPath, current); s != storage::FileStatus::Ok) {
        Print(cli.err, RetypeReadMessage(s, request.dataPath));
        return 1;
    }
    // Fields not named by a --type keep their present type; starting from a blank array would ask
    // for changes nobody requested.
    request.types = current.types;
    for (const std::string& text : a.types) {
        auto [k, value] = FieldValue("--type", text);
        request.types[static_cast<std::size_t>(k)] = TypeOf(k, value);
    }
    const RetypeResult result = RetypeDatabase(request);
    if (result.status == RetypeStatus::NeedsConfirmation) {
        // One --yes accepts all the fields together, so the question for each of them is printed
        // before the command stops.
        for (const NonNumberCount& count : result.nonNumbers)
            Print(cli.out, NonNumberQuestion(count, cli.language).text);
        return 3;
    }
    return Show(DescribeRetype(result, cli.language), cli.out, cli.err);
}

// Without --yes a deletable database only gets its question printed and status 3. The check comes
// first, so --yes cannot force the deletion of a database that fails it.
int DeleteCommand(const DefinitionArgs& a, CliContext& cli) {
    const std::string& path = a.path;
    const DeleteCheck check = CheckDeletable(path);
    const Report asked = DescribeDeleteCheck(check, cli.language);
    if (check.status != DeleteCheckStatus::Deletable) {
        Print(cli.err, asked.text);
        return 1;
    }
    if (!a.yes) {
        Print(cli.out, asked.text);
        return 3;
    }
    const DeleteResult result = DeleteDatabaseFiles(path);
    for (const std::string& deleted : result.deleted) Print(cli.out, deleted);
    for (const std::string& kept : result.notDeleted)
        Print(cli.err, NotDestroyedWarning(kept, cli.language).text);
    // Deletion can succeed in part: the deleted files are listed on out, the remaining ones on
    // err, and a single remaining file makes the status 1.
    return result.notDeleted.empty() ? 0 : 1;
}

constexpr const char* kFieldLabel = "F05=Ville: the label of a field (15 characters at most)";
constexpr const char* kFieldType = "F05=number or F05=text: the type of one of F02..F21";
constexpr const char* kInstallFolder = "the folder of the templates (default: the installed one)";

void AddInstallFolder(CLI::App& command, DefinitionArgs& a) {
    command.add_option("--install-folder", a.installFolder, kInstallFolder);
}

// take_all keeps each occurrence instead of only one. The option is returned so that the caller
// can add conditions, as retype does with required().
CLI::Option* AddRepeated(CLI::App& command, const char* name, std::vector<std::string>& values,
                         const char* description) {
    // One value an occurrence, so that a positional after it stays one.
    return command.add_option(name, values, description)->allow_extra_args(false)->take_all();
}

}  // namespace

// CLI11 writes through references into each DefinitionArgs, so the lambdas hold the shared pointer
// by value to keep it alive after this function returns. The context is captured by reference and
// must outlive the commands.
void AddDefinitionCommands(CLI::App& app, CliContext& cli) {
    const auto onOff = CLI::IsMember({"on", "off"});

    auto create = std::make_shared<DefinitionArgs>();
    CLI::App* c = app.add_subcommand("create", "new BASE.par and BASE.xml");
    c->add_option("BASE", create->path, "the new database's path without extension")->required();
    AddRepeated(*c, "--label", create->labels, kFieldLabel);
    AddRepeated(*c, "--type", create->types, kFieldType);
    AddRepeated(*c, "--width", create->widths, "F05=80: a column width of F01..F11 or F23");
    AddInstallFolder(*c, *create);
    OnCommand(*c, cli, [create, &cli] { return CreateCommand(*create, cli); });

    auto restructure = std::make_shared<DefinitionArgs>();
    c = app.add_subcommand("restructure", "change labels, protection and ciphering");
    c->add_option("FILE", restructure->path, "the database's data file (.xml)")->required();
    AddRepeated(*c, "--label", restructure->labels, kFieldLabel);
    c->add_option("--read-only", restructure->readOnly, "protect the database: on or off")->check(onOff);
    c->add_option("--cipher", restructure->cipher, "store the database ciphered: on or off")->check(onOff);
    // Parsing has not happened yet, so the path is still empty at this point and holds the file
    // only once the command line has been read.
    OnWritingCommand(*c, cli, restructure->path,
                     [restructure, &cli] { return RestructureCommand(*restructure, cli); });

    auto retype = std::make_shared<DefinitionArgs>();
    c = app.add_subcommand("retype", "change fields between text and number");
    c->add_option("FILE", retype->path, "the database's data file (.xml)")->required();
    // Required, so RetypeCommand needs no check for an empty request like the one in
    // RestructureCommand.
    AddRepeated(*c, "--type", retype->types, kFieldType)->required();
    c->add_flag("--yes", retype->yes, "go on when values are not numbers");
    AddInstallFolder(*c, *retype);
    OnWritingCommand(*c, cli, retype->path, [retype, &cli] { return RetypeCommand(*retype, cli); });

    auto remove = std::make_shared<DefinitionArgs>();
    c = app.add_subcommand("delete", "delete the database's files");
    c->add_option("FILE", remove->path, "the database's data file (.xml)")->required();
    c->add_flag("--yes", remove->yes, "answer the question yes");
    OnWritingCommand(*c, cli, remove->path, [remove, &cli] { return DeleteCommand(*remove, cli); });
}

}  // namespace morvane::definition
