/*
 * Opens the system's default printer in high resolution, or gives null when none is set.
 */
#include "reports/report_printer_qt.h"

#include <QPrinterInfo>

namespace morvane::reports {

std::unique_ptr<QPrinter> DefaultPrinter() {
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (printer.isNull()) return nullptr;
    return std::make_unique<QPrinter>(printer, QPrinter::HighResolution);
}

}  // namespace morvane::reports
