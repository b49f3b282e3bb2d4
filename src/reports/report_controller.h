#pragma once
// Every printed or exported output of the main window: the output choice
// window, the preview and print buttons, the bulletin's titles window, the
// report exports and the letter editor.
#include <QObject>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/report/report_preview_qt.h"
#include "platform/ui/main_window_context.h"
#include "reports/picture_probe_qt.h"
#include "reports/report_dispatch.h"
#include "reports/report_layouts.h"
#include "reports/report_printer_qt.h"

class QLabel;
class QToolButton;

namespace morvane {

class TitlesWindow;
class OutputChoiceWindow;
class LetterEditorWindow;

namespace reports {

struct ReportControls {
    QToolButton* previewButton = nullptr;       // preview
    QToolButton* printButton = nullptr;         // print or export
    QToolButton* outputChoiceButton = nullptr;  // output choice window
    // The record view's labels of F01..F22, read (never changed) at each command.
    std::array<QLabel*, 22> FieldLabels{};
};

class ReportController : public QObject {
    Q_OBJECT
public:
    ReportController(const ReportControls& controls, const MainWindowContext& context);
    ~ReportController() override;

    OutputChoiceWindow& OutputChooser() { return *outputChoice_; }
    TitlesWindow& Titles() { return *titles_; }
    LetterEditorWindow& LetterEditor() { return *letterEditor_; }

    // Preview and print follow the database: enabled while one is open; at
    // the close, the preview hint says why it is off.
    void DatabaseOpened();
    void DatabaseClosed();

    void ShowPreview();
    void PrintOrExport();
    void ShowOutputChoice();
    void ShowLetterEditor();
    void ApplyLanguage(char languageFlag);

    // How a preview is shown: modal until closed, or what a test does with it.
    void SetPreviewRunner(std::function<void(report::ReportPreview&)> runner) {
        runPreview_ = std::move(runner);
    }
    // Where printing goes (the letter editor's printing included).
    void SetPrinterFactory(PrinterFactory factory);

private:
    enum class Mode { Preview, Print };
    void Dispatch(Mode mode);
    void Run(OutputChoice choice, Mode mode);
    void Export(OutputChoice choice);
    void Preview(report::ReportLayout& layout);
    void Print(report::ReportLayout& layout);
    void PrintPages(const std::vector<report::Page>& pages, const report::PageSetup& setup);
    void SavePdf(const report::ReportPreview& preview);
    // What is written from a ciphered database is for its owner only.
    bool OwnerOnly() const;
    void TitlesConfirmed(Mode mode);
    report::ReportLayout& Layout(LayoutId id);
    Captions CurrentCaptions() const;

    const ReportControls controls_;
    const MainWindowContext context_;
    std::filesystem::path databaseFolder_;
    QtPictureProbe probe_;
    LayoutContext layoutContext_;
    // Every layout, by its number, built once at start: what a run leaves on a
    // layout (column titles, the last period) stays for the next.
    std::array<report::ReportLayout, kLayoutCount> layouts_;
    OutputChoiceWindow* outputChoice_ = nullptr;  // owned by the main window
    TitlesWindow* titles_ = nullptr;
    LetterEditorWindow* letterEditor_ = nullptr;
    std::function<void(report::ReportPreview&)> runPreview_;
    PrinterFactory printers_;
};

}  // namespace reports
}  // namespace morvane
