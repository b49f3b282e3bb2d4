/*
 * Starts the delimited-text and dBase commands from the main window's buttons and shows how far a
 * long operation has got. A command goes ahead only while Busy() is false, builds its request from
 * the session state and hands it to a free function with the shared WindowProgress. That object
 * runs pending events at each step, so the abandon button works in mid-operation: it sets two
 * flags in the session state, which Advance then reports. Begin and End must be paired, since
 * Busy() rests on their count.
 */
#include "exchange/exchange_controller.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

#include "base/texts.h"
#include "exchange/dbase_import.h"
#include "exchange/delimited_text.h"
#include "exchange/saved_database.h"
#include "platform/ui/qt_text.h"

namespace morvane::exchange {

// The long operation as the window shows it. While it runs, user input other
// than the abandon button (and Escape, which presses it) is held back, so that
// pending events can run between batches of rows without a second command
// starting in the middle of the first or the window closing under it.
class ExchangeController::WindowProgress : public QObject, public Progress {
public:
    WindowProgress(const ExchangeControls& controls, const MainWindowContext& context)
        : controls_(controls), context_(context) {}

    // The flags are cleared first, or an earlier abandon would stop this operation at its first
    // Advance. Events run last, once the filter is in place, so a click already waiting cannot
    // start another command.
    void Begin(const std::string& caption) override {
        context_.State.ImportAbandon = false;
        context_.State.ExportAbandon = false;
        controls_.operationLabel->setText(ToQString(caption));
        controls_.operationLabel->show();
        controls_.progressBar->setValue(0);
        controls_.progressBar->show();
        controls_.abandonButton->show();
        if (depth_++ == 0) qApp->installEventFilter(this);
        context_.Dialogs.ProcessEvents();
    }

    // Events run before the flags are read, so a press of the abandon button handled during this
    // very call already gives true.
    bool Advance(int percent) override {
        controls_.progressBar->setValue(percent);
        context_.Dialogs.ProcessEvents();
        return context_.State.ImportAbandon || context_.State.ExportAbandon;
    }

    void End() override {
        controls_.operationLabel->hide();
        controls_.progressBar->hide();
        controls_.abandonButton->hide();
        // The test for a positive depth keeps an unmatched End from taking the count to -1, after
        // which the next Begin would not install the filter.
        if (depth_ > 0 && --depth_ == 0) qApp->removeEventFilter(this);
    }

    bool Running() const { return depth_ > 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the main window's own widgets are held back: a message box shown
        // meanwhile must still be answered.
        auto* widget = qobject_cast<QWidget*>(watched);
        // Objects that are not widgets pass untouched. Nested child widgets are caught too,
        // because window() gives their top-level window.
        if (!widget || widget->window() != &context_.Window) return false;
        switch (event->type()) {
            case QEvent::KeyPress:
                if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) controls_.abandonButton->click();
                return true;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                // False lets the event through: the abandon button needs both the press and the
                // release to emit clicked.
                return widget != controls_.abandonButton;
            case QEvent::KeyRelease:
            case QEvent::Shortcut:
            case QEvent::ShortcutOverride:
            case QEvent::Wheel:
                return true;
            case QEvent::Close:
                // Holding the event back is not enough: Qt creates a close event as accepted, and
                // the window would close unless it is ignored here.
                event->ignore();
                return true;
            default:
                return false;
        }
    }

private:
    const ExchangeControls controls_;
    const MainWindowContext context_;
    int depth_ = 0;
};

ExchangeController::ExchangeController(const ExchangeControls& controls, const MainWindowContext& context,
                                       ExchangeHooks hooks)
    : controls_(controls),
      context_(context),
      hooks_(std::move(hooks)),
      progress_(std::make_unique<WindowProgress>(controls, context)) {
    connect(controls_.importTextButton, &QToolButton::clicked, this,
            &ExchangeController::ImportDelimitedText);
    connect(controls_.exportTextButton, &QToolButton::clicked, this,
            &ExchangeController::ExportDelimitedText);
    connect(controls_.importDbaseButton, &QToolButton::clicked, this, &ExchangeController::ImportDbase);
    connect(controls_.abandonButton, &QToolButton::clicked, this, &ExchangeController::AbandonOperation);
}

// Defined here, where WindowProgress is complete, as the unique_ptr needs to delete it.
ExchangeController::~ExchangeController() = default;

Progress& ExchangeController::LongOperation() {
    return *progress_;
}

bool ExchangeController::Busy() const {
    return progress_->Running();
}

// Sets both flags, so it need not know whether an import or an export is running. The work stops
// only when it next looks at them.
void ExchangeController::AbandonOperation() {
    context_.State.ImportAbandon = true;
    context_.State.ExportAbandon = true;
}

void ExchangeController::DatabaseOpened() {
    controls_.exportTextButton->setEnabled(true);
}

void ExchangeController::DatabaseClosed() {
    controls_.exportTextButton->setEnabled(false);
}

std::optional<std::string> ExchangeController::ChooseFileToImport(TextId title, const char* filter) {
    FileChoice choice;
    choice.Title = Text(title, context_.State.LanguageFlag);
    choice.Filter = filter;
    choice.InitialFolder = context_.State.InstallFolder;
    return context_.Dialogs.OpenFileName(choice);
}

// The installation folder is given twice, first as the template folder and then as the target
// folder; the order follows the members of ImportRequest.
ImportRequest ExchangeController::ImportInto(const std::string& path) const {
    const SessionState& state = context_.State;
    return {path, state.InstallFolder, state.InstallFolder, state.LanguageFlag};
}

// Busy() is tested first, so the shared close is never asked for in the middle of an operation.
// The exchange:: qualifier below reaches the free function; without it the name would find this
// method.
void ExchangeController::ImportDelimitedText() {
    if (Busy() || !hooks_.CloseOpenDatabase()) return;
    if (const auto path = ChooseFileToImport(TextId::TextImportChooserTitle, "*.txt     *.csv|*.txt;*.csv"))
        exchange::ImportDelimitedText(ImportInto(*path), context_.Dialogs, *progress_);
}

void ExchangeController::ImportDbase() {
    if (Busy()) return;
    if (const auto path = ChooseFileToImport(TextId::DbaseImportChooserTitle, "dBase|*.dbf|*.*|*.*"))
        exchange::ImportDbase(ImportInto(*path), context_.Dialogs, *progress_);
}

void ExchangeController::ExportDelimitedText() {
    const SessionState& state = context_.State;
    // The session state is asked here as well, so the command does not depend on the button having
    // been disabled.
    if (Busy() || !state.DatabaseOpen) return;
    context_.Dialogs.ProcessEvents();
    const ExportRequest request = ExportRequestFor(state, hooks_.KeyText);
    exchange::ExportDelimitedText(request, context_.Dialogs, *progress_);
}

}  // namespace morvane::exchange
