#pragma once
// Host of the large-picture sheet; never shown, it keeps the layout, and what its steps
// leave on it, for the whole run.
#include "reports/report_layouts.h"

namespace morvane {

struct TQRFen5 {
    static constexpr const char* kCaption = "QRFen 5 (22 champs, grande photo)";
    explicit TQRFen5(const reports::LayoutContext& context)
        : QuickRep5(reports::BuildLayout(reports::LayoutId::LargePicture, context)) {}
    report::ReportLayout QuickRep5;
};

}  // namespace morvane
