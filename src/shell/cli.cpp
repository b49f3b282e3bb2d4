/*
 * Runs one command on a database from the command line and turns its outcome into an exit status.
 * RunCli builds the parser, where each command stores its options in a shared structure and
 * registers an action, then parses, sweeps old temporaries and calls the chosen action. The
 * reading commands check the parameter file, load the records and print to the output stream, with
 * remarks on the error stream. The writing commands change data file, marks and old files in a
 * fixed order. Commands stop by throwing: CliFailure carries a message and status,
 * std::invalid_argument becomes a usage error.
 */
#include "shell/cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "base/atomic_file.h"
#include "base/cli_command.h"
#include "base/file_path.h"
#include "base/private_folder.h"
#include "base/text_codec.h"
#include "base/texts.h"
#include "base/version.h"
#include "converter/converter_commands.h"
#include "definition/definition_commands.h"
#include "exchange/exchange_commands.h"
#include "exchange/sheet_commands.h"
#include "finding/filtering.h"
#include "finding/record_search.h"
#include "platform/dataset/dataset.h"
#include "reports/report_commands.h"
#include "shell/cli_progress.h"
#include "storage/cipher.h"
#include "storage/database_loader.h"
#include "storage/database_session.h"
#include "storage/parameter_summary.h"
#include "view/view_commands.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using dataset::Dataset;
using dataset::DatasetError;
using dataset::FieldKind;

// Where a command reads its database, and the key of a ciphered one.
struct DatabaseArgs {
    std::string path;
    std::string key;  // UTF-8, as typed
};

// The record set of rows, locate and search.
struct RecordSetArgs {
    DatabaseArgs database;
    // Stays empty for rows, which registers no WORD argument.
    std::string word;
    std::string order = "F01;F02";
    // Absent and empty are different: a filter that was given, even an empty one, replaces the
    // pictures-only expression in LoadRecordSet.
    std::optional<std::string> filter;
    bool picturesOnly = false;
    std::string format = "json";
};

struct SaveArgs {
    DatabaseArgs database;
    // When absent the database is saved in place, which for a .cip source means the .xml beside
    // it.
    std::optional<std::string> to;
};

// The checks the open command makes before loading: the parameter file exists
// and is neither a 16-field one nor cut short.
storage::ParameterSummary CheckParameterFile(const std::string& dataPath, char lang) {
    storage::ParameterSummary summary;
    const std::string parPath = storage::CompanionPath(dataPath, "par");
    storage::FileStatus status = storage::ReadParameterSummary(parPath, summary);
    if (status == storage::FileStatus::OpenFailed) throw CliFailure{Text(TextId::ParFileNotFound, lang)};
    // Tested before the UnexpectedContent status, so that a 16-field file gets its own message
    // even if the reader also finds its content unexpected.
    if (storage::IsSixteenFieldIdentifier(summary.identifier))
        throw CliFailure{Text(TextId::SixteenFieldDatabase, lang)};
    if (status == storage::FileStatus::UnexpectedContent)
        throw CliFailure{FillInPath(Text(TextId::ParFileDamaged, lang), parPath)};
    return summary;
}

// The key as the key box would hold it.
std::string Key(const DatabaseArgs& d) {
    return Utf8ToAnsi(d.key);
}

// The file a command works on, as its first argument names it.
std::string FirstArgument(const CLI::App& app) {
    // get_subcommands() without arguments lists the commands found by the parse, so only the
    // chosen command's positionals are examined. The result is empty if none was filled in, and
    // RunCli uses it to name a file when memory runs out.
    for (const CLI::App* command : app.get_subcommands())
        for (const CLI::Option* option : command->get_options())
            if (option->get_positional() && !option->results().empty()) return option->results().front();
    return {};
}

// Replaces a bad_alloc caught while saving, so that the message names the file being written. One
// that escapes elsewhere reaches RunCli, which can only name the command's first argument.
[[noreturn]] void NotEnoughMemory(const std::string& path, char language) {
    throw CliFailure{FillInPath(Text(TextId::NotEnoughMemory, language), path)};
}

// A plain data file, or a ciphered one whose plaintext never reaches the disk.
void Load(Dataset& data, const DatabaseArgs& d, char language) {
    const std::string& path = d.path;
    if (const storage::LoadResult r = storage::LoadRecords(path, Key(d), data); !r.Ok())
        throw CliFailure{storage::LoadMessage(r, path, language)};
}

// The values the load took as empty or cut, told on stderr as the open tells them.
void TellLoadReport(const Dataset& data, const storage::ParameterSummary& par, CliContext& cli) {
    const dataset::LoadReport& report = data.LastLoadReport();
    // The message goes to the error stream so that the rows printed on the output stream can still
    // be read by another program. The labels from the parameter file let it name the columns.
    if (!report.Empty())
        cli.err << AnsiToUtf8(storage::LoadReportMessage(report, par.labels, cli.language)) << "\n";
}

// The engine's bytes, ciphered on their way to the disk.
void SaveCiphered(Dataset& data, const std::string& cipheredPath, const std::string& key, char language) {
    storage::CipherStatus status = storage::CipherStatus::kOk;
    try {
        status = storage::SaveCipheredRecords(data, cipheredPath, key);
    } catch (const std::bad_alloc&) {
        NotEnoughMemory(cipheredPath, language);
    }
    if (status != storage::CipherStatus::kOk) throw CliFailure{storage::EncipherMessage(status, language)};
}

// The error_code overloads do not throw, so a file that is not there is no error. The regular-file
// test leaves a directory of the same name alone.
void RemoveFileIfThere(const std::string& path) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) fs::remove(path, ec);
}

// A null character stands for no mark at all, while a blank mark, as Save and Decipher write, is
// printed as ' ' in quotes. The two can thus be told apart in the listing.
std::string MarkText(char mark) {
    if (mark == '\0') return "none";
    return std::string("'") + mark + "'";
}

int Info(const DatabaseArgs& d, CliContext& cli) {
    std::ostream& out = cli.out;
    // Comes before the load, so a missing or damaged parameter file is reported as such and no
    // records are read for nothing.
    storage::ParameterSummary par = CheckParameterFile(d.path, cli.language);
    Dataset data;
    Load(data, d, cli.language);
    TellLoadReport(data, par, cli);
    out << "identifier: " << AnsiToUtf8(par.identifier) << "\n";
    out << "read-only mark: " << MarkText(par.readOnlyMark) << "\n";
    out << "cipher mark: " << MarkText(par.cipherMark) << "\n";
    out << "save-pending mark: " << MarkText(par.savePendingMark) << "\n";
    for (int k = 0; k < storage::kFieldCount; ++k) {
        const std::string name = storage::FieldName(k);
        // Labels and widths come from the parameter file but the kind comes from the loaded data.
        // A field the data does not have gives a negative index and is listed as text.
        const int field = data.FieldIndex(name);
        const bool number = field >= 0 && data.Field(field).kind == FieldKind::Number;
        out << name << "\t" << AnsiToUtf8(par.labels[k]) << "\t" << (number ? "number" : "text") << "\t"
            << par.widths[k] << "\n";
    }
    out << "records: " << data.RecordCount() << "\n";
    return 0;
}

// Loads the database and sets the order and the filters the options ask for,
// as the main window's commands would.
void LoadRecordSet(Dataset& data, const RecordSetArgs& a, CliContext& cli) {
    const char language = cli.language;
    const storage::ParameterSummary par = CheckParameterFile(a.database.path, language);
    Load(data, a.database, language);
    TellLoadReport(data, par, cli);
    try {
        data.SetIndexFieldNames(Utf8ToAnsi(a.order));
    } catch (const DatasetError& e) {
        // An unusable sort order counts as a usage error and ends with status 2, whereas a bad
        // filter below is thrown as a CliFailure.
        throw std::invalid_argument(std::string("--order: ") + e.what());
    }
    const bool picturesOnly = a.picturesOnly;
    if (picturesOnly) {
        // Looked up once and captured by value, because the data set keeps the callback after this
        // function has returned.
        const int pictures = data.FieldIndex("F23");
        data.SetOnFilterRecord([pictures](const dataset::RecordAccess& r) {
            return finding::PictureFieldPasses(r.Text(pictures));
        });
    }
    // The callback above and this expression are set separately. With --pictures-only alone the
    // built-in expression is used; adding --filter "F09>30" replaces that expression but leaves
    // the callback in place. With neither option nothing is applied and every record stays in the
    // set.
    std::string expression = picturesOnly ? finding::kPicturesOnlyExpression : "";
    if (a.filter) expression = Utf8ToAnsi(*a.filter);
    if (!picturesOnly && !a.filter) return;
    try {
        finding::ApplyFilterExpression(data, expression);
    } catch (const dataset::FilterSyntaxError&) {
        throw CliFailure{Text(TextId::FilterArgumentNotValid, language)};
    }
}

// Position counted from 1 in the current order, then F01.
void PrintHit(std::ostream& out, const Dataset& data, int row) {
    out << row + 1 << "\t" << AnsiToUtf8(data.DisplayText(row, 0)) << "\n";
}

int Locate(const RecordSetArgs& a, CliContext& cli) {
    Dataset data;
    LoadRecordSet(data, a, cli);
    const std::string word = Utf8ToAnsi(a.word);
    // Searches F01 for a value beginning with the word, ignoring case, and moves the current
    // record to the match. Finding nothing is a failure here, while Search ends normally without a
    // hit.
    if (!data.Locate("F01", word, {.caseInsensitive = true, .partialKey = true}))
        throw CliFailure{FillIn(Text(TextId::ColumnOneNotFound, cli.language), word)};
    // RecNo counts from 1 and PrintHit expects a row counted from 0. A match on the third record
    // gives RecNo 3, row 2, and PrintHit prints 3 again.
    PrintHit(cli.out, data, data.RecNo() - 1);
    return 0;
}

int Search(const RecordSetArgs& a, CliContext& cli) {
    Dataset data;
    LoadRecordSet(data, a, cli);
    std::vector<int> columns(static_cast<std::size_t>(data.FieldCount()));
    // Every column is searched, so the list is simply 0, 1, 2 up to the last field.
    for (std::size_t c = 0; c < columns.size(); ++c) columns[c] = static_cast<int>(c);
    const finding::RecordSearch search(Utf8ToAnsi(a.word), columns);
    // FindRow returns a negative row when there is no further match. Each search resumes at row +
    // 1, so a record is printed once even if the word occurs in several of its fields.
    for (int row = search.FindRow(data, 0, data.RecordCount()); row >= 0;
         row = search.FindRow(data, row + 1, data.RecordCount()))
        PrintHit(cli.out, data, row);
    return 0;
}

int Rows(const RecordSetArgs& a, CliContext& cli) {
    std::ostream& out = cli.out;
    const std::string& format = a.format;
    Dataset data;
    LoadRecordSet(data, a, cli);
    const int fields = data.FieldCount();
    // Only the tsv format has a header line. In json each record is an object of its own on one
    // line and repeats the field names, so the output is a sequence of objects and not one array.
    if (format == "tsv") {
        for (int f = 0; f < fields; ++f) out << (f ? "\t" : "") << data.Field(f).name;
        out << "\n";
    }
    for (int row = 0; row < data.RecordCount(); ++row) {
        if (format == "json") out << '{';
        for (int f = 0; f < fields; ++f) {
            std::string_view text = data.DisplayText(row, f);
            if (format == "tsv") {
                out << (f ? "\t" : "") << TsvField(AnsiToUtf8(text));
                continue;
            }
            if (f) out << ',';
            out << JsonString(data.Field(f).name);
            out << ':';
            // An empty value becomes null whatever the field's kind; a number field would
            // otherwise leave nothing after the colon and break the JSON.
            if (text.empty()) {
                out << "null";
            } else if (data.Field(f).kind == FieldKind::Number) {
                const double v = data.Record(row).Number(f);
                // JSON has no notation for infinity or NaN, so such values are written as null. A
                // finite number is written unquoted, as its display text.
                if (std::isfinite(v))
                    out << text;
                else
                    out << "null";
            } else {
                out << JsonString(AnsiToUtf8(text));
            }
        }
        out << (format == "json" ? "}\n" : "\n");
    }
    return 0;
}

// The reason is appended untranslated to the message in the user's language. The function does not
// return, so a caller's later steps, such as removing old files, are skipped.
[[noreturn]] void WriteError(const std::string& path, const std::string& reason, char language) {
    throw CliFailure{FillInPath(Text(TextId::DataFileSaveFailed, language), path) + reason};
}

// Both kinds of failure become a CliFailure that names the file, so Save goes no further when the
// data was not written.
void SaveTo(Dataset& data, const std::string& path, char language, const AtomicFileOptions& options) {
    try {
        data.SaveToFile(path, options);
    } catch (const DatasetError& e) {
        WriteError(path, e.what(), language);
    } catch (const std::bad_alloc&) {
        NotEnoughMemory(path, language);
    }
}

// As the Save command followed by a close: ciphered under --key when the
// target's cipher mark is 'C' (its plain files then deleted), plain otherwise
// (a ".cip" saved in place then deleted with its backup); the save-pending
// mark consumed.
int Save(const SaveArgs& a, CliContext& cli) {
    const char language = cli.language;
    const std::string& path = a.database.path;
    // Called for its checks alone; the summary it returns is not needed here.
    CheckParameterFile(path, language);
    const bool fromCiphered = storage::HasSuffix(path, ".cip");
    const bool elsewhere = a.to.has_value();
    // Without --to, base.cip is saved as base.xml and base.xml as itself. With --to other.xml the
    // target is other.xml whatever the source is.
    const std::string target = a.to.value_or(fromCiphered ? storage::CompanionPath(path, "xml") : path);
    // The target must be the plain name even for a ciphered save, because the .cip name is derived
    // from it further down. Only --to can fail this test, since a .cip source was just mapped to
    // .xml.
    if (storage::HasSuffix(target, ".cip"))
        throw std::invalid_argument("--to names the plain data file (.xml)");
    const std::string sourcePar = storage::CompanionPath(path, "par");
    const std::string targetPar = storage::CompanionPath(target, "par");
    // Elsewhere is a new database: its parameter file is the source's, marks
    // included, and one that already stands there belongs to another database.
    std::error_code ec;
    // exists() follows links and is false for one that leads nowhere, so is_symlink() is needed to
    // refuse that case too.
    if (elsewhere && (fs::exists(targetPar, ec) || fs::is_symlink(targetPar, ec)))
        throw CliFailure{FillInPath(Text(TextId::CreateDatabaseExists, language), target)};
    char cipherMark = '\0';
    // For a save elsewhere the target has no parameter file yet, so the mark is read from the
    // source's. A mark that cannot be read counts as no cipher mark.
    if (storage::ReadMark(elsewhere ? sourcePar : targetPar, storage::Mark::Cipher, cipherMark) !=
        storage::FileStatus::Ok)
        cipherMark = '\0';
    const std::string key = Key(a.database);
    // Refused before anything is written.
    if (cipherMark == 'C' && !storage::KeyIsValid(key))
        throw CliFailure{Text(TextId::SaveKeyInvalid, language)};

    // The database written into is locked as well as the one read.
    std::optional<DatabaseLock> targetLock;
    // Held in the optional until the function returns, so the lock also covers the parameter file
    // and the mark written at the end.
    if (elsewhere) targetLock = LockDatabaseOrFail(target, language);
    Dataset data;
    Load(data, a.database, language);
    if (cipherMark == 'C') {
        SaveCiphered(data, storage::CompanionPath(target, "cip"), key, language);
        // Reached only if SaveCiphered did not throw, so the plain files stay until the ciphered
        // one has been written.
        for (const std::string& stale : {target, target + ".bak", target + ".bak2"}) RemoveFileIfThere(stale);
    } else {
        // Saved in place, a database reached through a link stays where the link leads.
        SaveTo(data, target, language,
               elsewhere ? AtomicFileOptions() : AtomicFileOptions().FollowingLinks());
        // The ciphered source is removed only when its own database was saved in place as plain. A
        // save elsewhere leaves the source's files as they are.
        if (fromCiphered && !elsewhere) {
            RemoveFileIfThere(path);
            RemoveFileIfThere(path + ".bak");
        }
    }
    if (elsewhere) {
        // CreatingNew asks for a file that does not exist yet, which also covers one that appeared
        // after the test at the start.
        if (const WriteStatus s = CopyFileAtomically(sourcePar, targetPar, AtomicFileOptions::CreatingNew());
            !s.Ok())
            WriteError(targetPar, s.Reason(), language);
    }
    // Comes last, once the data is on the disk. For a save elsewhere it must also follow the copy,
    // which brings the source's save-pending mark with it.
    if (storage::WriteMark(targetPar, storage::Mark::SavePending, ' ') != storage::FileStatus::Ok)
        throw CliFailure{WriteErrorMessage(targetPar, "30")};
    return 0;
}

// As a ciphered save: the record engine's bytes ciphered, then the cipher
// mark set, then the plain files removed, each step only once the one before
// it succeeded.
int Cipher(const DatabaseArgs& d, CliContext& cli) {
    const char language = cli.language;
    const std::string& path = d.path;
    if (!storage::HasSuffix(path, ".xml")) throw std::invalid_argument("cipher takes a .xml data file");
    const std::string key = Key(d);
    // Checked before the load, so an unusable key is refused before any file is read or written.
    if (!storage::KeyIsValid(key)) throw CliFailure{Text(TextId::SaveKeyInvalid, language)};
    const storage::ParameterSummary par = CheckParameterFile(path, language);
    std::error_code ec;
    // CheckParameterFile looks at the .par file alone, so the data file needs a test of its own to
    // get this message.
    if (!fs::exists(path, ec)) throw CliFailure{Text(TextId::CannotReopenXml, language)};
    Dataset data;
    Load(data, d, language);
    TellLoadReport(data, par, cli);
    SaveCiphered(data, storage::CompanionPath(path, "cip"), key, language);
    const std::string parPath = storage::CompanionPath(path, "par");
    // A failure here throws before the plain files are removed. For base.xml the order is base.cip
    // written, the mark set in base.par, then base.xml, base.xml.bak and base.xml.bak2 deleted.
    if (storage::WriteMark(parPath, storage::Mark::Cipher, 'C') != storage::FileStatus::Ok)
        WriteError(parPath, "cannot set the cipher mark", language);
    for (const std::string& stale : {path, path + ".bak", path + ".bak2"}) RemoveFileIfThere(stale);
    return 0;
}

// The reverse: the data file written only once the ciphered one authenticated
// and loaded, then the mark cleared, then the ciphered files removed.
int Decipher(const DatabaseArgs& d, CliContext& cli) {
    const char language = cli.language;
    const std::string& path = d.path;
    if (!storage::HasSuffix(path, ".cip")) throw std::invalid_argument("decipher takes a .cip data file");
    CheckParameterFile(path, language);
    std::string plain;
    Dataset data;
    // Besides filling the data set, the load hands back the deciphered text. That text is what
    // gets written, so the data file is not produced anew from the records.
    if (const storage::LoadResult r = storage::LoadRecords(path, Key(d), data, &plain); !r.Ok())
        throw CliFailure{storage::LoadMessage(r, path, language)};
    const std::string xml = storage::CompanionPath(path, "xml");
    const WriteStatus written = WriteFileAtomically(xml, plain, AtomicFileOptions().With(kOwnerOnly));
    // Wiped before the result of the write is examined, so the plaintext is cleared from this
    // string whether the write succeeded or not.
    storage::WipeBytes(plain);
    if (!written.Ok()) WriteError(xml, written.Reason(), language);
    const std::string parPath = storage::CompanionPath(path, "par");
    // Done after the .xml is in place and before the .cip is removed. If it fails, the exception
    // leaves the ciphered file where it was.
    if (storage::WriteMark(parPath, storage::Mark::Cipher, ' ') != storage::FileStatus::Ok)
        WriteError(parPath, "cannot clear the cipher mark", language);
    for (const std::string& stale : {path, path + ".bak"}) RemoveFileIfThere(stale);
    return 0;
}

// The reading commands' FILE and --key.
void AddDatabaseArgs(CLI::App& command, DatabaseArgs& d,
                     const char* file = "the database: its data file (.xml), or a ciphered one (.cip)") {
    // The parser keeps a reference to this string and fills it during the parse, so the structure
    // must outlive this call.
    command.add_option("FILE", d.path, file)->required();
    AddKeyOptions(command, d.key);
}

// FILE is added before WORD, which fixes their order on the command line. The word flag is false
// for rows, which takes no WORD.
void AddRecordSetArgs(CLI::App& command, RecordSetArgs& a, bool word) {
    AddDatabaseArgs(command, a.database);
    if (word) command.add_option("WORD", a.word, "the text to look for")->required();
    command.add_option("--order", a.order, "fields to sort on, first first (default F01;F02)");
    command.add_option("--filter", a.filter, "filter expression, as in the filter box: F05='l*' AND F09>30");
    command.add_flag("--pictures-only", a.picturesOnly, "only records with a picture");
}

// Each command's arguments live in a shared_ptr that its action captures by value, so they are
// still there for the parse and the run after this function has returned. The context is captured
// by reference and must outlive the parser's actions.
void AddRecordCommands(CLI::App& app, CliContext& cli) {
    auto info = std::make_shared<DatabaseArgs>();
    CLI::App* c = app.add_subcommand("info", "identifier, marks, fields and record count");
    AddDatabaseArgs(*c, *info);
    OnCommand(*c, cli, [info, &cli] { return Info(*info, cli); });

    auto rows = std::make_shared<RecordSetArgs>();
    c = app.add_subcommand("rows", "every record of the record set, one a line");
    AddRecordSetArgs(*c, *rows, false);
    // The parser refuses other values, so Rows can treat whatever is not tsv as json.
    c->add_option("--format", rows->format, "json (default) or tsv")->check(CLI::IsMember({"json", "tsv"}));
    OnCommand(*c, cli, [rows, &cli] { return Rows(*rows, cli); });

    auto locate = std::make_shared<RecordSetArgs>();
    c = app.add_subcommand("locate", "the first record whose first field begins with WORD");
    AddRecordSetArgs(*c, *locate, true);
    OnCommand(*c, cli, [locate, &cli] { return Locate(*locate, cli); });

    auto search = std::make_shared<RecordSetArgs>();
    c = app.add_subcommand("search", "every record that contains WORD");
    AddRecordSetArgs(*c, *search, true);
    OnCommand(*c, cli, [search, &cli] { return Search(*search, cli); });

    auto save = std::make_shared<SaveArgs>();
    c = app.add_subcommand("save",
                           "load and save through the record engine, ciphered under --key when the "
                           "cipher mark is 'C'");
    AddDatabaseArgs(*c, save->database);
    c->add_option("--to", save->to, "save into this data file (.xml) instead");
    // The path is still empty at this point; the parse fills it in before the action runs.
    OnWritingCommand(*c, cli, save->database.path, [save, &cli] { return Save(*save, cli); });

    auto cipher = std::make_shared<DatabaseArgs>();
    c = app.add_subcommand(
        "cipher",
        "cipher the database as a ciphered save does: FILE.cip written, the cipher mark set, "
        "the plain files removed");
    AddDatabaseArgs(*c, *cipher, "the data file (.xml)");
    OnWritingCommand(*c, cli, cipher->path, [cipher, &cli] { return Cipher(*cipher, cli); });

    auto decipher = std::make_shared<DatabaseArgs>();
    c = app.add_subcommand(
        "decipher", "write the plain data file FILE.xml, clear the cipher mark, remove the ciphered files");
    AddDatabaseArgs(*c, *decipher, "the ciphered data file (.cip)");
    OnWritingCommand(*c, cli, decipher->path, [decipher, &cli] { return Decipher(*decipher, cli); });
}

// The one parser of every command. A subsystem's commands join it here.
void BuildCliParser(CLI::App& app, CliContext& cli, std::string& language) {
    // As the program always read them: a repeated option keeps its last value,
    // "--lang" may follow the command, and a flag takes no value.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)->disable_flag_override();
    // Subcommands inherit this setting and the option defaults above when they are created, so
    // both must be set before the first command is added.
    app.fallthrough();
    app.set_version_flag("--version", app.get_name() + " " + ProjectVersion(),
                         "print the program's name and version, then end");
    // The reference keeps the caller's initial value, fr, when the option is not given.
    app.add_option("--lang", language, "language of the messages: fr (default) or en")
        ->check(CLI::IsMember({"fr", "en"}));
    app.footer(
        "Every command that reads a database reads a ciphered FILE.cip with --key KEY, or\n"
        "--key-file FILE to keep the key out of the process list.\n"
        "Exit status: 0 done, 1 refused or failed (the message on stderr), 2 usage error,\n"
        "3 a question (printed on stdout) that the same command with --yes answers.\n"
        "'morvane-cli COMMAND --help' shows the options of one command.");
    AddRecordCommands(app, cli);
    definition::AddDefinitionCommands(app, cli);
    converter::AddConverterCommands(app, cli);
    exchange::AddSheetCommands(app, cli);
    exchange::AddExchangeCommands(app, cli);
    view::AddViewCommands(app, cli);
    reports::AddReportCommands(app, cli);
    for (CliCommandAdder adder : RegisteredCliCommands()) adder(app, cli);
    CLI::App* help = app.add_subcommand("help", "every command and its options");
    OnCommand(*help, cli, [&app, &cli] {
        // app.help() would describe the chosen command, which is this one.
        cli.out << app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::All);
        return 0;
    });
}

// What runs killed before this one left: the temporaries of our writer beside
// every file the command names, with those of earlier versions beside a
// database, and the private folders earlier versions deciphered into. Only
// what is older than this run and held by no process goes.
void SweepLeftovers(const CLI::App& app, fs::file_time_type since) {
    RemoveLeftPrivateFolders(since);
    std::vector<fs::path> folders;
    for (const CLI::App* command : app.get_subcommands()) {
        for (const CLI::Option* option : command->get_options()) {
            // Every option value is tried as a path, including words and filter expressions, since
            // nothing here tells which options name files. The test below drops those that lead to
            // no file or folder.
            for (const std::string& value : option->results()) {
                const fs::path path = FsPath(value);
                std::error_code ec;
                // A file that does not exist yet still counts if its folder does, so the target of
                // a save is covered. For a bare name such as base.xml the parent is empty, which
                // is no directory, so it counts only if the file exists; its folder is then the
                // current one.
                if (value.empty() || (!fs::exists(path, ec) && !fs::is_directory(path.parent_path(), ec)))
                    continue;
                fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
                // Several arguments often lie in the same folder, which is swept only once.
                if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
                    RemoveStaleTemporariesIn(folder, since);
                    folders.push_back(std::move(folder));
                }
                for (const char* kind : {".xml", ".cip", ".par"})
                    if (storage::HasSuffix(value, kind)) storage::RemoveStrayTemporaries(path);
            }
        }
    }
}

// Names the chosen command in the hint if the parse got that far: a bad option of rows suggests
// 'morvane-cli rows --help', an unknown command only 'morvane-cli --help'. The returned 2 is the
// exit status for usage errors.
int UsageError(const CLI::App& app, const std::string& what, std::ostream& err) {
    std::string name = "morvane-cli";
    if (const auto chosen = app.get_subcommands(); !chosen.empty()) name += " " + chosen.front()->get_name();
    err << "morvane-cli: " << what << "\nRun '" << name << " --help' for more information.\n";
    return 2;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal) {
    // Taken before anything else, so that files made during this run are not older than the limit
    // given to SweepLeftovers.
    const fs::file_time_type started = fs::file_time_type::clock::now();
    TerminalProgress progress(err, errIsTerminal);
    // The language is provisional; it is set from --lang once the parse has succeeded. The context
    // holds references to the streams and the progress display, which must therefore outlive it.
    CliContext cli{out, err, progress, 'F', {}, {}};
    // Lets commands defined elsewhere load a record set with the same checks, order and filters as
    // the commands here. The function is stored in the context it refers to, so the context must
    // stay where it is and not be copied or moved.
    cli.loadRecordSet = [&cli](Dataset& data, const RecordSetOptions& options) {
        RecordSetArgs recordSet;
        recordSet.database = {options.path, options.key};
        recordSet.order = options.order;
        recordSet.filter = options.filter;
        recordSet.picturesOnly = options.picturesOnly;
        LoadRecordSet(data, recordSet, cli);
    };
    std::string language = "fr";
    CLI::App app("Morvane from the command line: the program's operations on its databases.", "morvane-cli");
    BuildCliParser(app, cli, language);
    try {
        // CLI11 takes the arguments last first.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // If a command was chosen before --help, this prints the help of that command and not the
        // general one.
        out << app.help();
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        out << app.help("", CLI::AppFormatMode::All);
        return 0;
    } catch (const CLI::CallForVersion& e) {
        out << e.what() << "\n";
        return 0;
    } catch (const CLI::ExtrasError& e) {
        const std::vector<std::string> extras = app.remaining();
        // With no command recognised, the first leftover argument is taken as a mistyped command:
        // 'morvane-cli foo' reports "unknown command foo". After a known command the parser's own
        // message is used.
        if (app.get_subcommands().empty() && !extras.empty())
            return UsageError(app, "unknown command " + extras.front(), err);
        return UsageError(app, e.what(), err);
    } catch (const CLI::ParseError& e) {
        // The general case has to stay last, because the exceptions handled above derive from
        // ParseError.
        return UsageError(app, e.what(), err);
    }
    // No command was given: the help goes to the error stream and the status is that of a usage
    // error.
    if (!cli.action) {
        err << app.help();
        return 2;
    }
    cli.language = language == "en" ? 'E' : 'F';
    // Needs the parsed arguments to know which folders to look in, and runs before the action
    // creates any file of its own.
    SweepLeftovers(app, started);
    try {
        return cli.action();
    } catch (const CliFailure& f) {
        err << AnsiToUtf8(f.message) << "\n";
        // The status comes from the exception, so a command can end with a code other than that of
        // a plain failure.
        return f.status;
    } catch (const std::bad_alloc&) {
        // Whatever the command was writing is abandoned as the stack unwinds.
        err << AnsiToUtf8(FillInPath(Text(TextId::NotEnoughMemory, cli.language), FirstArgument(app)))
            << "\n";
        return 1;
    } catch (const std::invalid_argument& e) {
        // Thrown by commands for arguments that parse but make no sense together with the command,
        // such as cipher on a file that is not .xml. They end like a parsing error, with status 2.
        return UsageError(app, e.what(), err);
    }
}

}  // namespace morvane
