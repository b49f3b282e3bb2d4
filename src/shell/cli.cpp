#include "shell/cli.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "base/text_codec.h"
#include "base/texts.h"
#include "definition/definition_commands.h"
#include "finding/filtering.h"
#include "finding/record_search.h"
#include "platform/dataset/dataset.h"
#include "storage/cipher.h"
#include "storage/database_session.h"
#include "storage/parameter_summary.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using dataset::Dataset;
using dataset::DatasetError;
using dataset::FieldKind;

constexpr const char* kUsage =
    "usage: morvane-cli [--lang fr|en] COMMAND ...\n"
    "  info FILE.xml                         identifier, marks, fields, record count\n"
    "  rows FILE.xml [--order F05;F01] [--filter EXPR] [--pictures-only] [--format json|tsv]\n"
    "  locate FILE.xml WORD [--order ..] [--filter ..]   first record whose F01 begins with WORD\n"
    "  search FILE.xml WORD [--order ..] [--filter ..]   every record that contains WORD\n"
    "  save FILE.xml [--to OTHER.xml]        load and save through the record engine, ciphered\n"
    "                                        under --key when the cipher mark is 'C'\n"
    "  cipher FILE.xml --key KEY             write FILE.cip beside it\n"
    "  decipher FILE.cip --key KEY           write FILE.xml beside it\n"
    "  Every command that reads a database reads a ciphered FILE.cip with --key KEY.\n";

// A failure the command reports with one of the program's messages.
struct CliFailure {
    std::string message;  // Windows-1252
    int status = 1;
};

struct Options {
    char language = 'F';
    std::string command;
    std::vector<std::string> positional;
    std::map<std::string, std::string> named;
};

std::string Replace(std::string text, const std::string& value) {
    if (auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, value);
    return text;
}

Options ParseOptions(const std::vector<std::string>& args) {
    static const std::map<std::string, bool> known = {
        {"--lang", true}, {"--order", true},  {"--format", true},        {"--to", true},
        {"--key", true},  {"--filter", true}, {"--pictures-only", false}};
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) == 0) {
            std::string name = a, value;
            if (auto eq = a.find('='); eq != std::string::npos) {
                name = a.substr(0, eq);
                value = a.substr(eq + 1);
            } else if (known.count(name) && known.at(name)) {
                if (i + 1 >= args.size()) throw std::invalid_argument("missing value for " + name);
                value = args[++i];
            }
            if (!known.count(name)) throw std::invalid_argument("unknown option " + name);
            o.named[name] = value;
        } else if (o.command.empty()) {
            o.command = a;
        } else {
            o.positional.push_back(a);
        }
    }
    if (auto it = o.named.find("--lang"); it != o.named.end()) {
        if (it->second == "fr")
            o.language = 'F';
        else if (it->second == "en")
            o.language = 'E';
        else
            throw std::invalid_argument("--lang takes fr or en");
    }
    return o;
}

std::string Named(const Options& o, const std::string& name, const std::string& fallback = {}) {
    auto it = o.named.find(name);
    return it == o.named.end() ? fallback : it->second;
}

const std::string& OnePath(const Options& o, std::size_t arguments = 1) {
    if (o.positional.size() != arguments)
        throw std::invalid_argument(
            o.command + (arguments == 1 ? " takes one database file" : " takes a database file and a word"));
    return o.positional.front();
}

// The checks the open command makes before loading: the parameter file exists
// and is not a 16-field one.
storage::ParameterSummary CheckParameterFile(const std::string& dataPath, char lang) {
    storage::ParameterSummary summary;
    const std::string parPath = storage::CompanionPath(dataPath, "par");
    storage::FileStatus status = storage::ReadParameterSummary(parPath, summary);
    if (status == storage::FileStatus::OpenFailed) throw CliFailure{Text(TextId::ParFileNotFound, lang)};
    if (storage::IsSixteenFieldIdentifier(summary.identifier))
        throw CliFailure{Text(TextId::SixteenFieldDatabase, lang)};
    return summary;
}

void Load(Dataset& data, const std::string& path, char lang, const std::string& shownPath) {
    try {
        data.LoadFromFile(path);
    } catch (const DatasetError&) {
        throw CliFailure{Replace(Text(TextId::DatabaseIncorrectlyFormatted, lang), Utf8ToAnsi(shownPath))};
    }
}

// The key as the key box would hold it.
std::string Key(const Options& o) {
    return Utf8ToAnsi(Named(o, "--key"));
}

// A folder of our own for plaintext that must not outlive the command.
class PrivateFolder {
public:
    PrivateFolder() {
        std::random_device random;
        std::error_code ec;
        const fs::path base = fs::temp_directory_path(ec);
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, "morvane-%08x%08x", random(), random());
            fs::path candidate = base / name;
            if (fs::create_directory(candidate, ec) && !ec) path_ = candidate;
        }
        if (path_.empty())
            throw CliFailure{"Cannot create a temporary folder in " + Utf8ToAnsi(base.string())};
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    ~PrivateFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    fs::path File(const char* name) const { return path_ / name; }

private:
    fs::path path_;
};

// A plain data file, or a ciphered one through a plaintext that lives only in
// a private folder while it is read.
void Load(Dataset& data, const Options& o, const std::string& path) {
    if (!storage::HasSuffix(path, ".cip")) return Load(data, path, o.language, path);
    const std::string key = Key(o);
    if (!storage::KeyIsValid(key)) throw CliFailure{Text(TextId::OpenKeyInvalid, o.language)};
    PrivateFolder folder;
    const fs::path plain = folder.File("data.xml");
    const storage::WorkingFileStatus status = storage::DecipherWorkingFile(path, plain, key);
    if (status != storage::WorkingFileStatus::kOk)
        throw CliFailure{storage::WorkingFileMessage(status, o.language)};
    Load(data, plain.string(), o.language, path);
}

void RemoveFileIfThere(const std::string& path) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) fs::remove(path, ec);
}

std::string MarkText(char mark) {
    if (mark == '\0') return "none";
    return std::string("'") + mark + "'";
}

int Info(const Options& o, std::ostream& out) {
    const std::string& path = OnePath(o);
    storage::ParameterSummary par = CheckParameterFile(path, o.language);
    Dataset data;
    Load(data, o, path);
    out << "identifier: " << AnsiToUtf8(par.identifier) << "\n";
    out << "read-only mark: " << MarkText(par.readOnlyMark) << "\n";
    out << "cipher mark: " << MarkText(par.cipherMark) << "\n";
    out << "save-pending mark: " << MarkText(par.savePendingMark) << "\n";
    for (int k = 0; k < storage::kFieldCount; ++k) {
        const std::string name = storage::FieldName(k);
        const int field = data.FieldIndex(name);
        const bool number = field >= 0 && data.Field(field).kind == FieldKind::Number;
        out << name << "\t" << AnsiToUtf8(par.labels[k]) << "\t" << (number ? "number" : "text") << "\t"
            << par.widths[k] << "\n";
    }
    out << "records: " << data.RecordCount() << "\n";
    return 0;
}

void JsonString(std::ostream& out, std::string_view utf8) {
    out << '"';
    for (unsigned char c : utf8) {
        switch (c) {
            case '"':
                out << "\\\"";
                break;
            case '\\':
                out << "\\\\";
                break;
            case '\n':
                out << "\\n";
                break;
            case '\r':
                out << "\\r";
                break;
            case '\t':
                out << "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out << buf;
                } else {
                    out << static_cast<char>(c);
                }
        }
    }
    out << '"';
}

std::string TsvEscape(std::string_view utf8) {
    std::string s;
    for (char c : utf8) {
        switch (c) {
            case '\t':
                s += "\\t";
                break;
            case '\n':
                s += "\\n";
                break;
            case '\r':
                s += "\\r";
                break;
            case '\\':
                s += "\\\\";
                break;
            default:
                s += c;
        }
    }
    return s;
}

// Loads the database and sets the order and the filters the options ask for,
// as the main window's commands would.
void LoadRecordSet(Dataset& data, const Options& o, std::size_t arguments) {
    const std::string& path = OnePath(o, arguments);
    CheckParameterFile(path, o.language);
    Load(data, o, path);
    try {
        data.SetIndexFieldNames(Utf8ToAnsi(Named(o, "--order", "F01;F02")));
    } catch (const DatasetError& e) {
        throw std::invalid_argument(std::string("--order: ") + e.what());
    }
    const bool picturesOnly = o.named.count("--pictures-only") > 0;
    if (picturesOnly) {
        const int pictures = data.FieldIndex("F23");
        data.SetOnFilterRecord([pictures](const dataset::RecordAccess& r) {
            return finding::PictureFieldPasses(r.Text(pictures));
        });
    }
    std::string expression = picturesOnly ? finding::kPicturesOnlyExpression : "";
    if (o.named.count("--filter")) expression = Utf8ToAnsi(Named(o, "--filter"));
    if (!picturesOnly && !o.named.count("--filter")) return;
    try {
        finding::ApplyFilterExpression(data, expression);
    } catch (const dataset::FilterSyntaxError&) {
        throw CliFailure{Text(TextId::FilterArgumentNotValid, o.language)};
    }
}

// Position counted from 1 in the current order, then F01.
void PrintHit(std::ostream& out, const Dataset& data, int row) {
    out << row + 1 << "\t" << AnsiToUtf8(data.DisplayText(row, 0)) << "\n";
}

int Locate(const Options& o, std::ostream& out) {
    Dataset data;
    LoadRecordSet(data, o, 2);
    const std::string word = Utf8ToAnsi(o.positional[1]);
    if (!data.Locate("F01", word, {.caseInsensitive = true, .partialKey = true}))
        throw CliFailure{Replace(Text(TextId::ColumnOneNotFound, o.language), word)};
    PrintHit(out, data, data.RecNo() - 1);
    return 0;
}

int Search(const Options& o, std::ostream& out) {
    Dataset data;
    LoadRecordSet(data, o, 2);
    std::vector<int> columns(static_cast<std::size_t>(data.FieldCount()));
    for (std::size_t c = 0; c < columns.size(); ++c) columns[c] = static_cast<int>(c);
    const finding::RecordSearch search(Utf8ToAnsi(o.positional[1]), columns);
    for (int row = search.FindRow(data, 0, data.RecordCount()); row >= 0;
         row = search.FindRow(data, row + 1, data.RecordCount()))
        PrintHit(out, data, row);
    return 0;
}

int Rows(const Options& o, std::ostream& out) {
    const std::string format = Named(o, "--format", "json");
    if (format != "json" && format != "tsv") throw std::invalid_argument("--format takes json or tsv");
    Dataset data;
    LoadRecordSet(data, o, 1);
    const int fields = data.FieldCount();
    if (format == "tsv") {
        for (int f = 0; f < fields; ++f) out << (f ? "\t" : "") << data.Field(f).name;
        out << "\n";
    }
    for (int row = 0; row < data.RecordCount(); ++row) {
        if (format == "json") out << '{';
        for (int f = 0; f < fields; ++f) {
            std::string_view text = data.DisplayText(row, f);
            if (format == "tsv") {
                out << (f ? "\t" : "") << TsvEscape(AnsiToUtf8(text));
                continue;
            }
            if (f) out << ',';
            JsonString(out, data.Field(f).name);
            out << ':';
            if (text.empty()) {
                out << "null";
            } else if (data.Field(f).kind == FieldKind::Number) {
                const double v = data.Record(row).Number(f);
                if (std::isfinite(v))
                    out << text;
                else
                    out << "null";
            } else {
                JsonString(out, AnsiToUtf8(text));
            }
        }
        out << (format == "json" ? "}\n" : "\n");
    }
    return 0;
}

void SaveTo(Dataset& data, const std::string& path, const std::string& shownPath) {
    try {
        data.SaveToFile(path);
    } catch (const DatasetError& e) {
        throw CliFailure{"Write error on file :\n\n " + Utf8ToAnsi(shownPath) + "\n\n" + e.what()};
    }
}

// As the Save command followed by a close: ciphered under --key when the
// target's cipher mark is 'C' (its plain files then deleted), plain otherwise
// (a ".cip" saved in place then deleted with its backup); the save-pending
// mark consumed.
int Save(const Options& o, std::ostream&) {
    const std::string& path = OnePath(o);
    CheckParameterFile(path, o.language);
    const bool fromCiphered = storage::HasSuffix(path, ".cip");
    const bool elsewhere = o.named.count("--to") != 0;
    const std::string target = Named(o, "--to", fromCiphered ? storage::CompanionPath(path, "xml") : path);
    if (storage::HasSuffix(target, ".cip"))
        throw std::invalid_argument("--to names the plain data file (.xml)");
    const std::string targetPar = storage::CompanionPath(target, "par");
    char cipherMark = '\0';
    if (storage::ReadMark(targetPar, storage::Mark::Cipher, cipherMark) != storage::FileStatus::Ok)
        cipherMark = '\0';
    const std::string key = Key(o);
    // Refused before anything is written.
    if (cipherMark == 'C' && !storage::KeyIsValid(key))
        throw CliFailure{Text(TextId::SaveKeyInvalid, o.language)};

    Dataset data;
    Load(data, o, path);
    if (cipherMark == 'C') {
        PrivateFolder folder;
        const fs::path plain = folder.File("data.xml");
        SaveTo(data, plain.string(), target);
        const storage::CipherStatus status =
            storage::EncipherFile(plain, storage::CompanionPath(target, "cip"), key);
        if (status != storage::CipherStatus::kOk)
            throw CliFailure{storage::EncipherMessage(status, o.language)};
        for (const std::string& stale : {target, target + ".bak", target + ".bak2"}) RemoveFileIfThere(stale);
    } else {
        SaveTo(data, target, target);
        if (fromCiphered && !elsewhere) {
            RemoveFileIfThere(path);
            RemoveFileIfThere(path + ".bak");
        }
    }
    storage::WriteMark(targetPar, storage::Mark::SavePending, ' ');
    return 0;
}

int Cipher(const Options& o) {
    const std::string& path = OnePath(o);
    if (!storage::HasSuffix(path, ".xml")) throw std::invalid_argument("cipher takes a .xml data file");
    const std::string key = Key(o);
    if (!storage::KeyIsValid(key)) throw CliFailure{Text(TextId::SaveKeyInvalid, o.language)};
    const storage::CipherStatus status =
        storage::EncipherFile(path, storage::CompanionPath(path, "cip"), key);
    if (status != storage::CipherStatus::kOk) throw CliFailure{storage::EncipherMessage(status, o.language)};
    return 0;
}

int Decipher(const Options& o) {
    const std::string& path = OnePath(o);
    if (!storage::HasSuffix(path, ".cip")) throw std::invalid_argument("decipher takes a .cip data file");
    const std::string key = Key(o);
    if (!storage::KeyIsValid(key)) throw CliFailure{Text(TextId::OpenKeyInvalid, o.language)};
    const storage::WorkingFileStatus status =
        storage::DecipherWorkingFile(path, storage::CompanionPath(path, "xml"), key);
    if (status != storage::WorkingFileStatus::kOk)
        throw CliFailure{storage::WorkingFileMessage(status, o.language)};
    return 0;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (auto status = definition::RunDefinitionCommand(args, out, err)) return *status;
    Options o;
    try {
        o = ParseOptions(args);
        if (o.command == "info") return Info(o, out);
        if (o.command == "rows") return Rows(o, out);
        if (o.command == "save") return Save(o, out);
        if (o.command == "cipher") return Cipher(o);
        if (o.command == "decipher") return Decipher(o);
        if (o.command == "locate") return Locate(o, out);
        if (o.command == "search") return Search(o, out);
        if (o.command.empty() || o.command == "help" || o.command == "--help") {
            (o.command.empty() ? err : out) << kUsage << definition::kDefinitionUsage;
            return o.command.empty() ? 2 : 0;
        }
        throw std::invalid_argument("unknown command " + o.command);
    } catch (const CliFailure& f) {
        err << AnsiToUtf8(f.message) << "\n";
        return f.status;
    } catch (const std::invalid_argument& e) {
        err << "morvane-cli: " << e.what() << "\n" << kUsage << definition::kDefinitionUsage;
        return 2;
    }
}

}  // namespace morvane
