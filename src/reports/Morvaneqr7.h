#pragma once
// Host of the export table; never shown, it keeps the layout, and what its steps
// leave on it, for the whole run.
#include "reports/report_layouts.h"

namespace morvane {

struct TQRFen7 {
    static constexpr const char* kCaption = "QRFen7 : Exports txt/csv/html";
    explicit TQRFen7(const reports::LayoutContext& /*context*/)
        : QuickRep7(reports::BuildLayout(reports::LayoutId::ExportTable, {})) {}
    report::ReportLayout QuickRep7;
};

}  // namespace morvane
