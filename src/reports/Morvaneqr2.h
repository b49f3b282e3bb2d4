#pragma once
// Host of the badge sheet; never shown, it keeps the layout, and what its steps
// leave on it, for the whole run.
#include "reports/report_layouts.h"

namespace morvane {

struct TForm9 {
    static constexpr const char* kCaption = "QRFen 2 (Business cards)";
    explicit TForm9(const reports::LayoutContext& context)
        : QuickRep2(reports::BuildLayout(reports::LayoutId::Badges, context)) {}
    report::ReportLayout QuickRep2;
};

}  // namespace morvane
