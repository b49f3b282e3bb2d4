#pragma once
// Host of the ten-picture sheet; never shown, it keeps the layout, and what its steps
// leave on it, for the whole run.
#include "reports/report_layouts.h"

namespace morvane {

struct TQRFen6 {
    static constexpr const char* kCaption = "QRFen 6 (22 champs, 10 petites photo)";
    explicit TQRFen6(const reports::LayoutContext& context)
        : QuickRep6(reports::BuildLayout(reports::LayoutId::TenPictures, context)) {}
    report::ReportLayout QuickRep6;
};

}  // namespace morvane
