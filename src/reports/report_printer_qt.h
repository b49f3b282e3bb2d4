#pragma once
// Where printing goes: the default printer, without a dialog. Tests give a
// printer that writes a PDF file instead.
#include <QPrinter>
#include <functional>
#include <memory>

namespace morvane::reports {

using PrinterFactory = std::function<std::unique_ptr<QPrinter>()>;

// The default printer; null when the machine has none.
std::unique_ptr<QPrinter> DefaultPrinter();

}  // namespace morvane::reports
