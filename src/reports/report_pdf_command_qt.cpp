/*
 * Runs one printed layout over a record set from the command line and puts the result in a PDF
 * file. The parser fills a shared ReportArgs; Report then loads the records, builds the layout,
 * sets its captions, renders the PDF into memory and writes it out last. Bad arguments end in
 * std::invalid_argument, a failed rendering or write in CliFailure.
 */
#include "reports/report_pdf_command_qt.h"

#include <CLI/CLI.hpp>
#include <QGuiApplication>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "base/file_path.h"
#include "base/text_codec.h"
#include "base/texts.h"
#include "platform/dataset/dataset.h"
#include "platform/report/report_output_qt.h"
#include "platform/richtext/rtf_reader.h"
#include "reports/picture_probe_qt.h"
#include "reports/report_commands.h"
#include "reports/report_dispatch.h"
#include "storage/database_loader.h"
#include "storage/parameter_summary.h"
#include "view/picture_file.h"

namespace morvane::reports {
namespace {

namespace fs = std::filesystem;

struct ReportArgs {
    RecordSetOptions records;
    int layout = 0;
    std::string pdf;
    std::optional<std::string> letter;
    std::vector<std::string> titles;
};

// A painter needs an application object; the command line has none until here.
class GuiApplication {
public:
    // Qt allows one application object at a time, so an existing one is used as it is. The
    // platform variable must be set before QGuiApplication is constructed, because that is when Qt
    // loads the platform plugin; without a display the default plugin could not start.
    GuiApplication() {
        if (QCoreApplication::instance()) return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }

private:
    // QGuiApplication keeps referring to argc and argv, so they are members declared before app_
    // and are destroyed after it. The name takes 11 characters and the closing null.
    int argc_ = 1;
    char name_[12] = "morvane-cli";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};

// Binary mode hands the line ends over unchanged; LetterBody sorts them out itself.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::invalid_argument("--letter: cannot read " + path.string());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A letter body from an RTF file, or plain text in the layouts' font.
std::shared_ptr<const richtext::RichDocument> LetterBody(const fs::path& path) {
    const std::string bytes = ReadFile(path);
    if (richtext::LooksLikeRtf(bytes))
        return std::make_shared<const richtext::RichDocument>(richtext::ReadRtf(bytes));
    auto body = std::make_shared<richtext::RichDocument>();
    std::string line;
    // Ends a paragraph even when the line is empty, so blank lines of the text stay as empty
    // paragraphs.
    auto flush = [&] {
        richtext::Paragraph& paragraph = body->Paragraphs.emplace_back();
        richtext::AppendText(paragraph, line,
                             richtext::CharFormat{"Arial", 20, std::nullopt, false, false, false});
        line.clear();
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Skips the CR of a CR LF pair so that the pair counts as one break; "a\r\nb\rc" gives the
        // three paragraphs a, b and c.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        if (bytes[i] == '\n' || bytes[i] == '\r') {
            flush();
        } else {
            line += bytes[i];
        }
    }
    // The last line may have no line end. A text that does end with one gets a closing empty
    // paragraph, and an empty file gives one empty paragraph.
    flush();
    return body;
}

int Report(const ReportArgs& args, CliContext& cli) {
    const char language = cli.language;
    // Checked before the number is cast to OutputChoice below.
    if (args.layout < 0 || args.layout > static_cast<int>(OutputChoice::Letter))
        throw std::invalid_argument("--layout takes 0 to 6");
    if (!args.titles.empty() && args.titles.size() != 2)
        throw std::invalid_argument("--titles takes two titles");
    GuiApplication application;
    dataset::Dataset data;
    cli.loadRecordSet(data, args.records);
    const std::string dataPath = storage::CompanionPath(args.records.path, "xml");

    const auto choice = static_cast<OutputChoice>(args.layout);
    const LayoutId id = LayoutOf(choice);
    // Pictures named relative to the database lie in its folder, wherever the command runs from.
    const fs::path folder = view::DatabaseFolder(dataPath);
    QtPictureProbe probe;
    std::string lastPeriod;
    // The context holds the addresses of the three locals above, so they must live until rendering
    // is done.
    report::ReportLayout layout = BuildLayout(id, LayoutContext{&folder, &probe, &lastPeriod});
    Captions captions;
    captions.Labels = DatabaseLabels(dataPath, language);
    captions.DataFilePath = PathToAnsi(dataPath);
    if (args.titles.size() == 2) {
        captions.BulletinTitle1 = Utf8ToAnsi(args.titles[0]);
        captions.BulletinTitle2 = Utf8ToAnsi(args.titles[1]);
    }
    // Without --letter the layout gets an empty document, not a null pointer.
    captions.LetterBody =
        args.letter ? LetterBody(FsPath(*args.letter)) : std::make_shared<const richtext::RichDocument>();
    ApplyCaptions(layout, id, captions);

    DatasetRecords records(data);
    QByteArray pdf;
    std::string error;
    int pages = 0;
    if (!report::RenderPdf(layout, records, report::CurrentPaginationContext(), pdf, error,
                           [&pages](int page) {
                               // Keeps the latest page number reported, which is printed at the
                               // end.
                               pages = page;
                               return true;
                           }))
        throw CliFailure{TextWith(TextId::ReportFileNotWritten, language, PathToAnsi(args.pdf), error)};
    // Reached only after a complete rendering, so a failed one leaves an existing PDF file
    // untouched.
    if (!WriteExportFile(FsPath(args.pdf),
                         std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())),
                         storage::OwnerOnlyOutput(FsPath(args.records.path)), error))
        throw CliFailure{TextWith(TextId::ReportFileNotWritten, language, PathToAnsi(args.pdf), error)};
    cli.out << "pages: " << pages << "\n";
    return 0;
}

}  // namespace

void AddReportPdfCommand(CLI::App& app, CliContext& cli) {
    // The parser writes into these fields after this function has returned; the lambda's copy of
    // the pointer keeps them alive until the command runs.
    auto args = std::make_shared<ReportArgs>();
    CLI::App* c = app.add_subcommand("report", "a printed layout over the record set, into a PDF file");
    AddRecordSetOptions(*c, args->records);
    c->add_option(
         "--layout", args->layout,
         "0 sixteen fields, 1 badges, 2 bulletins, 3 small picture, 4 large picture, 5 ten pictures, "
         "6 letters")
        ->required()
        ->check(CLI::Range(0, 6));
    c->add_option("--pdf", args->pdf, "the PDF file to write")->required();
    c->add_option("--letter", args->letter, "the letters' body: an RTF or text file");
    c->add_option("--titles", args->titles, "the bulletin's two titles")->expected(2);
    OnCommand(*c, cli, [args, &cli] { return Report(*args, cli); });
}

}  // namespace morvane::reports
