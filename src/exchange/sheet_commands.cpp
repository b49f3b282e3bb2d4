#include "exchange/sheet_commands.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "base/cli_command.h"
#include "exchange/sheet_import.h"

namespace morvane::exchange {

namespace {

struct SheetArgs {
    std::string database;  // UTF-8
    std::string workbook;
    std::optional<std::string> sheet;
    std::optional<std::string> lastRow;
    std::optional<std::string> into;
    std::optional<std::string> key;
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
    return "";
}

// Tabs and line breaks in a name would break the line it is printed on.
std::string OneField(const std::string& utf8) {
    std::string out;
    for (char c : utf8) {
        if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

SheetWorkbook OpenOrFail(const std::string& utf8Path, char language) {
    SheetWorkbook opened = OpenSheetWorkbook(utf8Path, language);
    if (!opened.book) throw CliFailure{opened.failure};
    return opened;
}

int ListSheets(const SheetArgs& a, CliContext& cli) {
    const SheetWorkbook opened = OpenOrFail(a.workbook, cli.language);
    const auto& sheets = opened.book->Sheets();
    for (std::size_t i = 0; i < sheets.size(); ++i)
        cli.out << (i + 1) << "\t" << OneField(sheets[i].name) << "\t" << StateName(sheets[i].state) << "\n";
    return 0;
}

}  // namespace

void AddSheetCommands(CLI::App& app, CliContext& cli) {
    auto sheets = std::make_shared<SheetArgs>();
    CLI::App* c = app.add_subcommand("sheets", "the worksheets of a workbook: number, name, visibility");
    c->add_option("FILE", sheets->workbook, "the workbook (.xlsx, .xls or .ods)")->required();
    OnCommand(*c, cli, [sheets, &cli] { return ListSheets(*sheets, cli); });
}

}  // namespace morvane::exchange
