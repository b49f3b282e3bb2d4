#pragma once
// The report engine's layout model: a page setup, bands and positioned
// elements, all in millimetres from the band's top-left corner. A layout is
// bound to a record source and paginated (pagination.h) without a painter;
// the renderer (report_painter_qt.h) draws the pages it gives. Texts are
// Windows-1252, as record text is.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/richtext/rich_document.h"

namespace morvane::report {

// The layouts size pictures and frame lines in units of 1/96 inch.
inline constexpr double kMillimetresPerUnit = 25.4 / 96.0;
inline constexpr double UnitsToMillimetres(double units) {
    return units * kMillimetresPerUnit;
}

struct Colour {
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

inline constexpr Colour kBlack{0, 0, 0};
inline constexpr Colour kWhite{255, 255, 255};
inline constexpr Colour kRed{255, 0, 0};
inline constexpr Colour kAqua{0, 255, 255};

struct FontSpec {
    std::string Family = "Arial";
    double Points = 10;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

// Lines on some sides of a band or an element; Width in units of 1/96 inch.
struct Frame {
    bool Top = false;
    bool Bottom = false;
    bool Left = false;
    bool Right = false;
    double Width = 1;
    Colour LineColour = kBlack;

    bool Any() const { return Top || Bottom || Left || Right; }
    static Frame All(double width = 1) { return Frame{true, true, true, true, width, kBlack}; }
};

enum class ElementKind { StaticText, FieldText, SystemData, Picture, RichText };
enum class SystemDataKind { Date, DateTime, PageNumber };

struct Element {
    std::string Name;  // the designer's name, "QRLabel1", "QRDBText22"
    ElementKind Kind = ElementKind::StaticText;
    double X = 0;
    double Y = 0;
    double Width = 0;   // fixed elements; auto text elements grow to their text
    double Height = 0;  // 0: one line of the element's font
    bool AutoSize = true;
    FontSpec Font;
    Frame Border;
    std::optional<Colour> Background;  // none: transparent
    bool Enabled = true;

    std::string Caption;  // static text
    int Field = -1;       // field text: 0 for F01 .. 22 for F23
    SystemDataKind System = SystemDataKind::Date;
    std::filesystem::path PicturePath;  // picture: the file drawn stretched to the box; empty for none
    std::shared_ptr<const richtext::RichDocument> RichText;
};

enum class BandKind { Title, PageHeader, ColumnHeader, GroupHeader, Detail, GroupFooter, PageFooter };

// What a band's per-record steps can see of the record being printed.
class RecordSource {
public:
    virtual ~RecordSource() = default;
    virtual int RecordCount() const = 0;
    // Text of a field (0-based) of a record (0-based, in the record set's order).
    virtual std::string_view Text(int record, int field) const = 0;
};

struct Band;
// A before-print step changes the band's elements for this record; it returns
// false to leave the band out for this record.
using BeforePrintStep = std::function<bool(Band& band, const RecordSource& records, int record)>;
using AfterPrintStep = std::function<void(const Band& band, const RecordSource& records, int record)>;

struct Band {
    BandKind Kind = BandKind::Detail;
    double Height = 0;
    Frame Border;
    std::optional<Colour> Background;
    std::vector<Element> Elements;
    // Group header: printed before the first record and whenever this field's text changes.
    int GroupField = -1;
    bool GroupStartsNewPage = false;
    BeforePrintStep BeforePrint;
    AfterPrintStep AfterPrint;

    Element* Find(std::string_view name);
    const Element* Find(std::string_view name) const;
};

struct PageSetup {
    double PaperWidth = 210;
    double PaperHeight = 297;
    double LeftMargin = 10;
    double TopMargin = 10;
    double RightMargin = 10;
    double BottomMargin = 10;
    int Columns = 1;  // detail bands side by side, each ColumnWidth wide
    double ColumnWidth = 0;
    // Printing uses the printer's paper instead; files keep the size above.
    bool PrinterDefaultPaper = false;
};

struct ReportLayout {
    std::string Name;  // "QuickRep1"
    PageSetup Page;
    std::vector<Band> Bands;

    Band* FindBand(BandKind kind);
    const Band* FindBand(BandKind kind) const;
    // The element of this name in any band; null when there is none.
    Element* FindElement(std::string_view name);
    const Element* FindElement(std::string_view name) const;
};

}  // namespace morvane::report
