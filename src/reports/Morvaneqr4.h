#pragma once
// Host of the small-picture sheet; never shown, it keeps the layout, and what its steps
// leave on it, for the whole run.
#include "reports/report_layouts.h"

namespace morvane {

struct TQRFen4 {
    static constexpr const char* kCaption = "QRFen 4 (22 champs)";
    explicit TQRFen4(const reports::LayoutContext& context)
        : QuickRep4(reports::BuildLayout(reports::LayoutId::SmallPicture, context)) {}
    report::ReportLayout QuickRep4;
};

}  // namespace morvane
