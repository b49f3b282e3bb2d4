#include "exchange/dbase_import.h"

#include <algorithm>

#include "base/file_path.h"
#include "base/texts.h"
#include "platform/dbase/dbase_table.h"

namespace morvane::exchange {
namespace {

// What a record of the data file can hold: the picture field 9000 bytes, every
// other field 4000.
constexpr std::size_t kValueLimit = 4000;
constexpr std::size_t kPictureValueLimit = 9000;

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
    const auto fail = [&result](ImportStatus status) {
        result.status = status;
        return result;
    };

    dbase::Table table;
    table.SetValueLimit(kPictureValueLimit);
    if (table.Open(FsPath(request.sourcePath), lang) != dbase::TableError::None) {
        ShowError(ui, TableMessage(table, request.sourcePath, lang));
        return fail(ImportStatus::CannotRead);
    }
    result.target = ImportTargetFor(request.sourcePath, request.targetFolder);
    NewDatabase database(request.templateFolder, result.target, ui, lang);
    std::vector<std::string> labels;
    for (const dbase::Field& field : table.Fields()) {
        if (labels.size() == 22) break;
        labels.push_back(field.Name);
    }
    if (!database.ClaimParameterFile() || !database.ClaimDataFile() || !database.Open(labels))
        return fail(database.Status());
    if (table.MemoFileMissing())
        ui.Message(MessageKind::Warning,
                   FillIn(Text(TextId::DbaseMemoMissing, lang), {PathToAnsi(request.sourcePath)}));

    {
        ProgressScope shown(progress, Text(TextId::DbaseImportCaption, lang));
        ProgressPacer pacer(progress, table.RecordCount());
        std::vector<std::string> values;
        storage::RowValues row;
        for (;;) {
            const dbase::Table::Step step = table.Next(values);
            if (step == dbase::Table::Step::End) break;
            if (step == dbase::Table::Step::Failed) {
                database.Abandon();
                ShowError(ui, TableMessage(table, request.sourcePath, lang));
                return fail(ImportStatus::CannotRead);
            }
            for (std::size_t k = 0; k < row.size(); ++k) {
                row[k].clear();
                if (k >= values.size()) continue;
                const std::size_t limit = k == 22 ? kPictureValueLimit : kValueLimit;
                row[k].assign(values[k], 0, std::min(limit, values[k].size()));
            }
            if (!database.AddRow(row)) break;
            if (pacer.Step(table.RecordsRead())) return fail(ImportStatus::Abandoned);
        }
        if (!database.Commit()) return fail(database.Status());
    }
    result.records = database.Rows();
    ui.Message(MessageKind::Information,
               FillIn(Text(TextId::ImportDone, lang),
                      {PathToAnsi(request.sourcePath), std::to_string(result.records),
                       PathToAnsi(result.target.dataPath)}));
    return result;
}

}  // namespace morvane::exchange
