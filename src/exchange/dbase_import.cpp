/*
 * Copies the records of a dBase table into a new database, one row at a time. The table is opened
 * first, so that an unreadable source is reported before any file of the new database is claimed.
 * NewDatabase then takes the labels and rows and keeps the status behind its own failures, while
 * the table keeps the error that TableMessage puts into words. The rows count as imported only
 * once Commit has succeeded.
 */
#include "exchange/dbase_import.h"

#include "base/file_path.h"
#include "base/texts.h"
#include "platform/dbase/dbase_table.h"

namespace morvane::exchange {
namespace {

// The table errors name the file the user chose; the memo error names the path the table reports,
// since the damage lies in another file. No error gives an empty text.
std::string TableMessage(const dbase::Table& table, const std::string& tablePath, char lang) {
    const std::string path = PathToAnsi(PathString(table.ErrorPath()));
    const std::string named = PathToAnsi(tablePath);
    switch (table.Error()) {
        case dbase::TableError::None:
            return {};
        case dbase::TableError::CannotOpen:
            return FillIn(Text(TextId::DbaseCannotOpen, lang), {named});
        case dbase::TableError::NotATable:
            return FillIn(Text(TextId::DbaseNotATable, lang), {named});
        case dbase::TableError::Damaged:
            return FillIn(Text(TextId::DbaseDamaged, lang), {named, table.ErrorDetail()});
        case dbase::TableError::MemoDamaged:
            return FillIn(Text(TextId::DbaseMemoDamaged, lang), {path, table.ErrorDetail()});
    }
    return {};
}

void ShowError(Interaction& ui, const std::string& text) {
    ui.Message(MessageKind::Error, text, MessageButtons::Ok);
}

}  // namespace

ImportResult ImportDbase(const ImportRequest& request, Interaction& ui, Progress& progress) {
    const char lang = request.languageFlag;
    ImportResult result;
    // Each early return goes through here and keeps what result already holds: a table that cannot
    // be opened leaves the target unset, later failures carry it.
    const auto fail = [&result](ImportStatus status) {
        result.status = status;
        return result;
    };

    dbase::Table table;
    // One byte past the longest a field holds, so that a value cut is told.
    table.SetValueLimit(kMemoValueLimit + 1);
    if (table.Open(FsPath(request.sourcePath), lang) != dbase::TableError::None) {
        ShowError(ui, TableMessage(table, request.sourcePath, lang));
        return fail(ImportStatus::CannotRead);
    }
    result.target = ImportTargetFor(request.sourcePath, request.targetFolder);
    NewDatabase database(request.templateFolder, result.target, ui, lang);
    std::vector<std::string> labels;
    for (const dbase::Field& field : table.Fields()) {
        // Only F01 to F22 take labels from the table. A 23rd field still delivers its values
        // below, but its name is dropped.
        if (labels.size() == 22) break;
        labels.push_back(field.Name);
    }
    // The order matters: each step runs only if the one before succeeded, and Status then tells
    // which failure it was.
    if (!database.ClaimParameterFile() || !database.ClaimDataFile() || !database.Open(labels))
        return fail(database.Status());
    if (table.MemoFileMissing())
        ui.Message(MessageKind::Warning,
                   FillIn(Text(TextId::DbaseMemoMissing, lang), {PathToAnsi(request.sourcePath)}));

    {
        // The inner block ends the progress display before the final message is shown.
        ProgressScope shown(progress, Text(TextId::DbaseImportCaption, lang));
        ProgressPacer pacer(progress, table.RecordCount());
        std::vector<std::string> values;
        storage::RowValues row;
        for (;;) {
            const dbase::Table::Step step = table.Next(values);
            if (step == dbase::Table::Step::End) break;
            if (step == dbase::Table::Step::Failed) {
                // The new database is given up before the error is shown, not after the user has
                // answered it.
                database.Abandon();
                ShowError(ui, TableMessage(table, request.sourcePath, lang));
                return fail(ImportStatus::CannotRead);
            }
            // The row is reused, so each value is cleared first; otherwise a table of 5 fields
            // would leave old text in F06 to F23. Swapping hands the text over without a copy, and
            // fields past the 23rd are ignored.
            for (std::size_t k = 0; k < row.size(); ++k) {
                row[k].clear();
                if (k >= values.size()) continue;
                row[k].swap(values[k]);
                if (table.LostCharacters(k)) database.Changes().MarkLostCharacters(k);
            }
            // A refused row only ends the loop; Commit and Status below decide the outcome.
            if (!database.AddRow(row)) break;
            if (pacer.Step(table.RecordsRead())) return fail(ImportStatus::Abandoned);
        }
        if (!database.Commit()) return fail(database.Status());
    }
    result.records = database.Rows();
    result.changed = database.Changes().Counts();
    ui.Message(MessageKind::Information,
               FillIn(Text(TextId::ImportDone, lang),
                      {PathToAnsi(request.sourcePath), std::to_string(result.records),
                       PathToAnsi(result.target.dataPath)}) +
                   database.ChangesMessage());
    return result;
}

}  // namespace morvane::exchange
