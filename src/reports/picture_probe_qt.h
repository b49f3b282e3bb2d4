#pragma once
// The layouts' picture probe on Qt's image reader: the size from the file's
// header, nothing for a file that is not a picture.
#include "reports/report_layouts.h"

namespace morvane::reports {

class QtPictureProbe : public PictureProbe {
public:
    std::optional<PixelSize> Probe(const std::filesystem::path& file) override;
};

}  // namespace morvane::reports
