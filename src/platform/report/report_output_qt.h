#pragma once
// Paginated reports on paper and in PDF: pages drawn one after the other on a
// printer or a PDF document, never held as images.
#include <QByteArray>
#include <functional>
#include <string>
#include <vector>

#include "platform/report/pagination.h"

class QPagedPaintDevice;
class QPrinter;

namespace morvane::report {

// Called after each page drawn with its number; false abandons the output.
using PageProgress = std::function<bool(int page)>;

// The layout paginated straight onto the device, page by page. The device's
// page size is the layout's paper, unless the layout takes the printer's and
// the device is a printer. False with a reason (UTF-8) when painting failed.
[[nodiscard]] bool RenderReport(ReportLayout& layout, const RecordSource& records,
                                const PaginationContext& context, QPagedPaintDevice& device,
                                std::string& error, const PageProgress& progress = {});
// Pages already paginated (the preview's), drawn on the device.
[[nodiscard]] bool RenderPages(const std::vector<Page>& pages, const PageSetup& setup,
                               QPagedPaintDevice& device, std::string& error);

// A PDF document of the layout over the records, in memory.
[[nodiscard]] bool RenderPdf(ReportLayout& layout, const RecordSource& records,
                             const PaginationContext& context, QByteArray& pdf, std::string& error,
                             const PageProgress& progress = {});
[[nodiscard]] bool RenderPdf(const std::vector<Page>& pages, const PageSetup& setup, QByteArray& pdf,
                             std::string& error);

}  // namespace morvane::report
