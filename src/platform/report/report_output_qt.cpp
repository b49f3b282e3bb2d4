/*
 * Renders reports onto a paged paint device, either by paginating a layout and drawing each page
 * as it arrives or by drawing pages that already exist. Both routes set up the paper first, then
 * pass the pages to one PageWriter, whose single painter spans the whole output, and close with
 * its Finish. The PDF functions run the same two routes on a writer that fills a byte array.
 * Failure comes back as false with a reason in the caller's error string, which PageWriter shares
 * by reference.
 */
#include "platform/report/report_output_qt.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include "platform/report/report_painter_qt.h"

namespace morvane::report {
namespace {

// PDF coordinates fine enough for text placed to a tenth of a millimetre.
constexpr int kPdfResolution = 600;

// Has to run before painting begins, because the first page takes the size and margins set by
// then. Full page and zero margins put the origin at the paper's corner, from which the pages'
// millimetres count.
bool PreparePage(const PageSetup& setup, QPagedPaintDevice& device) {
    auto* printer = dynamic_cast<QPrinter*>(&device);
    if (printer) printer->setFullPage(true);
    device.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    if (printer && setup.PrinterDefaultPaper) return true;
    return device.setPageSize(QPageSize(QSizeF(setup.PaperWidth, setup.PaperHeight), QPageSize::Millimeter,
                                        QString(), QPageSize::ExactMatch));
}

// Draws pages as they come, on one painter over the device.
class PageWriter {
public:
    PageWriter(QPagedPaintDevice& device, std::string& error) : device_(device), error_(error) {}

    // The device already offers its first page when the painter begins, so newPage is asked for
    // only from the second page on: three pages make two calls.
    bool Add(const Page& page) {
        if (!painter_.isActive()) {
            if (!painter_.begin(&device_)) {
                error_ = "the output device cannot be painted on";
                return false;
            }
        } else if (!device_.newPage()) {
            error_ = "the output device takes no further page";
            return false;
        }
        pagePainter_.Draw(painter_, page);
        return true;
    }

    // Also false when an earlier step left a reason in the shared error, even if the painter ends
    // well. With no page added the painter was never active and there is nothing to end.
    bool Finish() {
        if (painter_.isActive() && !painter_.end()) {
            error_ = "the output could not be completed";
            return false;
        }
        return error_.empty();
    }

private:
    QPagedPaintDevice& device_;
    std::string& error_;
    QPainter painter_;
    PagePainter pagePainter_;
};

}  // namespace

bool RenderReport(ReportLayout& layout, const RecordSource& records, const PaginationContext& context,
                  QPagedPaintDevice& device, std::string& error, const PageProgress& progress) {
    error.clear();
    if (!PreparePage(layout.Page, device)) {
        error = "the paper size is not available";
        return false;
    }
    PageWriter writer(device, error);
    bool ok = true;
    Paginate(layout, records, context, [&](Page&& page) {
        // The progress callback is asked only after a page was drawn, so a painting failure keeps
        // its own reason.
        ok = writer.Add(page) && (!progress || progress(page.Number));
        return ok;
    });
    // A refusal by the callback sets no error, so it gets one here, before Finish reads it.
    if (!ok && error.empty()) error = "abandoned";
    return writer.Finish() && ok;
}

bool RenderPages(const std::vector<Page>& pages, const PageSetup& setup, QPagedPaintDevice& device,
                 std::string& error) {
    error.clear();
    if (!PreparePage(setup, device)) {
        error = "the paper size is not available";
        return false;
    }
    PageWriter writer(device, error);
    for (const Page& page : pages) {
        if (!writer.Add(page)) break;
    }
    return writer.Finish();
}

namespace {

template <typename Render>
bool WithPdfWriter(QByteArray& pdf, Render render) {
    pdf.clear();
    // The buffer is declared before the writer so that it is destroyed after it. If rendering
    // fails, the array may hold part of a document.
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Set before rendering, because PagePainter takes its scale from the device: 600 / 25.4 is
    // about 23.6 units per millimetre.
    writer.setResolution(kPdfResolution);
    writer.setCreator(QStringLiteral("Morvane"));
    return render(writer);
}

}  // namespace

bool RenderPdf(ReportLayout& layout, const RecordSource& records, const PaginationContext& context,
               QByteArray& pdf, std::string& error, const PageProgress& progress) {
    return WithPdfWriter(pdf, [&](QPdfWriter& writer) {
        return RenderReport(layout, records, context, writer, error, progress);
    });
}

bool RenderPdf(const std::vector<Page>& pages, const PageSetup& setup, QByteArray& pdf, std::string& error) {
    return WithPdfWriter(pdf, [&](QPdfWriter& writer) { return RenderPages(pages, setup, writer, error); });
}

}  // namespace morvane::report
