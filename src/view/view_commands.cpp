/*
 * Reads a saved database for the command line and prints parts of it as plain lines: the picture
 * entries of its records, or the values a pick list offers. AddViewCommands registers both
 * commands; when one runs, its parsed arguments arrive in a ViewArgs and LoadSaved fills a dataset
 * local to that call. Unusable arguments end in std::invalid_argument, a database that cannot be
 * loaded or lacks the needed fields in CliFailure with a message in the chosen language. Values
 * leave the dataset as ANSI and become UTF-8 just before printing.
 */
#include "view/view_commands.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string_view>

#include "base/cli_command.h"
#include "base/field_rows.h"
#include "base/file_path.h"
#include "base/text_codec.h"
#include "base/texts.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/dataset_error.h"
#include "storage/cipher.h"
#include "storage/database_loader.h"
#include "storage/database_session.h"
#include "storage/parameter_file.h"
#include "storage/parameter_summary.h"
#include "view/pick_list.h"
#include "view/picture_file.h"
#include "view/picture_list.h"

namespace morvane::view {
namespace {

namespace fs = std::filesystem;

// Shared by both commands: record is filled by pictures alone and field by values alone. The
// optionals keep "not given" apart from a value that was typed.
struct ViewArgs {
    std::string database;  // UTF-8 path string
    std::optional<std::string> key;
    std::optional<int> record;
    std::string field;
};

// The records as last saved, through the one way a database is read: a
// ciphered one is deciphered into memory only.
void LoadSaved(const ViewArgs& a, char language, dataset::Dataset& data) {
    // The suffix alone decides whether a key is due, and both mismatches are refused before the
    // load starts.
    const bool ciphered = storage::HasSuffix(a.database, ".cip");
    if (!ciphered && a.key) throw std::invalid_argument("--key reads a ciphered database (.cip)");
    if (ciphered && !a.key) throw std::invalid_argument("a ciphered database (.cip) needs --key");
    storage::ParameterSummary summary;
    const storage::LoadResult r =
        storage::LoadDatabase(FsPath(a.database), a.key ? Utf8ToAnsi(*a.key) : std::string(), data, summary);
    if (!r.Ok()) throw CliFailure{storage::LoadMessage(r, a.database, language)};
}

// Returned, not thrown, so that the throw stands at the call site and the control flow shows
// there.
CliFailure Unreadable(const ViewArgs& a, char language) {
    return CliFailure{FillInPath(Text(TextId::DatabaseIncorrectlyFormatted, language), a.database)};
}

// These words are output for scripts and stay the same in every language. The last return is
// reached only by a value outside the enumeration.
const char* KindName(const PictureEntryFile& file) {
    switch (file.Kind) {
        case PictureEntryKind::Empty:
            return "";
        case PictureEntryKind::Missing:
            return "missing";
        case PictureEntryKind::Picture:
            return PictureFormatName(file.Format);
        case PictureEntryKind::NotAPicture:
            return "file";
    }
    return "";
}

// One line an entry: record, entry number, the entry as written, what was
// found there (a picture format, "file" for another kind of file, "missing"),
// and the path looked at.
int Pictures(const ViewArgs& a, CliContext& cli) {
    dataset::Dataset data;
    LoadSaved(a, cli.language, data);
    try {
        // Record numbers count in this order, so it must be set before a row is read or --record
        // is applied.
        data.SetIndexFieldNames("F01;F02");
    } catch (const dataset::DatasetError&) {
        throw Unreadable(a, cli.language);
    }
    const int pictureField = data.FieldIndex("F23");
    if (pictureField < 0) throw Unreadable(a, cli.language);
    // Rows first up to, not including, last, counted from 0. --record 3 gives first = 2 and last =
    // 3, one row; an empty database gives 0 and 0 and prints nothing.
    int first = 0, last = data.RecordCount();
    if (a.record) {
        if (*a.record < 1 || *a.record > data.RecordCount())
            throw std::invalid_argument("--record: the database has " + std::to_string(data.RecordCount()) +
                                        " record(s)");
        first = *a.record - 1;
        last = *a.record;
    }
    const fs::path databaseFolder = DatabaseFolder(a.database);
    for (int row = first; row < last; ++row) {
        const PictureEntries entries = ReadPictureList(data.DisplayText(row, pictureField));
        for (int k = 1; k <= kPictureEntryCount; ++k) {
            const std::string& entry = entries[static_cast<std::size_t>(k - 1)];
            // An empty entry is skipped but still counted: with entries 1 and 3 filled, the
            // numbers printed are 1 and 3.
            if (entry.empty()) continue;
            const PictureEntryFile file = ClassifyPictureEntry(entry, databaseFolder);
            cli.out << row + 1 << "\t" << k << "\t" << TsvField(AnsiToUtf8(entry)) << "\t" << KindName(file)
                    << "\t" << TsvField(AnsiToUtf8(PathToAnsi(PathString(file.Path)))) << "\n";
        }
    }
    return 0;
}

// "F05", "f05" or "5": one of the 22 fields of a record.
std::string TypedFieldName(const std::string& typed) {
    std::string digits = typed;
    if (!digits.empty() && (digits[0] == 'F' || digits[0] == 'f')) digits.erase(0, 1);
    int number = 0;
    // The earlier tests guard std::stoi, which then sees one or two digits and cannot throw. "F05"
    // becomes "05", then 5, and FieldName gets 4 because it counts from 0; "F" and "F00" are
    // refused.
    if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos ||
        (number = std::stoi(digits)) < 1 || number > kUserFieldCount)
        throw std::invalid_argument("FIELD: F01 to F22, or 1 to 22");
    return morvane::FieldName(number - 1);
}

// Read as rows reads the database, so that both accept and refuse the same files.
int Values(const ViewArgs& a, CliContext& cli) {
    // Checked first, so a mistyped FIELD is refused without loading the database.
    const std::string field = TypedFieldName(a.field);
    dataset::Dataset data;
    LoadSaved(a, cli.language, data);
    const std::vector<std::string> values = PickListValues(DistinctValues(data, field));
    for (const std::string& value : values) cli.out << TsvField(AnsiToUtf8(value)) << "\n";
    return 0;
}

void AddDatabase(CLI::App& command, ViewArgs& a) {
    command.add_option("DB", a.database, "the database's data file (.xml), or its ciphered file (.cip)")
        ->required();
    AddKeyOptions(command, a.key);
}

}  // namespace

// The options write into the ViewArgs during parsing and the callbacks read it after this function
// has returned, so each callback holds its shared_ptr by value. cli is held by reference and must
// outlive the parsing.
void AddViewCommands(CLI::App& app, CliContext& cli) {
    auto pictures = std::make_shared<ViewArgs>();
    CLI::App* c = app.add_subcommand(
        "pictures",
        "the picture field's entries: record, entry, name, what is there (format, file, missing), path");
    AddDatabase(*c, *pictures);
    c->add_option("--record", pictures->record, "only this record, from 1 in the order F01;F02");
    OnCommand(*c, cli, [pictures, &cli] { return Pictures(*pictures, cli); });

    auto values = std::make_shared<ViewArgs>();
    c = app.add_subcommand("values", "the values the pick list of FIELD offers, one a line");
    AddDatabase(*c, *values);
    c->add_option("FIELD", values->field, "F01 to F22, or 1 to 22")->required();
    OnCommand(*c, cli, [values, &cli] { return Values(*values, cli); });
}

}  // namespace morvane::view
