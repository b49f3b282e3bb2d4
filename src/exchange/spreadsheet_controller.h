#pragma once
// The main window's spreadsheet commands: import a sheet into a new database
// (ToolButton5), append a sheet to the database that was open (ToolButton21),
// export the open database (ToolButton16). It owns the sheet chooser TForm5,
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

class TForm5;

namespace exchange {

struct SpreadsheetControls {
    QToolButton* ToolButton5 = nullptr;   // import a sheet
    QToolButton* ToolButton16 = nullptr;  // export the open database
    QToolButton* ToolButton21 = nullptr;  // append a sheet to the open database
};

class SpreadsheetController : public QObject {
    Q_OBJECT
public:
    SpreadsheetController(const SpreadsheetControls& controls, const MainWindowContext& context,
                          ExchangeController& exchange, ExchangeHooks hooks);
    ~SpreadsheetController() override;

    void ToolButton5Click();   // ImportSpreadsheet
    void ToolButton21Click();  // AppendSpreadsheet
    void ToolButton16Click();  // ExportSpreadsheet

    void ApplyLanguage(char languageFlag);
    // The append and the export need an open database.
    void DatabaseOpened();
    void DatabaseClosed();

    TForm5& Form5() { return *form5_; }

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
    TForm5* form5_;
};

}  // namespace exchange
}  // namespace morvane
