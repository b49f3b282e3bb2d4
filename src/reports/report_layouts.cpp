/*
 * Builds the printed sheets, the letter and the export table as bands of named elements placed in
 * millimetres. BuildLayout picks the builder; the small helpers at the top make the elements, and
 * ApplyCaptions later fills the empty captions by element name. What depends on the record is done
 * by steps attached to the detail bands: they find pictures, fit and place them, or hide a
 * repeated period. These steps keep a copy of the context or a pointer from it, so the picture
 * probe and the last period must outlive the layout.
 */
#include "reports/report_layouts.h"

#include <array>
#include <cmath>
#include <string_view>

#include "view/picture_file.h"
#include "view/picture_list.h"

namespace morvane::reports {
namespace {

using report::Band;
using report::BandKind;
using report::Element;
using report::ElementKind;
using report::Frame;
using report::RecordSource;
using report::ReportLayout;
using report::SystemDataKind;
using report::UnitsToMillimetres;

// Field indexes count from 0, so F22 is 21. F23 holds the list of pictures, and F21 supplies the
// reference printed under each picture of the ten-picture sheet.
constexpr int kF22 = 21;
constexpr int kF21 = 20;
constexpr int kF23 = 22;

// An element of a kind, placed at x, y (millimetres from its band's corner).
Element Placed(std::string name, ElementKind kind, double x, double y) {
    Element e;
    e.Name = std::move(name);
    e.Kind = kind;
    e.X = x;
    e.Y = y;
    return e;
}

// A caption left empty is filled later, by ApplyCaptions or by a before-print step.
Element Label(std::string name, double x, double y, std::string caption = {}) {
    Element e = Placed(std::move(name), ElementKind::StaticText, x, y);
    e.Caption = std::move(caption);
    return e;
}

// A fixed label or value: its width kept, its text wrapped and cut at its height.
Element Fixed(Element e, double width, double height = 0) {
    e.AutoSize = false;
    e.Width = width;
    e.Height = height;
    return e;
}

Element Value(std::string name, int field, double x, double y) {
    Element e = Placed(std::move(name), ElementKind::FieldText, x, y);
    e.Field = field;
    return e;
}

Element SysData(std::string name, SystemDataKind kind, double x, double y) {
    Element e = Placed(std::move(name), ElementKind::SystemData, x, y);
    e.System = kind;
    return e;
}

// A square box with a fixed size. The before-print steps replace its width and height with those
// of the fitted picture, so the side given here is only the starting size.
Element Picture(std::string name, double x, double y, double side) {
    Element e = Placed(std::move(name), ElementKind::Picture, x, y);
    e.AutoSize = false;
    e.Width = side;
    e.Height = side;
    return e;
}

// Sets the size as well as the weight: without a second argument the text becomes 10 points,
// whatever size it had before.
Element Bold(Element e, double points = 10) {
    e.Font.Bold = true;
    e.Font.Points = points;
    return e;
}

Element Sized(Element e, double points) {
    e.Font.Points = points;
    return e;
}

Band MakeBand(BandKind kind, double height, Frame border = {}) {
    Band band;
    band.Kind = kind;
    band.Height = height;
    band.Border = border;
    return band;
}

Frame Sides(bool top, bool bottom, bool left, bool right, double width = 1) {
    return Frame{top, bottom, left, right, width, report::kBlack};
}

std::string Numbered(std::string_view prefix, int n) {
    return std::string(prefix) + std::to_string(n);
}

// Pads below ten, giving QRImage_01 to QRImage_10. The builder and the before-print step both form
// the names here, so they cannot drift apart.
std::string TwoDigits(std::string_view prefix, int n) {
    return std::string(prefix) + (n < 10 ? "0" : "") + std::to_string(n);
}

// The picture of an entry when its file is there and loads; its size otherwise.
std::optional<std::pair<std::filesystem::path, PixelSize>> LoadEntry(const LayoutContext& context,
                                                                     std::string_view entry) {
    // No entry or no probe means no picture, which the callers treat as an empty box and not as an
    // error.
    if (entry.empty() || context.Pictures == nullptr) return std::nullopt;
    const std::filesystem::path folder =
        context.DatabaseFolder ? *context.DatabaseFolder : std::filesystem::path();
    view::PictureFileLookup found = view::LookUpPictureFile(entry, folder);
    if (!found.Found) return std::nullopt;
    std::optional<PixelSize> size = context.Pictures->Probe(found.Path);
    // A size of zero or less is refused here, so the callers always pass FitPicture a real width
    // and height.
    if (!size || size->Width <= 0 || size->Height <= 0) return std::nullopt;
    return std::make_pair(found.Path, *size);
}

// The badge and small-picture sheets: entry 1 fitted to S = 76 at the box's corner.
report::BeforePrintStep CornerPictureStep(LayoutContext context, std::string element) {
    // The context is captured by value because the step runs long after the builder has returned.
    // The element name must be one of this band's, as the box found is used without a test.
    return [context, element](Band& band, const RecordSource& records, int record) {
        Element* box = band.Find(element);
        auto picture = LoadEntry(context, view::FirstPictureEntry(records.Text(record, kF23)));
        // The same band serves record after record. Without this, a record with no picture would
        // print the one before it.
        box->PicturePath.clear();
        if (picture) {
            // Side 76 is in units, the same box as the 20.1 mm given to Picture; the fitted size
            // has to go through UnitsToMillimetres before it reaches the element.
            PixelSize fit = FitPicture(picture->second.Width, picture->second.Height, 76);
            box->PicturePath = picture->first;
            box->Width = UnitsToMillimetres(fit.Width);
            box->Height = UnitsToMillimetres(fit.Height);
        }
        return true;
    };
}

// The 22 label and value rows of the large- and ten-picture sheets; the F22
// value is a framed box whose colour the dispatch sets.
void AddFieldRows(Band& detail, double valueWidth, double memoHeight) {
    for (int k = 0; k < 22; ++k) {
        // One row every 4.763 mm. F22 is the last, its value at 0.8 + 21 * 4.763 = 100.8 mm, so it
        // can be taller than the others without covering a row.
        const double pitch = 4.763 * k;
        detail.Elements.push_back(Label(Numbered("QRLabel", k + 1), 3.2, 1.6 + pitch));
        Element value = Fixed(Value(Numbered("QRDBText", k + 1), k, 35.7, 0.8 + pitch), valueWidth);
        // Red is the starting colour; ApplyCaptions sets it again, to white or red, from the label
        // of F22. It finds this element as QRDBText22.
        if (k == kF22) {
            value.Height = memoHeight;
            value.Border = Frame::All();
            value.Border.LineColour = report::kRed;
        }
        detail.Elements.push_back(value);
    }
}

// Shared by the large- and ten-picture sheets. ApplyCaptions puts the data file path in
// QRLabel_File, so the name must stay.
report::Band PathTitle(double height, double dateX) {
    Band title = MakeBand(BandKind::Title, height, Sides(false, true, false, false, 2));
    title.Elements.push_back(Label("QRLabel_File", 4.8, 2.4));
    title.Elements.push_back(SysData("QRSysData2", SystemDataKind::Date, dateX, 3.2));
    return title;
}

}  // namespace

// Fits a picture in a square of the given side, keeping its proportions: the longer side becomes
// the side of the square and the other is truncated to a whole unit. At side 125, 1000 by 700
// gives 125 by 87 (87.5 truncated). Smaller pictures are enlarged: 20 by 10 at side 76 gives 76 by
// 38. A square picture takes the second branch and fills the box.
PixelSize FitPicture(int width, int height, int side) {
    if (width <= 0 || height <= 0) return {};
    const double s100 = 100.0 * side;
    if (width < height) {
        const float ratio = static_cast<float>(static_cast<double>(height) / width * 100.0);
        return {static_cast<int>(std::trunc(s100 / static_cast<double>(ratio))), side};
    }
    // The single precision is part of the result. For 500 by 300 at side 360 the ratio is stored
    // as about 166.66667, slightly above its exact value; 36000 divided by it falls just under 216
    // and truncates to 215. Computing it in double could move such sizes by one unit.
    const float ratio = static_cast<float>(static_cast<double>(width) / height * 100.0);
    return {side, static_cast<int>(std::trunc(s100 / static_cast<double>(ratio)))};
}

// Takes a field index from 0 and gives a name from 1: field 0 is QRLabel1.
std::string LabelElementName(int field) {
    return Numbered("QRLabel", field + 1);
}

// Labels go to the column header and values to the detail band, both made in the same loop so that
// each value stands in the column of its label.
ReportLayout SixteenFieldList() {
    ReportLayout layout;
    layout.Name = "QuickRep1";
    layout.Page.PaperHeight = 279.4;

    Band title = MakeBand(BandKind::Title, 15.6, Sides(true, false, true, true));
    title.Elements.push_back(Bold(Label("QRLabel1", 7.4, 5.3)));
    title.Elements.push_back(Sized(SysData("QRSysData1", SystemDataKind::DateTime, 152.4, 0.0), 8));

    Band header = MakeBand(BandKind::ColumnHeader, 24.3, Frame::All(2));
    header.Background = report::kAqua;
    Band detail = MakeBand(BandKind::Detail, 25.4, Frame::All());

    // Row by row, three columns: F01..F16, then the picture field under F17's place.
    constexpr std::array<double, 3> columnX = {1.1, 66.7, 132.3};
    constexpr std::array<double, 6> headerY = {0.3, 4.2, 8.2, 12.2, 15.9, 19.6};
    constexpr std::array<double, 6> detailY = {1.3, 5.3, 9.3, 13.2, 16.9, 20.6};
    constexpr double kValueWidth = 64.5;
    // Slots 0 to 15 are F01 to F16 in order. Slot 16 lands on row 5, column 1, beside F16, and
    // shows the picture field as text.
    for (int slot = 0; slot < 17; ++slot) {
        const int row = slot / 3;
        const int column = slot % 3;
        const bool picture = slot == 16;
        const int field = picture ? kF23 : slot;
        double labelY = headerY[static_cast<std::size_t>(row)];
        double valueY = detailY[static_cast<std::size_t>(row)];
        // These labels sit slightly off their row: F12 at 12.7 and not 12.2. The tests are on the
        // field, so the picture slot, whose field is 22, keeps the plain row positions.
        if (field == 11) labelY = 12.7;  // F12
        if (field == 14) labelY = 16.9;  // F15
        if (field == 15) {               // F16
            labelY = 20.1;
            valueY = 21.2;
        }
        // QRLabel2..12 are F01..F11, QRLabel13 "Photo", QRLabel14..18 F12..F16.
        const int labelNumber = picture ? 13 : (field <= 10 ? field + 2 : field + 3);
        // The numbers must agree with the two loops of ApplyCaptions: field 10 is QRLabel12 and
        // field 11 is QRLabel14. Number 13 is in neither loop, which is why "Photo" is given here.
        Element label = Label(Numbered("QRLabel", labelNumber), columnX[static_cast<std::size_t>(column)],
                              labelY, picture ? "Photo" : "");
        label.Background = report::kAqua;
        // Values are numbered by slot and not by field: the picture field, index 22, is
        // QRDBText17.
        Element value = Fixed(
            Value(Numbered("QRDBText", slot + 1), field, columnX[static_cast<std::size_t>(column)], valueY),
            kValueWidth);
        // The left line separates the columns; the first column has none of its own, the band's
        // frame closing that side.
        if (column > 0) value.Border.Left = true;
        if (field == 0) {
            label.Font.Bold = true;
            value.Font.Bold = true;
        }
        if (picture) {
            label.Font.Italic = true;
            value.Font.Italic = true;
        }
        header.Elements.push_back(label);
        detail.Elements.push_back(value);
    }

    Band footer = MakeBand(BandKind::PageFooter, 5.3);
    footer.Elements.push_back(SysData("QRSysData2", SystemDataKind::PageNumber, 85.7, 1.1));

    layout.Bands = {title, header, detail, footer};
    return layout;
}

// Three badges across, each one record: the picture on the left, then the labels and values of F01
// to F05. The values end at 30.7 + 31.8 = 62.5 mm, inside the 63.3 mm column.
ReportLayout BadgeSheet(const LayoutContext& context) {
    ReportLayout layout;
    layout.Name = "QuickRep2";
    layout.Page.PaperHeight = 279.4;
    layout.Page.Columns = 3;
    layout.Page.ColumnWidth = 63.3;

    Band detail = MakeBand(BandKind::Detail, 21.7, Sides(false, true, true, true));
    detail.Elements.push_back(Picture("QRImage1", 0.3, 0.3, 20.1));
    constexpr std::array<double, 5> labelY = {1.1, 5.3, 9.5, 13.8, 18.0};
    constexpr std::array<double, 5> valueY = {0.3, 4.5, 8.7, 13.0, 17.2};
    for (int k = 0; k < 5; ++k) {
        detail.Elements.push_back(
            Sized(Label(Numbered("QRLabel", k + 1), 21.2, labelY[static_cast<std::size_t>(k)]), 5));
    }
    for (int k = 0; k < 5; ++k) {
        Element value = Sized(
            Fixed(Value(Numbered("QRDBText", k + 1), k, 30.7, valueY[static_cast<std::size_t>(k)]), 31.8), 8);
        // Only F01 is bold; the size of 8 points is already set and stays.
        value.Font.Bold = k == 0;
        detail.Elements.push_back(value);
    }
    // The name must be that of the picture placed above, since the step looks the box up by it.
    detail.BeforePrint = CornerPictureStep(context, "QRImage1");
    layout.Bands = {detail};
    return layout;
}

// One line for each record under a heading for each person, with F02 to F04 as period, branch and
// comment. The two titles of the page header stay empty until ApplyCaptions sets them.
ReportLayout Bulletin(const LayoutContext& context) {
    ReportLayout layout;
    layout.Name = "QuickRep3";

    Band header = MakeBand(BandKind::PageHeader, 13.5);
    header.Elements.push_back(Bold(Fixed(Label("QRLabel1", 1.1, 2.1), 59.5), 16));
    header.Elements.push_back(Bold(Fixed(Label("QRLabel2", 61.4, 2.1), 96.6), 16));
    header.Elements.push_back(SysData("QRSysData1", SystemDataKind::Date, 161.9, 3.2));

    Band group = MakeBand(BandKind::GroupHeader, 25.1, Frame::All());
    // Groups on F01, the person's name, and gives each group a page of its own.
    group.GroupField = 0;
    group.GroupStartsNewPage = true;
    group.Elements.push_back(Bold(Label("QRLabel3", 1.1, 4.2, "Nom"), 12));
    Element person = Bold(Value("QRDBText4", 0, 40.2, 3.2), 14);
    person.Font.Underline = true;
    group.Elements.push_back(person);
    group.Elements.push_back(Bold(Fixed(Label("QRLabel4", 1.1, 19.1, "Periode"), 18.8)));
    Element branch = Bold(Fixed(Label("QRLabel5", 20.1, 19.1, "Branche"), 35.7));
    // The heading and the value below share the same left edge and width, so their side lines join
    // into one column rule down the page. Move both together.
    branch.Border.Left = branch.Border.Right = true;
    group.Elements.push_back(branch);
    group.Elements.push_back(Bold(Fixed(Label("QRLabel6", 56.1, 19.1, "Commentaire"), 133.6)));

    Band detail = MakeBand(BandKind::Detail, 9.0, Frame::All());
    detail.Elements.push_back(Fixed(Value("QRDBText1", 1, 1.1, 0), 18.8, 9.5));
    Element branchValue = Fixed(Value("QRDBText2", 2, 20.1, 0), 35.7, 9.5);
    branchValue.Border.Left = branchValue.Border.Right = true;
    detail.Elements.push_back(branchValue);
    detail.Elements.push_back(Fixed(Value("QRDBText3", 3, 56.1, 0), 133.6, 9.5));
    // The period prints only when it differs from the line printed before,
    // whichever person or run that line belonged to.
    std::string* lastPeriod = context.LastPeriod;
    // Captures the pointer itself, so every run reads and writes the same string. With no string
    // given, the period prints on each line.
    detail.BeforePrint = [lastPeriod](Band& band, const RecordSource& records, int record) {
        // Set both ways for every record, as the band is reused. Periods A, A, B print as A,
        // blank, B.
        band.Find("QRDBText1")->Enabled = lastPeriod == nullptr || records.Text(record, 1) != *lastPeriod;
        return true;
    };
    // The period is remembered only after its line is printed; stored any earlier, it would be
    // compared with itself and always hidden. It is copied into a string because Text returns a
    // view.
    detail.AfterPrint = [lastPeriod](const Band&, const RecordSource& records, int record) {
        if (lastPeriod) *lastPeriod = std::string(records.Text(record, 1));
    };

    Band footer = MakeBand(BandKind::GroupFooter, 4.2);
    layout.Bands = {header, group, detail, footer};
    return layout;
}

// F01 to F22 one under the other, with the first picture of the record in a small box under the
// labels.
ReportLayout SmallPictureSheet(const LayoutContext& context) {
    ReportLayout layout;
    layout.Name = "QuickRep4";

    Band title = MakeBand(BandKind::Title, 7.7, Sides(false, true, false, false));
    title.Elements.push_back(Label("QRLabel_File", 3.2, 1.6));
    title.Elements.push_back(SysData("QRSysData2", SystemDataKind::DateTime, 147.1, 1.6));

    Band detail = MakeBand(BandKind::Detail, 120.65, Sides(false, true, false, false));
    for (int k = 0; k < 22; ++k) {
        const double y = 2.6 + 4.233 * k;
        detail.Elements.push_back(Fixed(Label(Numbered("QRLabel", k + 1), 2.1, y), 31.8));
        // F16 (k = 15) is set at 66.7 mm by hand; its row would give 2.6 + 15 * 4.233 = 66.1.
        Element value = Fixed(Value(Numbered("QRDBText", k + 1), k, 34.9, k == 15 ? 66.7 : y), 153.7);
        // F22 starts at about 91.5 mm and ends near 119.8, just inside the 120.65 mm band. The
        // picture stands to its left, from 2.1 to 22.2 mm, clear of the values at 34.9.
        if (k == kF22) value.Height = 28.3;
        detail.Elements.push_back(value);
    }
    detail.Elements.push_back(Picture("QRImage2", 2.1, 98.4, 20.1));
    detail.BeforePrint = CornerPictureStep(context, "QRImage2");

    Band footer = MakeBand(BandKind::PageFooter, 5.6);
    footer.Elements.push_back(SysData("QRSysData1", SystemDataKind::PageNumber, 88.9, 0.5));
    layout.Bands = {title, detail, footer};
    return layout;
}

// The 22 fields above one large picture, the first of the record's list.
ReportLayout LargePictureSheet(const LayoutContext& context) {
    ReportLayout layout;
    layout.Name = "QuickRep5";
    layout.Page.PaperWidth = 215.9;
    layout.Page.PaperHeight = 279.4;
    layout.Page.PrinterDefaultPaper = true;

    Band detail = MakeBand(BandKind::Detail, 222.5);
    // The F22 box ends at about 100.8 + 23.3 = 124.1 mm, just above the picture at 125.4. A taller
    // box would run into it.
    AddFieldRows(detail, 159.0, 23.3);
    detail.Elements.push_back(Picture("QRImage3", 50.8, 125.4, 95.25));
    detail.BeforePrint = [context](Band& band, const RecordSource& records, int record) {
        Element* box = band.Find("QRImage3");
        auto picture = LoadEntry(context, view::FirstPictureEntry(records.Text(record, kF23)));
        // Cleared before the test, so a record without a picture does not show the last one. The
        // box keeps its old place and size, which the next picture sets again.
        box->PicturePath.clear();
        if (picture) {
            // Centred in the 360-unit box whose corner is at (192, 474).
            PixelSize fit = FitPicture(picture->second.Width, picture->second.Height, 360);
            // A fitted picture falls short of the box in one direction only: a portrait is centred
            // across, others down. 800 by 600 becomes 360 by 270, so the top is 474 + 45 = 519 and
            // the left stays 192.
            const bool portrait = picture->second.Width < picture->second.Height;
            const int left = portrait ? 192 + (360 - fit.Width) / 2 : 192;
            const int top = portrait ? 474 : 474 + (360 - fit.Height) / 2;
            box->PicturePath = picture->first;
            box->X = UnitsToMillimetres(left);
            box->Y = UnitsToMillimetres(top);
            box->Width = UnitsToMillimetres(fit.Width);
            box->Height = UnitsToMillimetres(fit.Height);
        }
        return true;
    };

    Band footer = MakeBand(BandKind::PageFooter, 10.6, Sides(true, false, false, false, 2));
    footer.Elements.push_back(SysData("QRSysData1", SystemDataKind::PageNumber, 95.2, 4.0));
    layout.Bands = {PathTitle(10.05, 164.3), detail, footer};
    return layout;
}

// The 22 fields above two rows of five pictures, each with a caption built from F21 and its place
// in the list.
ReportLayout TenPictureSheet(const LayoutContext& context) {
    ReportLayout layout;
    layout.Name = "QuickRep6";

    Band detail = MakeBand(BandKind::Detail, 232.6);
    // The F22 box ends at about 147.1 mm, above the first row of pictures at 153.5.
    AddFieldRows(detail, 153.5, 46.3);
    constexpr std::array<double, 5> boxX = {1.6, 41.3, 78.6, 115.9, 153.2};
    for (int k = 0; k < 10; ++k) {
        const double x = boxX[static_cast<std::size_t>(k % 5)];
        detail.Elements.push_back(Picture(TwoDigits("QRImage_", k + 1), x, k < 5 ? 153.5 : 192.4, 33.1));
        // Numbered on from the 22 field labels, so QRLabel23 belongs to picture 1 and QRLabel32 to
        // picture 10.
        detail.Elements.push_back(Label(Numbered("QRLabel", 23 + k), x, k < 5 ? 186.5 : 225.4));
    }
    detail.BeforePrint = [context](Band& band, const RecordSource& records, int record) {
        // The column positions of boxX again, in units and not millimetres, as are the row tops
        // 580 and 727 below. A column moved in one table must be moved in the other, since the
        // step overwrites the position given by the builder.
        static constexpr std::array<int, 5> kColumnLeft = {6, 156, 297, 438, 579};
        const view::PictureEntries entries = view::ReadPictureList(records.Text(record, kF23));
        const std::string reference(records.Text(record, kF21));
        for (int k = 0; k < 10; ++k) {
            Element* box = band.Find(TwoDigits("QRImage_", k + 1));
            Element* caption = band.Find(Numbered("QRLabel", 23 + k));
            auto picture = LoadEntry(context, entries[static_cast<std::size_t>(k)]);
            // The caption goes with its picture; left alone, it would show the reference of an
            // earlier record. The other places are still filled.
            if (!picture) {
                box->PicturePath.clear();
                caption->Caption.clear();
                continue;
            }
            const int rowTop = k < 5 ? 580 : 727;
            const int columnLeft = kColumnLeft[static_cast<std::size_t>(k % 5)];
            PixelSize fit = FitPicture(picture->second.Width, picture->second.Height, 125);
            int left = columnLeft;
            int top = rowTop;
            if (picture->second.Width < picture->second.Height) {
                // In the second column portraits are centred from 158 and not 156. A 700 by 1000
                // picture fits to 87 by 125, so its left is 158 + 19 = 177 there, and 6 + 19 = 25
                // in the first column.
                left = (k % 5 == 1 ? 158 : columnLeft) + (125 - fit.Width) / 2;
            } else {
                top = rowTop + (125 - fit.Height) / 2;
            }
            box->PicturePath = picture->first;
            box->X = UnitsToMillimetres(left);
            box->Y = UnitsToMillimetres(top);
            box->Width = UnitsToMillimetres(fit.Width);
            box->Height = UnitsToMillimetres(fit.Height);
            // The number is the place in the list, not a count of pictures found: with F21 "A12",
            // the third entry is "A12.3" even when the second has no file.
            caption->Caption = reference + "." + std::to_string(k + 1);
        }
        return true;
    };

    Band footer = MakeBand(BandKind::PageFooter, 12.7, Sides(true, false, false, false, 2));
    footer.Elements.push_back(SysData("QRSysData3", SystemDataKind::Date, 4.0, 4.0));
    footer.Elements.push_back(SysData("QRSysData1", SystemDataKind::PageNumber, 171.4, 3.2));
    layout.Bands = {PathTitle(10.05, 164.3), detail, footer};
    return layout;
}

// A letter for each record: F01 to F04 as the address on the right, F05 and F06 with their labels
// on the left, and the same rich text body below for all.
ReportLayout MailingLetter() {
    ReportLayout layout;
    layout.Name = "QuickRep8";

    Band header = MakeBand(BandKind::PageHeader, 72.0);
    header.Elements.push_back(SysData("QRSysData3", SystemDataKind::Date, 133.3, 7.1));
    constexpr std::array<double, 4> addressY = {37.3, 43.7, 50.0, 56.4};
    for (int k = 0; k < 4; ++k) {
        header.Elements.push_back(Bold(Fixed(
            Value(Numbered("QRDBText", k + 1), k, 102.4, addressY[static_cast<std::size_t>(k)]), 79.4)));
    }
    Element label5 = Sized(Fixed(Label("QRLabel1", 3.2, 36.5), 79.4), 8);
    label5.Font.Underline = true;
    // A copy of the first label, so width, size and underline stay alike. Anything set on label5
    // after this point would not reach label6.
    Element label6 = label5;
    label6.Name = "QRLabel2";
    label6.Y = 50.0;
    header.Elements.push_back(label5);
    header.Elements.push_back(Bold(Fixed(Value("QRDBText5", 4, 3.2, 41.3), 79.4)));
    header.Elements.push_back(label6);
    header.Elements.push_back(Bold(Fixed(Value("QRDBText6", 5, 3.2, 54.8), 79.4)));

    Band detail = MakeBand(BandKind::Detail, 184.15);
    // Holds only the place and size of the text; ApplyCaptions attaches the letter body to it by
    // this name.
    Element body;
    body.Name = "QRRichText1";
    body.Kind = ElementKind::RichText;
    body.AutoSize = false;
    body.X = 1.6;
    body.Y = 1.6;
    body.Width = 186.8;
    body.Height = 180.4;
    detail.Elements.push_back(body);

    // The page number of the letters is left out: each letter is a page of its own.
    Band footer = MakeBand(BandKind::PageFooter, 9.3);
    Element number = Bold(SysData("QRSysData1", SystemDataKind::PageNumber, 95.0, 2.0));
    number.Enabled = false;
    footer.Elements.push_back(number);
    layout.Bands = {header, detail, footer};
    return layout;
}

// A table meant to be read back as lines by ExportContent. The page is 2300 mm wide so that 22
// columns about 100 mm apart stand side by side on one line.
ReportLayout ExportTable() {
    ReportLayout layout;
    layout.Name = "QuickRep7";
    layout.Page.PaperWidth = 2300;
    layout.Page.PaperHeight = 420;
    constexpr std::array<double, 22> columnX = {
        0.8,    90.5,   190.5,  290.5,  390.5,  490.5,  590.5,  690.6,  790.6,  890.6,  990.6,
        1089.8, 1190.6, 1290.6, 1390.7, 1490.7, 1589.9, 1689.9, 1790.7, 1889.9, 1990.7, 2090.7};
    Band title = MakeBand(BandKind::Title, 6.9);
    Band detail = MakeBand(BandKind::Detail, 5.3);
    for (int k = 0; k < 22; ++k) {
        // Title and value share the same X, which keeps each label over its column. The labels are
        // empty until ApplyCaptions names them.
        title.Elements.push_back(Label(LabelElementName(k), columnX[static_cast<std::size_t>(k)], 0.8));
        detail.Elements.push_back(
            Value(Numbered("QRDBText", k + 1), k, columnX[static_cast<std::size_t>(k)], 0.0));
    }
    layout.Bands = {title, detail};
    return layout;
}

// Only the layouts with a record step take the context.
ReportLayout BuildLayout(LayoutId id, const LayoutContext& context) {
    switch (id) {
        case LayoutId::SixteenFields:
            return SixteenFieldList();
        case LayoutId::Badges:
            return BadgeSheet(context);
        case LayoutId::Bulletin:
            return Bulletin(context);
        case LayoutId::SmallPicture:
            return SmallPictureSheet(context);
        case LayoutId::LargePicture:
            return LargePictureSheet(context);
        case LayoutId::TenPictures:
            return TenPictureSheet(context);
        case LayoutId::Letter:
            return MailingLetter();
        case LayoutId::ExportTable:
            break;
    }
    // Reached by ExportTable, and by any value the switch does not list.
    return ExportTable();
}

}  // namespace morvane::reports
