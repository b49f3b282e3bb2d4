/*
 * Draws paginated pages with QPainter and reads picture files. A page is drawn band by band and
 * each band element by element, with millimetres multiplied by a scale that PagePainter::Draw
 * takes from the painter's device. Laid-out rich text is kept between pages in a map that is valid
 * for one device and scale, so Draw must set these before the band and element methods run. Fonts
 * and pictures are sized for the same device through the free functions.
 */
#include "platform/report/report_painter_qt.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>
#include <QTextDocument>
#include <algorithm>

#include "base/text_codec.h"
#include "platform/richtext/rich_text_qt.h"

namespace morvane::report {
namespace {

// Pictures need no more than this in a file or on paper.
constexpr double kPictureDpi = 200;

QString FromAnsi(const std::string& text) {
    return QString::fromStdString(AnsiToUtf8(text));
}

QColor ToQColor(const Colour& colour) {
    return QColor(colour.Red, colour.Green, colour.Blue);
}

// Only the exact name "Arial" is replaced, and only when the substitute is installed. The font
// database is asked once, so a font added while the program runs is not noticed.
QString FamilyFor(const std::string& family) {
    if (family == "Arial") {
        static const bool liberation = QFontDatabase::hasFamily("Liberation Sans");
        if (liberation) return QStringLiteral("Liberation Sans");
    }
    return QString::fromStdString(family);
}

QString PathString(const std::filesystem::path& file) {
#ifdef _WIN32
    return QString::fromStdWString(file.wstring());
#else
    return QString::fromStdString(file.string());
#endif
}

}  // namespace

// The sides of a frame that are asked for; k turns millimetres into device units.
void DrawFrame(QPainter& painter, const Frame& frame, const QRectF& rect, double k) {
    painter.save();
    QPen pen(ToQColor(frame.LineColour));
    // The width goes from the frame's own units to millimetres and then to device units, so lines
    // keep their thickness on paper at any resolution.
    pen.setWidthF(UnitsToMillimetres(frame.Width) * k);
    painter.setPen(pen);
    if (frame.Top) painter.drawLine(rect.topLeft(), rect.topRight());
    if (frame.Bottom) painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    if (frame.Left) painter.drawLine(rect.topLeft(), rect.bottomLeft());
    if (frame.Right) painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.restore();
}

QFont ToQFont(const FontSpec& style) {
    QFont font(FamilyFor(style.Family));
    font.setPointSizeF(style.Points);
    font.setBold(style.Bold);
    font.setItalic(style.Italic);
    font.setUnderline(style.Underline);
    return font;
}

QImage ReadPicture(const std::filesystem::path& file, QSize size) {
    QImageReader reader(PathString(file));
    // The default QSize is invalid and means the picture's own size. A given size is applied as it
    // is, without keeping the proportions.
    if (size.isValid() && !size.isEmpty()) reader.setScaledSize(size);
    return reader.read();
}

std::optional<QSize> PictureSize(const std::filesystem::path& file) {
    QImageReader reader(PathString(file));
    if (!reader.canRead()) return std::nullopt;
    QSize size = reader.size();
    // Some formats cannot tell their size without being decoded, so the picture is read in full as
    // a last resort.
    if (!size.isValid()) {
        QImage image = reader.read();
        if (image.isNull()) return std::nullopt;
        size = image.size();
    }
    if (size.isEmpty()) return std::nullopt;
    return size;
}

PagePainter::PagePainter() = default;
// Defined here because the header only declares QTextDocument, and the unique_ptr in the map needs
// the complete type to delete it.
PagePainter::~PagePainter() = default;

void PagePainter::Draw(QPainter& painter, const Page& page) {
    // The horizontal resolution serves both axes. At 600 dpi this gives 23.62, so a 210 mm page is
    // about 4961 units wide.
    const double pixelsPerMm = painter.device()->logicalDpiX() / 25.4;
    // Rich text is laid out for one device at one resolution.
    if (painter.device() != device_ || pixelsPerMm != pixelsPerMm_) richTexts_.clear();
    device_ = painter.device();
    pixelsPerMm_ = pixelsPerMm;
    for (const PlacedBand& band : page.Bands) DrawBand(painter, band);
}

// The order matters: the background lies under the elements, and the border comes last so that no
// element covers it.
void PagePainter::DrawBand(QPainter& painter, const PlacedBand& band) {
    const double k = pixelsPerMm_;
    const Band& design = *band.Design;
    const QRectF rect(band.X * k, band.Y * k, band.Width * k, design.Height * k);
    if (design.Background) painter.fillRect(rect, ToQColor(*design.Background));
    for (const PlacedElement& placed : band.Elements) DrawElement(painter, band, placed);
    if (design.Border.Any()) DrawFrame(painter, design.Border, rect, k);
}

// An element's position is already a page position, like its band's, so the band's offset is not
// added. The save and restore pair keeps the clip, font and pen from reaching the next element.
void PagePainter::DrawElement(QPainter& painter, const PlacedBand& band, const PlacedElement& placed) {
    if (!placed.Enabled) return;
    const double k = pixelsPerMm_;
    const Element& design = band.DesignElement(placed);
    const QRectF bandRect(band.X * k, band.Y * k, band.Width * k, band.Design->Height * k);
    painter.save();
    // Nothing an element prints leaves its band.
    painter.setClipRect(bandRect.adjusted(-1, -1, 1, 1));
    QRectF rect;
    switch (design.Kind) {
        case ElementKind::Picture: {
            rect = QRectF(placed.X * k, placed.Y * k, placed.Width * k, placed.Height * k);
            if (!placed.PicturePath.empty() && !rect.isEmpty()) {
                // Reads the picture at 200 dpi at most and never larger than it is drawn. At 600
                // dpi the scale is 1/3, so a 30 mm wide picture covers 709 units but is read 236
                // pixels wide; at 96 dpi the ratio exceeds 1 and is capped.
                const double scale = std::min(1.0, kPictureDpi / 25.4 / k);
                QImage image = ReadPicture(placed.PicturePath, (rect.size() * scale).toSize());
                if (!image.isNull()) painter.drawImage(rect, image);
            }
            break;
        }
        case ElementKind::RichText: {
            rect = QRectF(placed.X * k, placed.Y * k, placed.Width * k, placed.Height * k);
            if (design.RichText) {
                QTextDocument& document = RichText(*design.RichText, painter, rect.width());
                // The document draws from its own origin, so the painter is moved to the element
                // and back again; the border below is drawn in page coordinates.
                painter.translate(rect.topLeft());
                document.drawContents(&painter, QRectF(QPointF(0, 0), rect.size()));
                painter.translate(-rect.topLeft());
            }
            break;
        }
        default: {
            // Bound to the device, as the metrics are, so that points turn into pixels at its
            // resolution and measured widths match the drawn text.
            const QFont font(ToQFont(design.Font), painter.device());
            painter.setFont(font);
            const QFontMetricsF metrics(font, painter.device());
            const QString text = FromAnsi(placed.Text);
            const double lineHeight = metrics.height();
            if (design.AutoSize) {
                // One line, as wide as its text.
                QString line = text;
                // The pair goes first, otherwise one CR LF would become two spaces.
                line.replace(QLatin1String("\r\n"), QLatin1String(" "))
                    .replace(QLatin1Char('\n'), QLatin1Char(' '));
                line.replace(QLatin1Char('\r'), QLatin1Char(' '));
                // The placed width is not used here. Empty text gives a zero width, and then the
                // border is skipped too.
                rect = QRectF(placed.X * k, placed.Y * k, metrics.horizontalAdvance(line), lineHeight);
                if (design.Background) painter.fillRect(rect, ToQColor(*design.Background));
                painter.setPen(Qt::black);
                painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
            } else {
                // Wrapped inside its width and cut at its height.
                const double height = placed.Height > 0 ? placed.Height * k : lineHeight;
                rect = QRectF(placed.X * k, placed.Y * k, placed.Width * k, height);
                if (design.Background) painter.fillRect(rect, ToQColor(*design.Background));
                painter.setClipRect(rect.intersected(bandRect), Qt::ReplaceClip);
                painter.setPen(Qt::black);
                QString wrapped = text;
                wrapped.replace(QLatin1String("\r\n"), QLatin1String("\n"))
                    .replace(QLatin1Char('\r'), QLatin1Char('\n'));
                painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, wrapped);
                // The wider clip comes back because the border runs along the edge of rect, and
                // the tight clip would cut off the outer half of its lines.
                painter.setClipRect(bandRect.adjusted(-1, -1, 1, 1), Qt::ReplaceClip);
            }
        }
    }
    if (design.Border.Any() && !rect.isEmpty()) DrawFrame(painter, design.Border, rect, k);
    painter.restore();
}

// Returns the laid-out document for a body, building it on first use or when the width differs. A
// repeated element thus costs one layout per device and scale.
QTextDocument& PagePainter::RichText(const richtext::RichDocument& body, QPainter& painter, double width) {
    // The key is the body's address, so a body must stay alive and unchanged while this painter
    // may draw it again.
    LaidOutText& slot = richTexts_[&body];
    if (!slot.Document || slot.Width != width) {
        slot.Document = std::make_unique<QTextDocument>();
        slot.Width = width;
        QTextDocument& document = *slot.Document;
        document.setDocumentMargin(0);
        document.setDefaultFont(ToQFont(FontSpec{}));
        // The paint device is set before the text goes in, so that lines are broken with the font
        // sizes of the device that will draw them.
        document.documentLayout()->setPaintDevice(painter.device());
        richtext::ToTextDocument(body, document, width);
        document.setTextWidth(width);
    }
    return *slot.Document;
}

}  // namespace morvane::report
