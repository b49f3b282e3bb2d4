/*
 * Turns the main window's preview and print buttons into a preview, a print job or an export file.
 * Dispatch reads the choice from the session state and goes to Run, for bulletins by way of the
 * titles window and TitlesConfirmed. Run refreshes the folder and captions of a layout that was
 * built once, then hands over to Export, Preview or Print. The choice, titles and letter windows
 * are kept between uses, and the choice and the bulletin titles are stored in the session state,
 * where Run and CurrentCaptions find them.
 */
#include "reports/report_controller.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>
#include <system_error>

#include "base/file_path.h"
#include "base/texts.h"
#include "platform/report/report_output_qt.h"
#include "platform/ui/qt_text.h"
#include "reports/letter_editor_window.h"
#include "reports/output_choice_window.h"
#include "reports/titles_window.h"
#include "storage/database_loader.h"
#include "view/picture_file.h"

namespace morvane::reports {
namespace {

// The wait cursor over a long pagination or print.
class BusyCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor
    // does that on every way out of the scope, exceptions included; a copy would restore twice,
    // hence no copying.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

void CentreOnScreen(QWidget& window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Subtracts the window's own centre from the screen's. On a free area of 1920 by 1080 at
        // 0, 0, a window of 850 by 600 goes to 959 - 424 = 535 and 539 - 299 = 240. Without a
        // primary screen it stays where it is.
        window.move(screen->availableGeometry().center() - window.rect().center());
    }
}

}  // namespace

// The layout context holds addresses, not values: databaseFolder_ can be changed by Run after the
// layouts are built, and the session state must stay in place as long as they are used. The three
// windows are children of the main window, which deletes them.
ReportController::ReportController(const ReportControls& controls, const MainWindowContext& context)
    : controls_(controls),
      context_(context),
      layoutContext_{&databaseFolder_, &probe_, &context.State.LastPeriod},
      outputChoice_(new OutputChoiceWindow(&context.Window)),
      titles_(new TitlesWindow(&context.Window)),
      letterEditor_(new LetterEditorWindow(context, &context.Window)),
      runPreview_([](report::ReportPreview& preview) { preview.exec(); }),
      printers_(DefaultPrinter) {
    // Each layout is stored at the index of its id, and Layout relies on that.
    for (std::size_t id = 0; id < kLayoutCount; ++id)
        layouts_[id] = BuildLayout(static_cast<LayoutId>(id), layoutContext_);
    CentreOnScreen(*outputChoice_);
    CentreOnScreen(*letterEditor_);
    outputChoice_->SetOutputChoice(context_.State.OutputChoice);
    connect(controls_.previewButton, &QToolButton::clicked, this, &ReportController::ShowPreview);
    connect(controls_.printButton, &QToolButton::clicked, this, &ReportController::PrintOrExport);
    connect(controls_.outputChoiceButton, &QToolButton::clicked, this, &ReportController::ShowOutputChoice);
    // The session state holds the choice that Dispatch reads, so a click in the window has to be
    // copied there.
    connect(outputChoice_, &OutputChoiceWindow::OutputChoiceChanged, this,
            [this](int choice) { context_.State.OutputChoice = choice; });
    connect(outputChoice_, &OutputChoiceWindow::LetterButtonClicked, this,
            &ReportController::ShowLetterEditor);
    // The titles window has a button for each mode, and the mode is fixed here by the signal that
    // arrives.
    connect(titles_, &TitlesWindow::PreviewAsked, this, [this] { TitlesConfirmed(Mode::Preview); });
    connect(titles_, &TitlesWindow::PrintAsked, this, [this] { TitlesConfirmed(Mode::Print); });
    connect(letterEditor_, &LetterEditorWindow::Shown, outputChoice_, &QWidget::hide);
}

ReportController::~ReportController() = default;

void ReportController::SetPrinterFactory(PrinterFactory factory) {
    // Copied first and moved second: the other way round, printers_ would be left with a
    // moved-from factory. The editor and the reports then print through the same one.
    printers_ = factory;
    letterEditor_->SetPrinterFactory(std::move(factory));
}

void ReportController::ApplyLanguage(char languageFlag) {
    outputChoice_->ApplyLanguage(languageFlag);
    letterEditor_->ApplyLanguage(languageFlag);
}

void ReportController::ShowOutputChoice() {
    if (outputChoice_->isVisible()) {
        outputChoice_->hide();
    } else {
        outputChoice_->show();
        outputChoice_->raise();
    }
}

// Pressing the letter button also makes the letter the current output, in the session state and in
// the choice window, so the next preview or print produces letters. This holds even when the press
// hides the editor.
void ReportController::ShowLetterEditor() {
    context_.State.OutputChoice = static_cast<int>(OutputChoice::Letter);
    outputChoice_->SetOutputChoice(context_.State.OutputChoice);
    if (letterEditor_->isVisible()) {
        letterEditor_->hide();
    } else {
        letterEditor_->show();
        letterEditor_->raise();
        letterEditor_->activateWindow();
    }
}

void ReportController::DatabaseOpened() {
    for (QToolButton* on : {controls_.printButton, controls_.previewButton}) on->setEnabled(true);
}

void ReportController::DatabaseClosed() {
    for (QToolButton* off : {controls_.printButton, controls_.previewButton}) off->setEnabled(false);
    controls_.previewButton->setToolTip(
        ToQString(Text(TextId::PreviewHintAfterClose, context_.State.LanguageFlag)));
}

void ReportController::ShowPreview() {
    Dispatch(Mode::Preview);
}
void ReportController::PrintOrExport() {
    Dispatch(Mode::Print);
}

void ReportController::Dispatch(Mode mode) {
    // The waiting search was ended by the window before this handler ran.
    outputChoice_->hide();
    // Both windows stay on top of others and would cover the preview, so they are hidden even when
    // no database is open. The editor keeps its body, which CurrentCaptions still reads.
    letterEditor_->hide();
    if (!context_.State.DatabaseOpen) return;
    const auto choice = static_cast<OutputChoice>(context_.State.OutputChoice);
    if (choice == OutputChoice::Bulletins) {
        // Whichever button opened it, the titles window's own buttons decide.
        CentreOnScreen(*titles_);
        titles_->show();
        titles_->raise();
        return;
    }
    Run(choice, mode);
}

// The titles go into the session state before Run, because CurrentCaptions takes them from there.
// The database is checked again since it may have been closed while the titles window was open.
void ReportController::TitlesConfirmed(Mode mode) {
    context_.State.BulletinTitle1 = FromQString(titles_->firstTitleBox->text());
    context_.State.BulletinTitle2 = FromQString(titles_->secondTitleBox->text());
    titles_->hide();
    if (!context_.State.DatabaseOpen) return;
    Run(OutputChoice::Bulletins, mode);
}

Captions ReportController::CurrentCaptions() const {
    Captions captions;
    for (std::size_t k = 0; k < controls_.FieldLabels.size(); ++k) {
        // A missing label control leaves that caption at its default.
        if (controls_.FieldLabels[k]) captions.Labels[k] = FromQString(controls_.FieldLabels[k]->text());
    }
    captions.DataFilePath = PathToAnsi(context_.State.DataFilePath);
    captions.BulletinTitle1 = context_.State.BulletinTitle1;
    captions.BulletinTitle2 = context_.State.BulletinTitle2;
    // A fresh copy of the letter as it stands now, whether or not it has been saved.
    captions.LetterBody = letterEditor_->Body();
    return captions;
}

report::ReportLayout& ReportController::Layout(LayoutId id) {
    // The checked access throws for an id outside the built layouts instead of reading past the
    // array.
    return layouts_.at(static_cast<std::size_t>(id));
}

void ReportController::Run(OutputChoice choice, Mode mode) {
    const LayoutId id = LayoutOf(choice);
    report::ReportLayout& layout = Layout(id);
    // Layouts are reused from run to run, so the folder and the captions must be brought up to
    // date before anything is paginated; otherwise those of an earlier database could appear.
    databaseFolder_ = view::DatabaseFolder(context_.State.DataFilePath);
    ApplyCaptions(layout, id, CurrentCaptions());
    // Only an export choice in print mode writes a file. The same choice in preview mode shows its
    // layout on screen, and every other choice in print mode goes to the printer.
    if (IsExport(choice) && mode == Mode::Print) {
        Export(choice);
    } else if (mode == Mode::Preview) {
        Preview(layout);
    } else {
        Print(layout);
    }
}

// The question about an existing file comes before any work, so a refusal costs nothing and leaves
// the file alone. The content is complete in memory before the file is written.
void ReportController::Export(OutputChoice choice) {
    const char flag = context_.State.LanguageFlag;
    const std::string name = ExportFileName(context_.State.DataFilePath, context_.State.OpenedPath, choice);
    std::error_code ec;
    if (std::filesystem::exists(FsPath(name), ec) &&
        context_.Dialogs.Message(MessageKind::Confirmation,
                                 TextWith(TextId::ReportFileExists, flag, PathToAnsi(name)),
                                 MessageButtons::YesCancel) != DialogAnswer::Yes)
        return;
    std::string content;
    {
        // The inner block ends the wait cursor before any message box opens. The blocks in
        // Preview, Print and SavePdf do the same.
        BusyCursor busy;
        DatasetRecords records(context_.Data);
        content = ExportContent(ExportFormatOf(choice), records, CurrentCaptions().Labels,
                                PathToAnsi(PathString(FsPath(context_.State.DataFilePath).stem())), flag);
    }
    std::string error;
    if (!WriteExportFile(FsPath(name), content, OwnerOnly(), error)) {
        context_.Dialogs.Message(MessageKind::Error,
                                 TextWith(TextId::ReportFileNotWritten, flag, PathToAnsi(name), error));
        return;
    }
    context_.Dialogs.Message(MessageKind::Information,
                             TextWith(TextId::ReportFileSaved, flag, PathToAnsi(name)));
}

void ReportController::Preview(report::ReportLayout& layout) {
    std::vector<report::Page> pages;
    {
        BusyCursor busy;
        DatasetRecords records(context_.Data);
        // All pages are made before the window opens, so the preview needs neither the records nor
        // the layout while it is shown.
        pages = report::PaginateAll(layout, records, report::CurrentPaginationContext());
    }
    report::ReportPreview preview(&context_.Window);
    preview.SetLanguage(context_.State.LanguageFlag);
    preview.SetPages(std::move(pages), layout.Page);
    // Printing and saving use the pages on display, not a new pagination, so paper and PDF match
    // the screen. Both actions refer to a local object; that holds because the preview runs to its
    // end inside this function, and a replacement for runPreview_ must do likewise.
    preview.SetPrintAction([this, &preview] { PrintPages(preview.Pages(), preview.Setup()); });
    preview.SetSavePdfAction([this, &preview] { SavePdf(preview); });
    runPreview_(preview);
}

void ReportController::Print(report::ReportLayout& layout) {
    const char flag = context_.State.LanguageFlag;
    // The printer is obtained before any pagination, so a missing one is reported at once.
    std::unique_ptr<QPrinter> printer = printers_ ? printers_() : nullptr;
    if (!printer) {
        context_.Dialogs.Message(MessageKind::Error, Text(TextId::ReportNoPrinter, flag));
        return;
    }
    printer->setDocName(context_.Window.windowTitle());
    std::string error;
    bool printed;
    {
        BusyCursor busy;
        DatasetRecords records(context_.Data);
        // Renders from the records straight to the printer, unlike PrintPages, which gets finished
        // pages from the preview.
        printed = report::RenderReport(layout, records, report::CurrentPaginationContext(), *printer, error);
    }
    if (!printed)
        context_.Dialogs.Message(MessageKind::Error, TextWith(TextId::ReportPrintFailed, flag, error));
}

void ReportController::PrintPages(const std::vector<report::Page>& pages, const report::PageSetup& setup) {
    const char flag = context_.State.LanguageFlag;
    std::unique_ptr<QPrinter> printer = printers_ ? printers_() : nullptr;
    if (!printer) {
        context_.Dialogs.Message(MessageKind::Error, Text(TextId::ReportNoPrinter, flag));
        return;
    }
    printer->setDocName(context_.Window.windowTitle());
    std::string error;
    BusyCursor busy;
    if (!report::RenderPages(pages, setup, *printer, error))
        context_.Dialogs.Message(MessageKind::Error, TextWith(TextId::ReportPrintFailed, flag, error));
}

// One of the three conditions is enough: a ciphered database is open, a ciphered save has been
// done, or the data file itself calls for owner-only output. Export and SavePdf both pass the
// result on to WriteExportFile.
bool ReportController::OwnerOnly() const {
    const SessionState& state = context_.State;
    return state.CipheredOpen || state.CipheredSaveDone ||
           storage::OwnerOnlyOutput(FsPath(state.DataFilePath));
}

void ReportController::SavePdf(const report::ReportPreview& preview) {
    const char flag = context_.State.LanguageFlag;
    const std::filesystem::path data = FsPath(context_.State.DataFilePath);
    FileChoice choice;
    choice.Title = Text(TextId::PreviewSavePdf, flag);
    choice.Filter = Text(TextId::ReportPdfFilter, flag);
    choice.InitialFolder = PathString(data.parent_path());
    // The proposal lies beside the data file and takes its name: club.xml leads to club.pdf.
    choice.FileName = PathString(data.stem()) + ".pdf";
    choice.DefaultExtension = "pdf";
    // The dialog is asked to handle the overwrite question, so there is no separate check for an
    // existing file as in Export.
    choice.OverwritePrompt = true;
    std::optional<std::string> target = context_.Dialogs.SaveFileName(choice);
    if (!target) return;
    QByteArray pdf;
    std::string error;
    bool rendered;
    {
        BusyCursor busy;
        rendered = report::RenderPdf(preview.Pages(), preview.Setup(), pdf, error);
    }
    // A failed rendering skips the write, so no file is touched, and the shared error string
    // carries the reason of whichever step failed. The size is passed explicitly because PDF data
    // can contain zero bytes.
    if (rendered &&
        WriteExportFile(FsPath(*target), std::string(pdf.constData(), static_cast<std::size_t>(pdf.size())),
                        OwnerOnly(), error)) {
        context_.Dialogs.Message(MessageKind::Information,
                                 TextWith(TextId::ReportFileSaved, flag, PathToAnsi(*target)));
        return;
    }
    context_.Dialogs.Message(MessageKind::Error,
                             TextWith(TextId::ReportFileNotWritten, flag, PathToAnsi(*target), error));
}

}  // namespace morvane::reports
