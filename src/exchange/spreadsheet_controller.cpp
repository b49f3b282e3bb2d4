/*
 * Carries the spreadsheet commands of the main window from the button click to the call that does
 * the work. Import and append first close the open database, then share one path through file,
 * workbook and sheet choice, and pass the result on with the exchange controller's progress
 * display. Export asks for no sheet and works while the database is open. Each of the three gives
 * up at once while the exchange controller is busy. Language, paths and the outcome of the sheet
 * chooser travel through the session state.
 */
#include "exchange/spreadsheet_controller.h"

#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

#include "base/file_path.h"
#include "base/texts.h"
#include "exchange/exchange_controller.h"
#include "exchange/saved_database.h"
#include "exchange/sheet_chooser_window.h"
#include "exchange/sheet_export.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/radio_group.h"

namespace morvane::exchange {

namespace {

// The workbooks the import reads, whatever the case of their extension.
constexpr const char* kWorkbookFilter = "Excel, OpenDocument|*.xlsx;*.xls;*.ods;*.XLSX;*.XLS;*.ODS|*.*|*";

}  // namespace

SpreadsheetController::SpreadsheetController(const SpreadsheetControls& controls,
                                             const MainWindowContext& context, ExchangeController& exchange,
                                             ExchangeHooks hooks)
    : controls_(controls),
      context_(context),
      exchange_(exchange),
      hooks_(std::move(hooks)),
      sheetChooser_(new SheetChooserWindow(context)) {
    connect(controls_.importSheetButton, &QToolButton::clicked, this,
            &SpreadsheetController::ImportSpreadsheet);
    connect(controls_.appendSheetButton, &QToolButton::clicked, this,
            &SpreadsheetController::AppendSpreadsheet);
    connect(controls_.exportSheetButton, &QToolButton::clicked, this,
            &SpreadsheetController::ExportSpreadsheet);
}

SpreadsheetController::~SpreadsheetController() = default;

void SpreadsheetController::ApplyLanguage(char languageFlag) {
    sheetChooser_->ApplyLanguage(languageFlag);
}

// The import button is left alone here and in DatabaseClosed, because an import starts without an
// open database.
void SpreadsheetController::DatabaseOpened() {
    controls_.exportSheetButton->setEnabled(true);
    controls_.appendSheetButton->setEnabled(true);
}

void SpreadsheetController::DatabaseClosed() {
    controls_.exportSheetButton->setEnabled(false);
    controls_.appendSheetButton->setEnabled(false);
}

// Each step that fails or is cancelled returns nullopt, which ends the calling command. The open
// workbook is handed over inside the result, so the caller must keep the Chosen alive until its
// import or append has returned.
std::optional<SpreadsheetController::Chosen> SpreadsheetController::ChooseSheet(
    const std::string& initialFolder) {
    SessionState& state = context_.State;
    DialogService& dialogs = context_.Dialogs;
    const char lang = state.LanguageFlag;
    FileChoice file;
    file.Title = Text(TextId::SheetChooserTitle, lang);
    file.Filter = kWorkbookFilter;
    file.InitialFolder = initialFolder;
    std::optional<std::string> path = dialogs.OpenFileName(file);
    if (!path) return std::nullopt;

    Chosen chosen;
    chosen.path = *path;
    chosen.workbook = OpenSheetWorkbook(chosen.path, lang);
    if (!chosen.workbook.book) {
        dialogs.Message(MessageKind::Error, chosen.workbook.failure);
        return std::nullopt;
    }
    // Serves both the count text and the bound on the selected index: with three sheets, 0 to 2
    // pass, while -1 and 3 end as a cancel. The sign is tested before the cast, as -1 would turn
    // into a huge unsigned number.
    const std::size_t count = chosen.workbook.book->Sheets().size();
    // Cleared before the window shows, or a flag still set from earlier would turn a good choice
    // into a cancel.
    state.SheetChoiceCancelled = false;
    sheetChooser_->ShowSheets(SheetNames(*chosen.workbook.book), SheetCountText(count, lang));
    // The chooser stays on top while the command waits for it to hide.
    while (sheetChooser_->isVisible()) {
        // Without this the chooser could not react to a click, so it would never hide and the loop
        // would never end. The sleep keeps the wait from spinning.
        dialogs.ProcessEvents();
        dialogs.Sleep(10);
    }
    // Cancel, the close box, and Import with no sheet selected all end here.
    const bool cancelled = state.SheetChoiceCancelled || state.SelectedSheetIndex < 0 ||
                           static_cast<std::size_t>(state.SelectedSheetIndex) >= count;
    state.SheetChoiceCancelled = false;
    if (cancelled) return std::nullopt;
    chosen.choice.sheetIndex = static_cast<std::size_t>(state.SelectedSheetIndex);
    // The row box is read for the second import type only; otherwise the choice keeps its
    // defaults, Standard and row 2.
    if (sheetChooser_->importTypeGroup->ItemIndex() == 1) {
        chosen.choice.end = SheetEnd::Special;
        chosen.choice.specialLastRow = SpecialLastRow(FromQString(sheetChooser_->lastRowBox->text()));
    }
    return chosen;
}

void SpreadsheetController::ImportSpreadsheet() {
    // A busy exchange ends the command before the close is tried, and a refused close ends it
    // before a file is asked for. Once the close has gone through, a cancel in the choosers does
    // not reopen the database.
    if (exchange_.Busy() || !hooks_.CloseOpenDatabase()) return;
    const SessionState& state = context_.State;
    std::optional<Chosen> chosen = ChooseSheet(state.InstallFolder);
    if (!chosen) return;
    const ImportRequest request{chosen->path, state.InstallFolder, state.InstallFolder, state.LanguageFlag};
    // The namespace is spelled out because the plain name would find this member function first.
    exchange::ImportSpreadsheet(request, *chosen->workbook.book, chosen->choice, context_.Dialogs,
                                exchange_.LongOperation());
}

void SpreadsheetController::AppendSpreadsheet() {
    SessionState& state = context_.State;
    if (exchange_.Busy() || !state.DatabaseOpen) return;
    // The close empties DataFilePath; the append keeps it, as its target.
    const std::string dataPath = state.DataFilePath;
    if (!hooks_.CloseOpenDatabase()) return;
    state.DataFilePath = dataPath;
    std::optional<Chosen> chosen = ChooseSheet({});
    if (!chosen) return;
    const SheetAppendRequest request{chosen->path, state.DataFilePath, state.LanguageFlag};
    exchange::AppendSpreadsheet(request, *chosen->workbook.book, chosen->choice, context_.Dialogs,
                                exchange_.LongOperation());
}

void SpreadsheetController::ExportSpreadsheet() {
    const SessionState& state = context_.State;
    if (exchange_.Busy() || !state.DatabaseOpen) return;
    context_.Dialogs.ProcessEvents();
    const ExportRequest request = ExportRequestFor(state, hooks_.KeyText);
    exchange::ExportSpreadsheet(request, context_.Dialogs, exchange_.LongOperation());
}

}  // namespace morvane::exchange
