#include "definition/definition_commands.h"

#include <filesystem>
#include <ostream>
#include <set>
#include <stdexcept>
#include <system_error>

#include "base/file_path.h"
#include "base/text_codec.h"
#include "definition/create_database.h"
#include "definition/delete_database.h"
#include "definition/restructure.h"
#include "definition/retype.h"
#include "storage/parameter_file.h"

namespace morvane::definition {

const char* const kDefinitionUsage =
    "  create BASE --label F01=.. --label F02=.. [--type F05=number|text] [--width F05=80]\n"
    "         [--install-folder DIR]          new BASE.par and BASE.xml\n"
    "  restructure FILE.xml [--label F05=..] [--read-only on|off] [--cipher on|off]\n"
    "  retype FILE.xml --type F05=number|text ... [--yes] [--install-folder DIR]\n"
    "  delete FILE.xml [--yes]\n";

namespace {

namespace fs = std::filesystem;
using storage::FieldType;

const std::set<std::string> kValued = {"--lang",      "--label",  "--type",          "--width",
                                       "--read-only", "--cipher", "--install-folder"};
const std::set<std::string> kFlags = {"--yes"};

[[noreturn]] void Usage(const std::string& what) {
    throw std::invalid_argument(what);
}

// "F05" (or "f05") -> 4.
int FieldIndexOf(const std::string& name) {
    if (name.size() != 3 || (name[0] != 'F' && name[0] != 'f') || name[1] < '0' || name[1] > '9' ||
        name[2] < '0' || name[2] > '9')
        Usage("not a field name: " + name);
    const int n = (name[1] - '0') * 10 + (name[2] - '0');
    if (n < 1 || n > 23) Usage("not a field name: " + name);
    return n - 1;
}

// "F05=value" -> {4, "value"}.
std::pair<int, std::string> FieldValue(const std::string& option, const std::string& text) {
    const auto eq = text.find('=');
    if (eq == std::string::npos) Usage(option + " takes FIELD=VALUE, not " + text);
    return {FieldIndexOf(text.substr(0, eq)), text.substr(eq + 1)};
}

std::string LabelOf(int k, const std::string& utf8) {
    if (k > 21) Usage("F23 is the picture field and has no label of its own");
    std::string label = Utf8ToAnsi(utf8);
    if (label.size() > storage::kLabelSize) Usage("label of more than 15 characters: " + utf8);
    return label;
}

FieldType TypeOf(int k, const std::string& word) {
    if (k < 1 || k > 20) Usage("only F02..F21 can change type");
    if (word == "number") return FieldType::Number;
    if (word == "text") return FieldType::Text;
    Usage("--type takes number or text, not " + word);
}

bool OnOff(const std::string& option, const std::string& word) {
    if (word == "on") return true;
    if (word == "off") return false;
    Usage(option + " takes on or off");
}

const std::string& OnePath(const CliArgs& a) {
    if (a.positional.size() != 1) Usage(a.command + " takes one database file");
    return a.positional.front();
}

bool Has(const CliArgs& a, const std::string& name) {
    for (const auto& [n, v] : a.options)
        if (n == name) return true;
    return false;
}

std::string Last(const CliArgs& a, const std::string& name, const std::string& fallback) {
    std::string value = fallback;
    for (const auto& [n, v] : a.options)
        if (n == name) value = v;
    return value;
}

void Only(const CliArgs& a, std::initializer_list<const char*> allowed) {
    for (const auto& [n, v] : a.options) {
        if (n == "--lang") continue;
        bool ok = false;
        for (const char* name : allowed) ok = ok || n == name;
        if (!ok) Usage(n + " does not apply to " + a.command);
    }
}

std::string InstallFolder(const CliArgs& a) {
    if (Has(a, "--install-folder")) return Utf8ToAnsi(Last(a, "--install-folder", ""));
    return DefaultInstallFolder();
}

std::string Ansi(const std::string& utf8) {
    return Utf8ToAnsi(utf8);
}

void Print(std::ostream& to, const std::string& ansi) {
    to << AnsiToUtf8(ansi) << "\n";
}

int Show(const Report& report, std::ostream& out, std::ostream& err, int failure = 1) {
    const bool good = report.kind == BoxKind::Information;
    Print(good ? out : err, report.text);
    return good ? 0 : failure;
}

}  // namespace

CliArgs ParseCliArgs(const std::vector<std::string>& args) {
    CliArgs a;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.rfind("--", 0) != 0) {
            (a.command.empty() ? a.command : a.positional.emplace_back()) = arg;
            continue;
        }
        std::string name = arg, value;
        const auto eq = arg.find('=');
        if (eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        if (kFlags.count(name)) {
            if (eq != std::string::npos) Usage(name + " takes no value");
        } else if (kValued.count(name)) {
            if (eq == std::string::npos) {
                if (i + 1 >= args.size()) Usage("missing value for " + name);
                value = args[++i];
            }
        } else {
            Usage("unknown option " + name);
        }
        a.options.emplace_back(name, value);
    }
    const std::string lang = Last(a, "--lang", "fr");
    if (lang != "fr" && lang != "en") Usage("--lang takes fr or en");
    a.language = lang == "fr" ? 'F' : 'E';
    return a;
}

int CreateCommand(const CliArgs& a, std::ostream& out, std::ostream& err) {
    Only(a, {"--label", "--type", "--width", "--install-folder"});
    NewDatabase request;
    request.basePath = Ansi(OnePath(a));
    request.installFolder = InstallFolder(a);
    for (const auto& [name, text] : a.options) {
        if (name == "--label") {
            auto [k, value] = FieldValue(name, text);
            request.labels[static_cast<std::size_t>(k)] = LabelOf(k, value);
        } else if (name == "--type") {
            auto [k, value] = FieldValue(name, text);
            request.types[static_cast<std::size_t>(k)] = TypeOf(k, value);
        } else if (name == "--width") {
            auto [k, value] = FieldValue(name, text);
            if (k > 10 && k != 22) Usage("only F01..F11 and F23 have a width box");
            request.widthEntries[static_cast<std::size_t>(k == 22 ? kPhotoWidthEntry : k)] = Ansi(value);
        }
    }
    return Show(DescribeCreate(CreateDatabase(request), a.language), out, err);
}

int RestructureCommand(const CliArgs& a, std::ostream& out, std::ostream& err) {
    Only(a, {"--label", "--read-only", "--cipher"});
    const std::string path = Ansi(OnePath(a));
    if (a.options.size() == static_cast<std::size_t>(Has(a, "--lang") ? 1 : 0))
        Usage("restructure: nothing to change");
    Definition current;
    if (storage::FileStatus s = ReadDefinition(path, current); s != storage::FileStatus::Ok) {
        Print(err, RestructureReadMessage(s, path));
        return 1;
    }
    Restructuring change;
    change.labels = current.labels;
    change.readOnly = current.readOnly;
    change.ciphered = current.ciphered;
    for (const auto& [name, text] : a.options) {
        if (name == "--label") {
            // The window keeps the labels of a protected database out of reach.
            if (current.readOnly) Usage("the database is protected: run restructure --read-only off first");
            auto [k, value] = FieldValue(name, text);
            change.labels[static_cast<std::size_t>(k)] = LabelOf(k, value);
        } else if (name == "--read-only") {
            change.readOnly = OnOff(name, text);
        } else if (name == "--cipher") {
            change.ciphered = OnOff(name, text);
            change.cipherBoxClicked = true;
        }
    }
    return Show(DescribeRestructure(RestructureDatabase(path, change), a.language), out, err);
}

int RetypeCommand(const CliArgs& a, std::ostream& out, std::ostream& err) {
    Only(a, {"--type", "--yes", "--install-folder"});
    if (!Has(a, "--type")) Usage("retype: give at least one --type");
    Retyping request;
    request.dataPath = Ansi(OnePath(a));
    request.installFolder = InstallFolder(a);
    request.nonNumbersAccepted = Has(a, "--yes");
    Definition current;
    if (storage::FileStatus s = ReadDefinition(request.dataPath, current); s != storage::FileStatus::Ok) {
        Print(err, RetypeReadMessage(s, request.dataPath));
        return 1;
    }
    request.types = current.types;
    for (const auto& [name, text] : a.options) {
        if (name != "--type") continue;
        auto [k, value] = FieldValue(name, text);
        request.types[static_cast<std::size_t>(k)] = TypeOf(k, value);
    }
    const RetypeResult result = RetypeDatabase(request);
    if (result.status == RetypeStatus::NeedsConfirmation) {
        for (const NonNumberCount& count : result.nonNumbers)
            Print(out, NonNumberQuestion(count, a.language).text);
        return 3;
    }
    return Show(DescribeRetype(result, a.language), out, err);
}

int DeleteCommand(const CliArgs& a, std::ostream& out, std::ostream& err) {
    Only(a, {"--yes"});
    const std::string path = Ansi(OnePath(a));
    const DeleteCheck check = CheckDeletable(path);
    const Report asked = DescribeDeleteCheck(check, a.language);
    if (check.status != DeleteCheckStatus::Deletable) {
        Print(err, asked.text);
        return 1;
    }
    if (!Has(a, "--yes")) {
        Print(out, asked.text);
        return 3;
    }
    const DeleteResult result = DeleteDatabaseFiles(path);
    for (const std::string& deleted : result.deleted) Print(out, deleted);
    for (const std::string& kept : result.notDeleted) Print(err, NotDestroyedWarning(kept, a.language).text);
    return result.notDeleted.empty() ? 0 : 1;
}

std::optional<int> RunDefinitionCommand(const std::vector<std::string>& args, std::ostream& out,
                                        std::ostream& err) {
    // The command is the first word that is neither an option nor the value of --lang.
    std::string command;
    for (std::size_t i = 0; i < args.size() && command.empty(); ++i) {
        if (args[i] == "--lang")
            ++i;
        else if (args[i].rfind("--", 0) != 0)
            command = args[i];
    }
    if (command != "create" && command != "restructure" && command != "retype" && command != "delete")
        return std::nullopt;
    try {
        const CliArgs a = ParseCliArgs(args);
        if (a.command == "create") return CreateCommand(a, out, err);
        if (a.command == "restructure") return RestructureCommand(a, out, err);
        if (a.command == "retype") return RetypeCommand(a, out, err);
        return DeleteCommand(a, out, err);
    } catch (const std::invalid_argument& e) {
        err << "morvane-cli: " << e.what() << "\n" << kDefinitionUsage;
        return 2;
    }
}

std::string DefaultInstallFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return FromFsPath(fs::current_path(ec) / "");
    return FromFsPath((exe.parent_path() / ".." / "share" / "morvane" / "").lexically_normal());
}

}  // namespace morvane::definition
