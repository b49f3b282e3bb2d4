#pragma once
// The main window's spreadsheet commands: import a sheet into a new database
// (importSheetButton), append a sheet to the database that was open (appendSheetButton),
// export the open database (exportSheetButton). It owns the sheet chooser SheetChooserWindow,
// and shows its long work through the exchange controller's display.
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "exchange/exchange_controller.h"
#include "exchange/sheet_import.h"
#include "platform/ui/main_window_context.h"

class QToolButton;

namespace morvane {

class SheetChooserWindow;

namespace exchange {

struct SpreadsheetControls {
    QToolButton* importSheetButton = nullptr;  // import a sheet
    QToolButton* exportSheetButton = nullptr;  // export the open database
    QToolButton* appendSheetButton = nullptr;  // append a sheet to the open database
};

class SpreadsheetController : public QObject {
    Q_OBJECT
public:
    SpreadsheetController(const SpreadsheetControls& controls, const MainWindowContext& context,
                          ExchangeController& exchange, ExchangeHooks hooks);
    ~SpreadsheetController() override;

    void ImportSpreadsheet();  // ImportSpreadsheet
    void AppendSpreadsheet();  // AppendSpreadsheet
    void ExportSpreadsheet();  // ExportSpreadsheet

    void ApplyLanguage(char languageFlag);
    // The append and the export need an open database.
    void DatabaseOpened();
    void DatabaseClosed();

    SheetChooserWindow& SheetChooser() { return *sheetChooser_; }

private:
    struct Chosen {
        std::string path;
        SheetWorkbook workbook;
        SheetChoice choice;
    };
    // The file chooser, the workbook and the sheet chooser; nothing when the
    // user cancels or the workbook cannot be read (after its message).
    std::optional<Chosen> ChooseSheet(const std::string& initialFolder);

    const SpreadsheetControls controls_;
    const MainWindowContext context_;
    ExchangeController& exchange_;
    ExchangeHooks hooks_;
    SheetChooserWindow* sheetChooser_;
};

}  // namespace exchange
}  // namespace morvane
