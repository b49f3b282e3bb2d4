/*
 * Adds the export command to the command line and carries it out. AddReportCommands binds the
 * options to a shared argument block; ExportReport then loads the record set, derives the file
 * name, builds the whole content in memory and writes it last. Label reading and the record set
 * options are separate functions, so other report commands can use them.
 */
#include "reports/report_commands.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <memory>
#include <ostream>
#include <system_error>

#include "base/file_path.h"
#include "base/text_codec.h"
#include "base/texts.h"
#include "platform/dataset/dataset.h"
#include "storage/database_loader.h"
#include "storage/parameter_summary.h"

namespace morvane::reports {
namespace {

struct ExportArgs {
    RecordSetOptions records;
    std::string format;
    bool yes = false;
};

// Text is the remaining case: the option's check admits only txt, csv and html.
OutputChoice ChoiceOfFormat(const std::string& format) {
    if (format == "csv") return OutputChoice::ExportCsv;
    if (format == "html") return OutputChoice::ExportHtml;
    return OutputChoice::ExportText;
}

int ExportReport(const ExportArgs& args, CliContext& cli) {
    const char language = cli.language;
    dataset::Dataset data;
    cli.loadRecordSet(data, args.records);
    // The data file's own path: a ciphered database exports beside it too.
    const std::string dataPath = storage::CompanionPath(args.records.path, "xml");
    const OutputChoice choice = ChoiceOfFormat(args.format);
    // The data file stands for both paths here, whereas the main window passes the data path and
    // the opened path separately.
    const std::string name = ExportFileName(dataPath, dataPath, choice);
    std::error_code ec;
    // Without --yes an existing file is left alone: the message goes to the normal output and the
    // command ends with code 3.
    if (std::filesystem::exists(FsPath(name), ec) && !args.yes) {
        cli.out << AnsiToUtf8(TextWith(TextId::ReportFileExists, language, PathToAnsi(name))) << "\n";
        return 3;
    }
    DatasetRecords records(data);
    // Built before the output file is opened, so missing labels, which throw here, leave an
    // existing export untouched.
    const std::string content =
        ExportContent(ExportFormatOf(choice), records, DatabaseLabels(dataPath, language),
                      PathToAnsi(PathString(FsPath(dataPath).stem())), language);
    std::string error;
    // The owner-only question is put for the path as the user gave it, which may be the ciphered
    // file, not for the derived .xml path.
    if (!WriteExportFile(FsPath(name), content, storage::OwnerOnlyOutput(FsPath(args.records.path)), error))
        throw CliFailure{TextWith(TextId::ReportFileNotWritten, language, PathToAnsi(name), error)};
    cli.out << name << "\n";
    return 0;
}

}  // namespace

// Looks for the .par file that accompanies the data file. Any status other than Ok ends the
// command with a CliFailure, so callers never get partly filled labels.
FieldLabels DatabaseLabels(const std::string& dataPath, char language) {
    storage::ParameterSummary summary;
    if (storage::ReadParameterSummary(FsPath(storage::CompanionPath(dataPath, "par")), summary) !=
        storage::FileStatus::Ok)
        throw CliFailure{Text(TextId::ParFileNotFound, language)};
    FieldLabels labels;
    for (std::size_t k = 0; k < labels.size(); ++k) labels[k] = summary.labels[k];
    return labels;
}

void AddRecordSetOptions(CLI::App& command, RecordSetOptions& options) {
    command.add_option("FILE", options.path, "the database (.xml, or .cip with --key)")->required();
    AddKeyOptions(command, options.key);
    command.add_option("--order", options.order, "fields of the order, \"F05;F01\" (default F01;F02)");
    command.add_option("--filter", options.filter, "a filter expression, F02='paul*'");
    command.add_flag("--pictures-only", options.picturesOnly, "only the records with a picture");
}

void AddReportCommands(CLI::App& app, CliContext& cli) {
    // The parser writes into this block after the function has returned. The command's callback
    // holds a shared pointer to it, which keeps it alive until then; cli is captured by reference
    // and must outlive the app.
    auto args = std::make_shared<ExportArgs>();
    CLI::App* c = app.add_subcommand(
        "export-report",
        "the record set as the export table, beside the database: B_EXPORT.txt, .csv or .htm");
    AddRecordSetOptions(*c, args->records);
    c->add_option("--format", args->format, "txt, csv or html")
        ->required()
        ->check(CLI::IsMember({"txt", "csv", "html"}));
    c->add_flag("--yes", args->yes, "replace an export file of that name");
    OnCommand(*c, cli, [args, &cli] { return ExportReport(*args, cli); });
}

}  // namespace morvane::reports
