#include "shell/cli.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string_view>

#include "definition/definition_commands.h"
#include "finding/filtering.h"
#include "finding/record_search.h"
#include "platform/dataset/dataset.h"
#include "shell/text_codec.h"
#include "shell/texts.h"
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
    "  save FILE.xml [--to OTHER.xml]        load and save through the record engine\n";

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
        {"--lang", true}, {"--order", true}, {"--format", true}, {"--to", true},
        {"--filter", true}, {"--pictures-only", false}};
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
        throw std::invalid_argument(o.command + (arguments == 1 ? " takes one database file" : " takes a database file and a word"));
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

void Load(Dataset& data, const std::string& path, char lang) {
    try {
        data.LoadFromFile(path);
    } catch (const DatasetError&) {
        throw CliFailure{Replace(Text(TextId::DatabaseIncorrectlyFormatted, lang), Utf8ToAnsi(path))};
    }
}

std::string MarkText(char mark) {
    if (mark == '\0') return "none";
    return std::string("'") + mark + "'";
}

int Info(const Options& o, std::ostream& out) {
    const std::string& path = OnePath(o);
    storage::ParameterSummary par = CheckParameterFile(path, o.language);
    Dataset data;
    Load(data, path, o.language);
    out << "identifier: " << AnsiToUtf8(par.identifier) << "\n";
    out << "read-only mark: " << MarkText(par.readOnlyMark) << "\n";
    out << "cipher mark: " << MarkText(par.cipherMark) << "\n";
    out << "save-pending mark: " << MarkText(par.savePendingMark) << "\n";
    for (int k = 0; k < storage::kFieldCount; ++k) {
        char name[4];
        std::snprintf(name, sizeof name, "F%02d", k + 1);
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
            case '"': out << "\\\""; break;
            case '\\': out << "\\\\"; break;
            case '\n': out << "\\n"; break;
            case '\r': out << "\\r"; break;
            case '\t': out << "\\t"; break;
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
            case '\t': s += "\\t"; break;
            case '\n': s += "\\n"; break;
            case '\r': s += "\\r"; break;
            case '\\': s += "\\\\"; break;
            default: s += c;
        }
    }
    return s;
}

// Loads the database and sets the order and the filters the options ask for,
// as the main window's commands would.
void LoadRecordSet(Dataset& data, const Options& o, std::size_t arguments) {
    const std::string& path = OnePath(o, arguments);
    CheckParameterFile(path, o.language);
    Load(data, path, o.language);
    try {
        data.SetIndexFieldNames(Utf8ToAnsi(Named(o, "--order", "F01;F02")));
    } catch (const DatasetError& e) {
        throw std::invalid_argument(std::string("--order: ") + e.what());
    }
    const bool picturesOnly = o.named.count("--pictures-only") > 0;
    if (picturesOnly) {
        const int pictures = data.FieldIndex("F23");
        data.SetOnFilterRecord(
            [pictures](const dataset::RecordAccess& r) { return finding::PictureFieldPasses(r.Text(pictures)); });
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

int Save(const Options& o, std::ostream&) {
    const std::string& path = OnePath(o);
    CheckParameterFile(path, o.language);
    Dataset data;
    Load(data, path, o.language);
    const std::string target = Named(o, "--to", path);
    try {
        data.SaveToFile(target);
    } catch (const DatasetError& e) {
        throw CliFailure{"Write error on file :\n\n " + Utf8ToAnsi(target) + "\n\n" + e.what()};
    }
    return 0;
}

} // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (auto status = definition::RunDefinitionCommand(args, out, err)) return *status;
    Options o;
    try {
        o = ParseOptions(args);
        if (o.command == "info") return Info(o, out);
        if (o.command == "rows") return Rows(o, out);
        if (o.command == "save") return Save(o, out);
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

} // namespace morvane
