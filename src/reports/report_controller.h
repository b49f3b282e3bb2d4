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
#include "reports/Morvaneqr.h"
#include "reports/Morvaneqr2.h"
#include "reports/Morvaneqr3.h"
#include "reports/Morvaneqr4.h"
#include "reports/Morvaneqr5.h"
#include "reports/Morvaneqr6.h"
#include "reports/Morvaneqr7.h"
#include "reports/Morvaneqr8.h"
#include "reports/picture_probe_qt.h"
#include "reports/report_dispatch.h"
#include "reports/report_printer_qt.h"

class QLabel;
class QToolButton;

namespace morvane {

class TForm11;
class TForm13;
class TForm14;

namespace reports {

struct ReportControls {
    QToolButton* ToolButton13 = nullptr;  // preview
    QToolButton* ToolButton14 = nullptr;  // print or export
    QToolButton* ToolButton23 = nullptr;  // output choice window
    // The record view's labels of F01..F22, read (never changed) at each command.
    std::array<QLabel*, 22> FieldLabels{};
};

class ReportController : public QObject {
    Q_OBJECT
public:
    ReportController(const ReportControls& controls, const MainWindowContext& context);
    ~ReportController() override;

    TForm13& OutputChoiceWindow() { return *form13_; }
    TForm11& TitlesWindow() { return *form11_; }
    TForm14& LetterEditor() { return *form14_; }

    void ToolButton13Click();
    void ToolButton14Click();
    void ToolButton23Click();
    void BitBtn_Type_letterClick();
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
    TQRFen qrFen_;
    TForm9 form9_;
    TForm10 form10_;
    TQRFen4 qrFen4_;
    TQRFen5 qrFen5_;
    TQRFen6 qrFen6_;
    TQRFen7 qrFen7_;
    TQRFen8 qrFen8_;
    TForm13* form13_ = nullptr;  // owned by the main window
    TForm11* form11_ = nullptr;
    TForm14* form14_ = nullptr;
    std::function<void(report::ReportPreview&)> runPreview_;
    PrinterFactory printers_;
};

}  // namespace reports
}  // namespace morvane
