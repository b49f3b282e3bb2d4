/*
 * Adapts report::PictureSize to the layouts' probe interface: a missing size stays missing, a
 * found one becomes a PixelSize.
 */
#include "reports/picture_probe_qt.h"

#include "platform/report/report_painter_qt.h"

namespace morvane::reports {

std::optional<PixelSize> QtPictureProbe::Probe(const std::filesystem::path& file) {
    std::optional<QSize> size = report::PictureSize(file);
    if (!size) return std::nullopt;
    return PixelSize{size->width(), size->height()};
}

}  // namespace morvane::reports
