#pragma once
// Host of the mailing letter; never shown, it keeps the layout, and what its steps
// leave on it, for the whole run.
#include "reports/report_layouts.h"

namespace morvane {

struct TQRFen8 {
    static constexpr const char* kCaption = "QRFen8 : Lettre mailing";
    explicit TQRFen8(const reports::LayoutContext& /*context*/)
        : QuickRep8(reports::BuildLayout(reports::LayoutId::Letter, {})) {}
    report::ReportLayout QuickRep8;
};

}  // namespace morvane
