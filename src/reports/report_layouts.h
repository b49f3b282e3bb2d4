#pragma once
// The eight report layouts as the program prints them: their bands, elements
// and per-record steps over the report engine's model. The dispatch fills the
// captions (field labels, the data file path, titles) before a run.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/report/report_model.h"

namespace morvane::reports {

struct PixelSize {
    int Width = 0;
    int Height = 0;
};

// Whether a file loads as a picture, and its size. The program asks the image
// reader; the tests answer from a table.
class PictureProbe {
public:
    virtual ~PictureProbe() = default;
    virtual std::optional<PixelSize> Probe(const std::filesystem::path& file) = 0;
};

// The picture fit: a box of side S units, a picture of w × h pixels; the long
// side fills the box and the other keeps the proportion, as the program
// rounds it (ratio held in single precision, size truncated).
PixelSize FitPicture(int width, int height, int side);

// What the per-record steps need beyond the record: where the pictures are
// looked up (the open database's folder, as it is at each run) and read, and
// the bulletin's last period, which lives as long as the program.
struct LayoutContext {
    const std::filesystem::path* DatabaseFolder = nullptr;
    PictureProbe* Pictures = nullptr;
    std::string* LastPeriod = nullptr;
};

enum class LayoutId {
    SixteenFields,
    Badges,
    Bulletin,
    SmallPicture,
    LargePicture,
    TenPictures,
    Letter,
    ExportTable
};
inline constexpr std::size_t kLayoutCount = static_cast<std::size_t>(LayoutId::ExportTable) + 1;

report::ReportLayout SixteenFieldList();
report::ReportLayout BadgeSheet(const LayoutContext& context);
report::ReportLayout Bulletin(const LayoutContext& context);
report::ReportLayout SmallPictureSheet(const LayoutContext& context);
report::ReportLayout LargePictureSheet(const LayoutContext& context);
report::ReportLayout TenPictureSheet(const LayoutContext& context);
report::ReportLayout MailingLetter();
report::ReportLayout ExportTable();

report::ReportLayout BuildLayout(LayoutId id, const LayoutContext& context);

// Names of the elements the dispatch captions.
// Field label k (0-based) of a layout that shows all 22: "QRLabel1".."QRLabel22".
std::string LabelElementName(int field);

}  // namespace morvane::reports
