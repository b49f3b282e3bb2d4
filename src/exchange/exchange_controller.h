#pragma once
// The main window's delimited-text and dBase commands, and the caption,
// progress bar and abandon button of every long import or export, which the
// spreadsheet commands take through LongOperation().
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/progress.h"
#include "base/texts.h"
#include "exchange/exchange_result.h"
#include "platform/ui/main_window_context.h"

class QLabel;
class QProgressBar;
class QToolButton;

namespace morvane::exchange {

struct ExchangeControls {
    QToolButton* importTextButton = nullptr;   // import a delimited text file
    QToolButton* exportTextButton = nullptr;   // export the open database as delimited text
    QToolButton* importDbaseButton = nullptr;  // import a dBase table
    QLabel* operationLabel = nullptr;          // what the long operation is doing
    QProgressBar* progressBar = nullptr;
    QToolButton* abandonButton = nullptr;  // abandon the operation
};

// What the commands ask of other subsystems.
struct ExchangeHooks {
    // The shared close; false when the user kept the open database.
    std::function<bool()> CloseOpenDatabase;
    // The text of the key box, for a ciphered database.
    std::function<std::string()> KeyText;
};

class ExchangeController : public QObject {
    Q_OBJECT
public:
    // Connects the three commands and the abandon button.
    ExchangeController(const ExchangeControls& controls, const MainWindowContext& context,
                       ExchangeHooks hooks);
    ~ExchangeController() override;

    void ImportDelimitedText();  // ImportDelimitedText
    void ExportDelimitedText();  // ExportDelimitedText
    void ImportDbase();          // ImportDbase
    // Sets ImportAbandon and ExportAbandon.
    void AbandonOperation();

    // operationLabel, progressBar and abandonButton while a long operation runs. Between
    // Begin and End the window repaints and the abandon button (or Escape)
    // works, but no other command can start and the window cannot close.
    Progress& LongOperation();
    bool Busy() const;

    // The export needs an open database.
    void DatabaseOpened();
    void DatabaseClosed();

private:
    class WindowProgress;

    // The import chooser, in the installation folder; nothing when cancelled.
    std::optional<std::string> ChooseFileToImport(TextId title, const char* filter);
    // A new database in the installation folder, from the templates there.
    ImportRequest ImportInto(const std::string& path) const;

    const ExchangeControls controls_;
    const MainWindowContext context_;
    ExchangeHooks hooks_;
    std::unique_ptr<WindowProgress> progress_;
};

}  // namespace morvane::exchange
