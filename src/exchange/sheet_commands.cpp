/*
 * Adds four spreadsheet commands to the command line: listing a workbook's sheets, importing one
 * as a new database, appending one to a database, and exporting a database. AddSheetCommands ties
 * each command's options to a SheetArgs of its own and registers a handler that runs after
 * parsing. The handlers that read a workbook open it through OpenOrFail, and import and append
 * then turn the options into a SheetChoice before any database file is touched. Problems with the
 * workbook or the --sheet value leave as exceptions; other outcomes become the exit code, 0 for
 * success and 1 otherwise.
 */
#include "exchange/sheet_commands.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "base/cli_command.h"
#include "exchange/exchange_commands.h"
#include "exchange/sheet_export.h"
#include "exchange/sheet_import.h"

namespace morvane::exchange {

namespace {

// The inherited path holds the database for append and export, while workbook holds the
// spreadsheet for the other commands and for append. The optional members tell an option left out
// from one given with any text, which ChoiceFrom relies on.
struct SheetArgs : ExchangeArgs {
    std::string workbook;  // UTF-8
    std::optional<std::string> sheet;
    std::optional<std::string> lastRow;
};

const char* StateName(workbook::SheetState state) {
    switch (state) {
        case workbook::SheetState::Visible:
            return "visible";
        case workbook::SheetState::Hidden:
            return "hidden";
        case workbook::SheetState::VeryHidden:
            return "very hidden";
    }
    // Reached only for a value outside the enumerators, since the cases above all return.
    return "";
}

// Returns only with a book present, so callers dereference it without a test. The failure text
// comes ready in the user's language from OpenSheetWorkbook.
SheetWorkbook OpenOrFail(const std::string& utf8Path, char language) {
    SheetWorkbook opened = OpenSheetWorkbook(utf8Path, language);
    if (!opened.book) throw CliFailure{opened.failure};
    return opened;
}

// Wants no cell: a read that reaches it shows that the sheet can be read.
class FirstLook : public workbook::CellSink {
public:
    void Take(std::uint32_t, std::uint32_t, const workbook::CellView&) override {}
    bool Done() const override { return true; }
    // The same 23 columns that SheetRowStream::Take accepts in a real import.
    std::uint32_t Columns() const override { return 23; }
    std::uint32_t Rows() const override { return kLastSheetRow; }
};

// The sheets that can be read on the output; each one that cannot, with its
// reason, among the messages. Fails when none can be read.
int ListSheets(const SheetArgs& a, CliContext& cli) {
    const SheetWorkbook opened = OpenOrFail(a.workbook, cli.language);
    const auto& sheets = opened.book->Sheets();
    std::size_t readable = 0;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        // A fresh sink for each sheet, and an error in one sheet does not end the loop.
        FirstLook look;
        std::string detail;
        const workbook::ReadError error = opened.book->StreamSheet(i, look, &detail);
        if (error != workbook::ReadError::None) {
            // Built as UTF-8, because SheetReadFailure converts its detail to the ANSI code page;
            // the finished message is turned back to UTF-8 for the terminal.
            const std::string named =
                "sheet " + std::to_string(i + 1) + " \"" + sheets[i].name + "\": " + detail;
            cli.err << AnsiToUtf8(SheetReadFailure(a.workbook, error, named, cli.language)) << "\n";
            continue;
        }
        ++readable;
        // The number is the sheet's place in the workbook, not in this listing: if sheet 2 of 3
        // cannot be read, the lines are numbered 1 and 3. That keeps it valid for --sheet.
        cli.out << (i + 1) << "\t" << TsvField(sheets[i].name) << "\t" << StateName(sheets[i].state) << "\n";
    }
    return readable > 0 ? 0 : 1;
}

// The sheet --sheet names (its name, else its number from 1; the first when
// absent) and the import type --last-row asks for.
SheetChoice ChoiceFrom(const SheetArgs& a, const workbook::Workbook& book) {
    SheetChoice choice;
    if (a.sheet) {
        const auto& sheets = book.Sheets();
        // The size of the list stands for "not found", as no index can equal it. The search stops
        // at the first match, so of two equal names the earlier sheet wins.
        std::size_t found = sheets.size();
        for (std::size_t i = 0; i < sheets.size() && found == sheets.size(); ++i)
            if (sheets[i].name == *a.sheet) found = i;
        if (found == sheets.size()) {
            // Tried only when no name matches: with a fifth sheet named "2", --sheet 2 takes the
            // fifth and not the second. The whole text must be a number within the list, so "2a",
            // "+2" and "0" are refused.
            std::size_t number = 0;
            const auto [end, ec] =
                std::from_chars(a.sheet->data(), a.sheet->data() + a.sheet->size(), number);
            if (ec == std::errc() && end == a.sheet->data() + a.sheet->size() && number >= 1 &&
                number <= sheets.size())
                found = number - 1;
        }
        if (found == sheets.size())
            throw std::invalid_argument("--sheet: the workbook has no sheet named or numbered \"" + *a.sheet +
                                        "\" (morvane-cli sheets lists them)");
        choice.sheetIndex = found;
    }
    if (a.lastRow) {
        // Giving the option is enough to select Special, whatever its text: SpecialLastRow never
        // fails and turns "abc" into row 2.
        choice.end = SheetEnd::Special;
        choice.specialLastRow = SpecialLastRow(*a.lastRow);
    }
    return choice;
}

int ImportSheet(const SheetArgs& a, CliContext& cli) {
    SheetWorkbook opened = OpenOrFail(a.workbook, cli.language);
    // Resolved before ImportCommand runs, so a wrong --sheet stops the command before any output
    // file is claimed.
    const SheetChoice choice = ChoiceFrom(a, *opened.book);
    ExchangeArgs args = a;
    // The copy keeps only the ExchangeArgs part, where the file to import travels in path; the
    // workbook has to be put there.
    args.path = a.workbook;
    return ImportCommand(args, cli, [&](const ImportRequest& request, Interaction& ui, Progress& progress) {
        const SheetImportResult result = ImportSpreadsheet(request, *opened.book, choice, ui, progress);
        return ImportResult{result.status, result.records, result.target, result.changed};
    });
}

int AppendSheet(const SheetArgs& a, CliContext& cli) {
    SheetWorkbook opened = OpenOrFail(a.workbook, cli.language);
    const SheetChoice choice = ChoiceFrom(a, *opened.book);
    TerminalInteraction ui(cli);
    ui.KeepInformationQuiet(a.format == "json");
    // The first two members of the request are both strings, the workbook and then the data file;
    // swapped, they would still compile.
    const SheetImportResult result =
        AppendSpreadsheet({a.workbook, a.path, cli.language}, *opened.book, choice, ui, cli.progress);
    // Printed for failures too, with their status, so a script gets one object from every append
    // that reaches this point.
    if (a.format == "json")
        cli.out << "{\"status\":\"" << ImportStatusName(result.status) << "\",\"records\":" << result.records
                << ",\"rows_left_out\":" << result.rowsLeftOut << ",\"data_file\":" << JsonString(a.path)
                << ChangedValuesJson(result.changed) << "}\n";
    return result.status == ImportStatus::Imported ? 0 : 1;
}

int ExportSheet(const SheetArgs& a, CliContext& cli) {
    const ExportRequest request = ExportRequestFrom(a, cli);
    TerminalInteraction ui(cli);
    ui.KeepInformationQuiet(a.format == "json");
    const SheetExportResult result = ExportSpreadsheet(request, ui, cli.progress);
    if (a.format == "json") {
        // Indexed by the numeric value of SheetExportStatus, so the names must keep the order of
        // its enumerators: TooMany is 2 and gives "too-many". A new status needs its name at the
        // same place.
        static constexpr const char* kNames[] = {"exported",   "exists",       "too-many",
                                                 "unreadable", "write-failed", "abandoned"};
        cli.out << "{\"status\":\"" << kNames[static_cast<int>(result.status)]
                << "\",\"records\":" << result.records << ",\"workbook\":" << JsonString(result.outputPath)
                << "}\n";
    }
    return result.status == SheetExportStatus::Exported ? 0 : 1;
}

// The options write straight into the fields of a when the command line is parsed, so a must
// outlive this call; AddSheetCommands sees to that with shared pointers.
void AddSheetOptions(CLI::App& command, SheetArgs& a) {
    command.add_option("--sheet", a.sheet, "the sheet: its name, or its number from 1 (default: the first)");
    command.add_option("--last-row", a.lastRow,
                       "the last row to take (the Special type); without it the records end at the first "
                       "empty cell of column A");
}

}  // namespace

void AddSheetCommands(CLI::App& app, CliContext& cli) {
    // The options keep references into this object after the function returns. The handler's copy
    // of the shared pointer keeps it alive until then; the same holds for the three commands
    // below.
    auto sheets = std::make_shared<SheetArgs>();
    CLI::App* c = app.add_subcommand("sheets", "the worksheets of a workbook: number, name, visibility");
    c->add_option("FILE", sheets->workbook, "the workbook (.xlsx, .xls or .ods)")->required();
    OnCommand(*c, cli, [sheets, &cli] { return ListSheets(*sheets, cli); });

    auto importSheet = std::make_shared<SheetArgs>();
    c = app.add_subcommand("import-sheet", "a new database from a sheet of a workbook");
    c->add_option("FILE", importSheet->workbook, "the workbook (.xlsx, .xls or .ods): labels in row 1")
        ->required();
    AddSheetOptions(*c, *importSheet);
    AddImportOptions(*c, *importSheet);
    OnCommand(*c, cli, [importSheet, &cli] { return ImportSheet(*importSheet, cli); });

    auto appendSheet = std::make_shared<SheetArgs>();
    c = app.add_subcommand("append-sheet", "the rows of a sheet, from row 2, added to a database");
    c->add_option("DB", appendSheet->path, "the database's data file (.xml)")->required();
    c->add_option("FILE", appendSheet->workbook, "the workbook (.xlsx, .xls or .ods)")->required();
    AddSheetOptions(*c, *appendSheet);
    AddFormat(*c, *appendSheet);
    // The one command here that rewrites an existing data file, and the one registered through
    // OnWritingCommand instead of OnCommand.
    OnWritingCommand(*c, cli, appendSheet->path,
                     [appendSheet, &cli] { return AppendSheet(*appendSheet, cli); });

    auto exportSheet = std::make_shared<SheetArgs>();
    c = app.add_subcommand("export-sheet", "the saved database as an .xlsx workbook beside it");
    c->add_option("DB", exportSheet->path, "the database's data file (.xml), or its ciphered file (.cip)")
        ->required();
    AddKeyOptions(*c, exportSheet->key);
    AddFormat(*c, *exportSheet);
    OnCommand(*c, cli, [exportSheet, &cli] { return ExportSheet(*exportSheet, cli); });
}

}  // namespace morvane::exchange
