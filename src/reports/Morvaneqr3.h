#pragma once
// Host of the bulletin; never shown, it keeps the layout, and what its steps
// leave on it, for the whole run.
#include "reports/report_layouts.h"

namespace morvane {

struct TForm10 {
    static constexpr const char* kCaption = "QRFen 3 (Bulletin)";
    explicit TForm10(const reports::LayoutContext& context)
        : QuickRep3(reports::BuildLayout(reports::LayoutId::Bulletin, context)) {}
    report::ReportLayout QuickRep3;
};

}  // namespace morvane
