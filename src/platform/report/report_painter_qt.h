#pragma once
// Draws paginated pages with QPainter on any device (PDF writer, printer,
// preview image), millimetres turned into the device's pixels; and reads
// pictures for the layouts' steps.
#include <QFont>
#include <QImage>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "platform/report/pagination.h"

class QPaintDevice;
class QPainter;
class QTextDocument;

namespace morvane::report {

// The layouts' Arial is Liberation Sans here: the same metrics, so that the
// 10 pt rows keep their pitch.
QFont ToQFont(const FontSpec& font);

class PagePainter {
public:
    PagePainter();
    ~PagePainter();
    PagePainter(const PagePainter&) = delete;
    PagePainter& operator=(const PagePainter&) = delete;

    // Draws the page with its top-left paper corner at the painter's origin.
    void Draw(QPainter& painter, const Page& page);

private:
    void DrawBand(QPainter& painter, const PlacedBand& band);
    void DrawElement(QPainter& painter, const PlacedBand& band, const PlacedElement& placed);
    QTextDocument& RichText(const richtext::RichDocument& body, QPainter& painter, double width);

    double pixelsPerMm_ = 1;
    const QPaintDevice* device_ = nullptr;
    struct LaidOutText {
        std::unique_ptr<QTextDocument> Document;
        double Width = 0;
    };
    std::map<const richtext::RichDocument*, LaidOutText> richTexts_;
};

// A picture file read at the size it will be drawn; a null image when the file
// is not a picture.
QImage ReadPicture(const std::filesystem::path& file, QSize size = {});
// The size of a picture file without decoding it; none when it is not a picture.
std::optional<QSize> PictureSize(const std::filesystem::path& file);

}  // namespace morvane::report
