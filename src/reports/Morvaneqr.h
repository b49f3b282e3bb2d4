#pragma once
// Host of the sixteen-field list; never shown, it keeps the layout, and what its steps
// leave on it, for the whole run.
#include "reports/report_layouts.h"

namespace morvane {

struct TQRFen {
    explicit TQRFen(const reports::LayoutContext& /*context*/)
        : QuickRep1(reports::BuildLayout(reports::LayoutId::SixteenFields, {})) {}
    report::ReportLayout QuickRep1;
};

}  // namespace morvane
