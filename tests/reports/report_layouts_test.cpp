// The eight layouts against their tables, and how they paginate: which record
// lands on which page, the bulletin's groups and periods, the picture fit.
#include "reports/report_layouts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/report/pagination.h"
#include "reports/record_rows.h"
#include "support/test_files.h"

namespace morvane::reports {
namespace {

using report::BandKind;
using report::Page;
using report::PlacedBand;
using report::ReportLayout;

using test::Records;

// Answers picture sizes from a table, so the tests need no real image data. A file whose name is
// not listed counts as unreadable, just like a text document.
class TableProbe : public PictureProbe {
public:
    std::map<std::string, PixelSize> Sizes;  // by file name
    int Calls = 0;
    std::optional<PixelSize> Probe(const std::filesystem::path& file) override {
        ++Calls;
        // Looks at the file name alone; the folder plays no part in the match.
        auto found = Sizes.find(file.filename().string());
        if (found == Sizes.end()) return std::nullopt;
        return found->second;
    }
};

// Records of each detail band, page by page.
std::vector<std::vector<int>> DetailRecords(const std::vector<Page>& pages) {
    std::vector<std::vector<int>> out;
    for (const Page& page : pages) {
        // A page without detail bands still gets its own empty list, so an index in the result is
        // a page index.
        auto& records = out.emplace_back();
        for (const PlacedBand& band : page.Bands) {
            if (band.Design->Kind == BandKind::Detail) records.push_back(band.Record);
        }
    }
    return out;
}

std::vector<BandKind> Kinds(const Page& page) {
    std::vector<BandKind> kinds;
    for (const PlacedBand& band : page.Bands) kinds.push_back(band.Design->Kind);
    return kinds;
}

// Fixed date and time texts, so the printed date fields can be compared exactly whatever day the
// test runs.
report::PaginationContext Context() {
    return {"15/12/2026", "15/12/2026 10:11:12"};
}

TEST(PictureFitTest, RoundsAsTheProgramDoes) {
    struct Case {
        int w, h, side, width, height;
    };
    // The longer side fills the box and the other is cut down to a whole number, not rounded:
    // 640x480 in 125 gives 125*480/640 = 93.75, so 93. Likewise 7x3 in 76 gives 32.57, so 32.
    const Case cases[] = {
        {400, 300, 76, 76, 57},     {300, 400, 76, 57, 76},   {1000, 500, 360, 360, 180},
        {500, 1000, 360, 180, 360}, {640, 480, 125, 125, 93}, {100, 100, 76, 76, 76},
        {3, 1, 125, 125, 41},       {1, 3, 125, 41, 125},     {7, 3, 76, 76, 32},
    };
    for (const Case& c : cases) {
        PixelSize fit = FitPicture(c.w, c.h, c.side);
        EXPECT_EQ(fit.Width, c.width) << c.w << "x" << c.h;
        EXPECT_EQ(fit.Height, c.height) << c.w << "x" << c.h;
    }
}

TEST(ReportLayoutsTest, PaperBandsAndFrames) {
    struct Row {
        LayoutId layout;
        double width, height;
        std::vector<std::pair<BandKind, double>> bands;
    };
    // Paper sizes and band heights are in millimetres, and the bands stand in the order in which
    // the layout must hold them.
    const Row rows[] = {
        {LayoutId::SixteenFields,
         210,
         279.4,
         {{BandKind::Title, 15.6},
          {BandKind::ColumnHeader, 24.3},
          {BandKind::Detail, 25.4},
          {BandKind::PageFooter, 5.3}}},
        {LayoutId::Badges, 210, 279.4, {{BandKind::Detail, 21.7}}},
        {LayoutId::Bulletin,
         210,
         297,
         {{BandKind::PageHeader, 13.5},
          {BandKind::GroupHeader, 25.1},
          {BandKind::Detail, 9.0},
          {BandKind::GroupFooter, 4.2}}},
        {LayoutId::SmallPicture,
         210,
         297,
         {{BandKind::Title, 7.7}, {BandKind::Detail, 120.65}, {BandKind::PageFooter, 5.6}}},
        {LayoutId::LargePicture,
         215.9,
         279.4,
         {{BandKind::Title, 10.05}, {BandKind::Detail, 222.5}, {BandKind::PageFooter, 10.6}}},
        {LayoutId::TenPictures,
         210,
         297,
         {{BandKind::Title, 10.05}, {BandKind::Detail, 232.6}, {BandKind::PageFooter, 12.7}}},
        {LayoutId::Letter,
         210,
         297,
         {{BandKind::PageHeader, 72.0}, {BandKind::Detail, 184.15}, {BandKind::PageFooter, 9.3}}},
        {LayoutId::ExportTable, 2300, 420, {{BandKind::Title, 6.9}, {BandKind::Detail, 5.3}}},
    };
    for (const Row& row : rows) {
        // An empty context is enough here, since paper and bands do not depend on a picture
        // folder, a probe or a last period.
        ReportLayout layout = BuildLayout(row.layout, {});
        SCOPED_TRACE(layout.Name);
        EXPECT_EQ(layout.Page.PaperWidth, row.width);
        EXPECT_EQ(layout.Page.PaperHeight, row.height);
        EXPECT_EQ(layout.Page.LeftMargin, 10);
        EXPECT_EQ(layout.Page.BottomMargin, 10);
        // Must stop the test on a mismatch, because the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(layout.Bands.size(), row.bands.size());
        for (std::size_t i = 0; i < row.bands.size(); ++i) {
            EXPECT_EQ(layout.Bands[i].Kind, row.bands[i].first);
            EXPECT_EQ(layout.Bands[i].Height, row.bands[i].second);
        }
    }
    ReportLayout list = SixteenFieldList();
    EXPECT_EQ(list.FindBand(BandKind::ColumnHeader)->Background, report::kAqua);
    EXPECT_EQ(list.FindBand(BandKind::ColumnHeader)->Border.Width, 2);
    EXPECT_TRUE(list.FindElement("QRDBText2")->Border.Left);
    EXPECT_FALSE(list.FindElement("QRDBText1")->Border.Left);
    EXPECT_EQ(list.FindElement("QRLabel13")->Caption, "Photo");
    EXPECT_TRUE(list.FindElement("QRDBText17")->Font.Italic);
    // Field numbers count from 0, so 22 is the twenty-third field, the same slot that the picture
    // tests fill with row[22].
    EXPECT_EQ(list.FindElement("QRDBText17")->Field, 22);  // the raw picture field

    ReportLayout badges = BuildLayout(LayoutId::Badges, {});
    // Three columns of 63.3 mm take 189.9 mm of the 210 mm sheet.
    EXPECT_EQ(badges.Page.Columns, 3);
    EXPECT_EQ(badges.Page.ColumnWidth, 63.3);
    ReportLayout large = BuildLayout(LayoutId::LargePicture, {});
    EXPECT_TRUE(large.Page.PrinterDefaultPaper);
    // Compared with a tolerance, unlike the plain table values above, so a last-digit difference
    // in a calculated height does not fail the test.
    EXPECT_NEAR(large.FindElement("QRDBText22")->Height, 23.3, 1e-9);
    EXPECT_TRUE(large.FindElement("QRDBText22")->Border.Any());
    EXPECT_NEAR(BuildLayout(LayoutId::TenPictures, {}).FindElement("QRDBText22")->Height, 46.3, 1e-9);
    ReportLayout bulletin = BuildLayout(LayoutId::Bulletin, {});
    EXPECT_TRUE(bulletin.FindBand(BandKind::GroupHeader)->GroupStartsNewPage);
    EXPECT_EQ(bulletin.FindElement("QRLabel4")->Caption, "Periode");
    EXPECT_TRUE(bulletin.FindElement("QRDBText2")->Border.Left &&
                bulletin.FindElement("QRDBText2")->Border.Right);
}

TEST(ReportPaginationTest, RecordsPerPageOfEachLayout) {
    struct Row {
        LayoutId layout;
        int records;
        std::vector<int> perPage;
    };
    // The counts follow from the heights. The sixteen-field list has 279.4 - 20 - 5.3 = 254.1 mm
    // between margins and footer. Title and column header take 39.9 on page one, leaving 214.2,
    // room for 8 records of 25.4. Later pages lose just the 24.3 header, leaving 229.8, room for
    // 9. Badges have 259.4 mm, so 11 rows of 21.7. Changing a band height can move these numbers.
    const Row rows[] = {
        // 8 under the title on the first page, 9 on the next.
        {LayoutId::SixteenFields, 20, {8, 9, 3}},
        // 11 rows of three badges.
        {LayoutId::Badges, 40, {33, 7}},
        {LayoutId::SmallPicture, 5, {2, 2, 1}},
        {LayoutId::LargePicture, 3, {1, 1, 1}},
        {LayoutId::TenPictures, 2, {1, 1}},
        {LayoutId::Letter, 3, {1, 1, 1}},
        {LayoutId::ExportTable, 80, {74, 6}},
    };
    for (const Row& row : rows) {
        ReportLayout layout = BuildLayout(row.layout, {});
        SCOPED_TRACE(layout.Name);
        Records records = Records::Numbered(row.records);
        std::vector<Page> pages = report::PaginateAll(layout, records, Context());
        std::vector<int> perPage;
        // Runs on across the pages, so a record that is skipped, repeated or out of order breaks
        // the match. The total is covered by the perPage comparison.
        int next = 0;
        for (const auto& onPage : DetailRecords(pages)) {
            perPage.push_back(static_cast<int>(onPage.size()));
            for (int record : onPage) EXPECT_EQ(record, next++);  // in the record set's order
        }
        EXPECT_EQ(perPage, row.perPage);
        for (std::size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i].Number, static_cast<int>(i + 1));
    }
}

TEST(ReportPaginationTest, HeadersFootersAndBadgeColumns) {
    ReportLayout list = SixteenFieldList();
    // Ten records fill the first page with 8 and put 2 on a second, enough to compare a first page
    // with a following one.
    Records records = Records::Numbered(10);
    std::vector<Page> pages = report::PaginateAll(list, records, Context());
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(Kinds(pages[0]).front(), BandKind::Title);
    EXPECT_EQ(Kinds(pages[1]).front(), BandKind::ColumnHeader);  // the title only once
    for (const Page& page : pages) {
        const PlacedBand& footer = page.Bands.back();
        EXPECT_EQ(footer.Design->Kind, BandKind::PageFooter);
        // 279.4 - 10 - 5.3 = 264.1 mm on both pages, although the second holds just two records:
        // the footer is tied to the bottom margin, not to the last detail band.
        EXPECT_NEAR(footer.Y, 279.4 - 10 - 5.3, 1e-9);  // at the foot of the page
        EXPECT_EQ(footer.Find("QRSysData2")->Text, std::to_string(page.Number));
    }
    // Bands 0 and 1 are the title and the column header, so the first record is band 2.
    const PlacedBand& firstDetail = pages[0].Bands[2];
    EXPECT_NEAR(firstDetail.Y, 10 + 15.6 + 24.3, 1e-9);
    // The numbered records hold their own position as text: "r0f2" is record 0, field 2, with
    // records counted from 0 and fields from 1.
    EXPECT_EQ(firstDetail.Find("QRDBText2")->Text, "r0f2");
    // Placed positions are measured from the edge of the paper, so the 10 mm margin is added to
    // the element's 66.7 mm within the band.
    EXPECT_NEAR(firstDetail.Find("QRDBText2")->X, 10 + 66.7, 1e-9);
    EXPECT_EQ(pages[0].Bands[0].Find("QRSysData1")->Text, "15/12/2026 10:11:12");

    ReportLayout badges = BadgeSheet({});
    // One badge more than a row holds, so the fourth shows where the next row starts: back at the
    // left margin and 21.7 mm lower, at 31.7 mm.
    Records four = Records::Numbered(4);
    std::vector<Page> sheet = report::PaginateAll(badges, four, Context());
    ASSERT_EQ(sheet.size(), 1u);
    ASSERT_EQ(sheet[0].Bands.size(), 4u);
    // Three side by side, the fourth under the first.
    EXPECT_NEAR(sheet[0].Bands[1].X, 10 + 63.3, 1e-9);
    EXPECT_NEAR(sheet[0].Bands[2].X, 10 + 2 * 63.3, 1e-9);
    EXPECT_NEAR(sheet[0].Bands[3].X, 10, 1e-9);
    EXPECT_NEAR(sheet[0].Bands[3].Y, 10 + 21.7, 1e-9);
}

TEST(ReportPaginationTest, EmptyRecordSetStillPrintsOnePage) {
    std::string lastPeriod;
    for (LayoutId id :
         {LayoutId::SixteenFields, LayoutId::Badges, LayoutId::Bulletin, LayoutId::SmallPicture,
          LayoutId::LargePicture, LayoutId::TenPictures, LayoutId::Letter, LayoutId::ExportTable}) {
        // The context takes the picture folder, the probe and the last period, in that order. The
        // first two may be null here because no record asks for a picture.
        ReportLayout layout = BuildLayout(id, {nullptr, nullptr, &lastPeriod});
        SCOPED_TRACE(layout.Name);
        Records none({});
        std::vector<Page> pages = report::PaginateAll(layout, none, Context());
        ASSERT_EQ(pages.size(), 1u);
        // The expected bands are taken from the layout itself, in its own order. Titles, headers
        // and footers print without records; detail and group bands do not.
        std::vector<BandKind> expected;
        for (const report::Band& band : layout.Bands) {
            if (band.Kind == BandKind::Title || band.Kind == BandKind::PageHeader ||
                band.Kind == BandKind::ColumnHeader || band.Kind == BandKind::PageFooter)
                expected.push_back(band.Kind);
        }
        EXPECT_EQ(Kinds(pages[0]), expected);
    }
}

TEST(ReportPaginationTest, BulletinGroupsOnNewPagesAndCarriesTheLastPeriod) {
    // The layout works through a pointer to this string and writes to it, so it has to outlive
    // each pagination run of the bulletin.
    std::string lastPeriod;
    ReportLayout bulletin = Bulletin({nullptr, nullptr, &lastPeriod});
    // Not sorted by F01: Durand comes back and gets a second group.
    Records records({{"Durand", "2024", "A", "x"},
                     {"Durand", "2024", "B", "y"},
                     {"Durand", "2025", "A", "z"},
                     {"Martin", "2025", "C", ""},
                     {"Durand", "2026", "A", ""}});
    std::vector<Page> pages = report::PaginateAll(bulletin, records, Context());
    // Three groups give three pages, because the group header starts a new page: Durand, Martin,
    // then Durand again. A change of name opens a group, even for a name seen before.
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(Kinds(pages[0]),
              (std::vector<BandKind>{BandKind::PageHeader, BandKind::GroupHeader, BandKind::Detail,
                                     BandKind::Detail, BandKind::Detail, BandKind::GroupFooter}));
    // Band 0 is the page header, so band 1 is the header of the group.
    EXPECT_EQ(pages[1].Bands[1].Find("QRDBText4")->Text, "Martin");
    EXPECT_EQ(pages[2].Bands[1].Find("QRDBText4")->Text, "Durand");
    // The period prints when it differs from the line printed before, across groups.
    std::vector<bool> shown;
    for (const Page& page : pages) {
        for (const PlacedBand& band : page.Bands) {
            if (band.Design->Kind == BandKind::Detail) shown.push_back(band.Find("QRDBText1")->Enabled);
        }
    }
    // Starting from an empty last period, 2024 prints, the second 2024 does not, and 2025 prints.
    // Martin's 2025 stays hidden although his group is new, and 2026 prints.
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false, true}));
    EXPECT_EQ(lastPeriod, "2026");

    // A second run starts from the period the first one ended on.
    Records again({{"Petit", "2026", "A", ""}, {"Petit", "2027", "A", ""}});
    // The same layout is used again without resetting lastPeriod, which still holds "2026".
    // Petit's first line therefore hides its period and the 2027 line shows it.
    std::vector<Page> second = report::PaginateAll(bulletin, again, Context());
    EXPECT_FALSE(second[0].Bands[2].Find("QRDBText1")->Enabled);
    EXPECT_TRUE(second[0].Bands[3].Find("QRDBText1")->Enabled);
}

TEST(ReportPaginationTest, LetterPagesCarryTheirRecordsAddress) {
    ReportLayout letter = MailingLetter();
    // The caption is set on the design before paginating, because the placed label takes its text
    // from there.
    letter.FindElement("QRLabel1")->Caption = "Ville";
    Records records = Records::Numbered(3);
    std::vector<Page> pages = report::PaginateAll(letter, records, Context());
    ASSERT_EQ(pages.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The page header stands before the detail band but must show the fields of the record
        // printed below it, so pagination has to know the page's record when it places the header.
        const PlacedBand& header = pages[static_cast<std::size_t>(i)].Bands[0];
        ASSERT_EQ(header.Design->Kind, BandKind::PageHeader);
        const std::string prefix = "r" + std::to_string(i);
        EXPECT_EQ(header.Find("QRDBText1")->Text, prefix + "f1");
        EXPECT_EQ(header.Find("QRDBText4")->Text, prefix + "f4");
        EXPECT_EQ(header.Find("QRDBText6")->Text, prefix + "f6");
        EXPECT_EQ(header.Find("QRLabel1")->Text, "Ville");
        EXPECT_EQ(header.Find("QRSysData3")->Text, "15/12/2026");
        EXPECT_EQ(pages[static_cast<std::size_t>(i)].Bands[1].Record, i);
    }
}

// Tests how pictures are found, scaled and placed. Real files in a temporary folder answer whether
// a name exists, and the table probe answers how large the picture is, so both conditions can be
// varied separately.
class PictureLayoutsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"wide.jpg", "tall.jpg", "big.jpg", "notes.txt", "x"}) {
            // The content does not matter, because sizes come from the probe; the files are there
            // so that the names exist on disk.
            test::WriteBytes(dir_.File(name), "bytes");
        }
        // notes.txt is left out on purpose, so it exists but is not a picture. "x" is listed, so
        // if it is refused, the reason must be its short name.
        probe_.Sizes = {
            {"wide.jpg", {400, 300}}, {"tall.jpg", {300, 400}}, {"big.jpg", {1000, 500}}, {"x", {10, 10}}};
        folder_ = dir_.Path();
        // The context holds pointers to fixture members, so layouts built from it may be used as
        // long as the fixture lives. The last period stays null, since no picture layout here
        // needs one.
        context_ = {&folder_, &probe_, nullptr};
    }

    // The placed element of the only detail band of a one-record run.
    report::PlacedElement Placed(ReportLayout& layout, const std::string& picture, const char* element,
                                 const std::string& f21 = "") {
        // 23 fields, so that index 22, the picture field, exists; the others stay empty unless a
        // test sets them.
        std::vector<std::string> row(23);
        row[20] = f21;
        row[22] = picture;
        Records records({row});
        std::vector<Page> pages = report::PaginateAll(layout, records, Context());
        for (const PlacedBand& band : pages.at(0).Bands) {
            if (band.Design->Kind != BandKind::Detail) continue;
            // Kept so that a caller can turn the element's page position into a position within
            // the band. The next call overwrites both values, so use them before placing another
            // picture.
            placedBandX_ = band.X;
            placedBandY_ = band.Y;
            // Returned by value, because the pages end with this function.
            return *band.Find(element);
        }
        // ADD_FAILURE rather than an ASSERT, which cannot be used in a function that returns a
        // value.
        ADD_FAILURE() << "no detail band";
        return {};
    }

    test::TempDir dir_;
    std::filesystem::path folder_;
    TableProbe probe_;
    LayoutContext context_;
    double placedBandX_ = 0;
    double placedBandY_ = 0;
};

TEST_F(PictureLayoutsTest, BadgeAndSmallPictureFitTheFirstEntry) {
    ReportLayout badges = BadgeSheet(context_);
    report::PlacedElement wide = Placed(badges, "wide.jpg", "QRImage1");
    EXPECT_EQ(wide.PicturePath, dir_.Path() / "wide.jpg");
    // 400x300 in a box of 76 units gives 76x57. The fit is worked out in whole units and then
    // turned into millimetres.
    EXPECT_NEAR(wide.Width, report::UnitsToMillimetres(76), 1e-9);
    EXPECT_NEAR(wide.Height, report::UnitsToMillimetres(57), 1e-9);
    // When the field starts with "|", entry 1 is the text between the first two bars; without a
    // bar the whole field is the file name, as with "wide.jpg" above.
    report::PlacedElement tall = Placed(badges, "|tall.jpg||||||||", "QRImage1");
    EXPECT_NEAR(tall.Width, report::UnitsToMillimetres(57), 1e-9);
    EXPECT_NEAR(tall.Height, report::UnitsToMillimetres(76), 1e-9);
    // An entry 1 of one character is empty, even when a file of that name exists.
    EXPECT_TRUE(Placed(badges, "|x|wide.jpg||||||||", "QRImage1").PicturePath.empty());
    // This name fails on disk and in the probe alike, while notes.txt on the next line exists and
    // fails in the probe alone.
    EXPECT_TRUE(Placed(badges, "missing.jpg", "QRImage1").PicturePath.empty());
    EXPECT_TRUE(Placed(badges, "notes.txt", "QRImage1").PicturePath.empty());  // not a picture

    ReportLayout small = SmallPictureSheet(context_);
    report::PlacedElement box = Placed(small, "wide.jpg", "QRImage2");
    EXPECT_EQ(box.PicturePath, dir_.Path() / "wide.jpg");
    EXPECT_NEAR(box.X - placedBandX_, 2.1, 1e-9);
    EXPECT_NEAR(box.Y - placedBandY_, 98.4, 1e-9);
}

TEST_F(PictureLayoutsTest, LargePictureIsCentredInItsBox) {
    ReportLayout large = LargePictureSheet(context_);
    report::PlacedElement big = Placed(large, "big.jpg", "QRImage3");
    EXPECT_NEAR(big.Width, report::UnitsToMillimetres(360), 1e-9);
    EXPECT_NEAR(big.Height, report::UnitsToMillimetres(180), 1e-9);
    // At 360 wide the picture fills the box, so its left edge stays on the box edge at 192 units.
    EXPECT_NEAR(big.X - placedBandX_, report::UnitsToMillimetres(192), 1e-9);
    // The height is 180 of 360, so (360 - 180) / 2 = 90 units are added above the picture to
    // centre it.
    EXPECT_NEAR(big.Y - placedBandY_, report::UnitsToMillimetres(474 + 90), 1e-9);
    report::PlacedElement tall = Placed(large, "tall.jpg", "QRImage3");
    // 300x400 becomes 270x360, so this time the free space is at the sides: 45 units are added to
    // the left edge, giving 237, and the top stays at 474.
    EXPECT_NEAR(tall.X - placedBandX_, report::UnitsToMillimetres(192 + (360 - 270) / 2), 1e-9);
    EXPECT_NEAR(tall.Y - placedBandY_, report::UnitsToMillimetres(474), 1e-9);
    EXPECT_TRUE(Placed(large, "", "QRImage3").PicturePath.empty());
}

TEST_F(PictureLayoutsTest, TenPicturesPlaceEachEntryAndCaptionIt) {
    ReportLayout ten = TenPictureSheet(context_);
    // Entry 3 a text document, entry 4 missing: empty boxes, empty captions, and the rest still print.
    std::vector<std::string> row(23);
    row[20] = "ABC";
    // The leading bar makes wide.jpg entry 1. The run of bars after big.jpg leaves entries 6 to 9
    // empty, so the last tall.jpg is entry 10.
    row[22] = "|wide.jpg|tall.jpg|notes.txt|gone.jpg|big.jpg|||||tall.jpg";
    Records records({row});
    std::vector<Page> pages = report::PaginateAll(ten, records, Context());
    const PlacedBand& detail = pages.at(0).Bands.at(1);
    ASSERT_EQ(detail.Design->Kind, BandKind::Detail);
    // Turns a page position in millimetres back into report units measured from the band, so the
    // checks can use the whole numbers of the design.
    auto unitsX = [&](const char* name) {
        return (detail.Find(name)->X - detail.X) / report::kMillimetresPerUnit;
    };
    auto unitsY = [&](const char* name) {
        return (detail.Find(name)->Y - detail.Y) / report::kMillimetresPerUnit;
    };
    // Landscape: left at the column, top centred in the 125 box.
    EXPECT_NEAR(unitsX("QRImage_01"), 6, 1e-6);
    // 400x300 fits as 125x93, and half of the free 32 units goes above it: 580 + 16 = 596.
    EXPECT_NEAR(unitsY("QRImage_01"), 580 + (125 - 93) / 2, 1e-6);
    // Portrait in the second column, whose left counts as 158.
    EXPECT_NEAR(unitsX("QRImage_02"), 158 + (125 - 93) / 2, 1e-6);
    EXPECT_NEAR(unitsY("QRImage_02"), 580, 1e-6);
    // A caption is field 21, a dot and the entry number. QRLabel23 belongs to entry 1, so the
    // label number is the entry number plus 22.
    EXPECT_EQ(detail.Find("QRLabel23")->Text, "ABC.1");
    EXPECT_EQ(detail.Find("QRLabel24")->Text, "ABC.2");
    EXPECT_TRUE(detail.Find("QRImage_03")->PicturePath.empty());
    EXPECT_EQ(detail.Find("QRLabel25")->Text, "");
    EXPECT_TRUE(detail.Find("QRImage_04")->PicturePath.empty());
    EXPECT_EQ(detail.Find("QRLabel26")->Text, "");
    // Entry 5 keeps its own number although 3 and 4 printed nothing: captions count entries, not
    // the pictures that were found.
    EXPECT_EQ(detail.Find("QRLabel27")->Text, "ABC.5");
    // The second row starts at 727 units. A portrait picture fills the height of the box, so
    // nothing is added to the top, and the 16 free units go to the left edge: 579 + 16 = 595.
    EXPECT_NEAR(unitsY("QRImage_10"), 727, 1e-6);
    EXPECT_NEAR(unitsX("QRImage_10"), 579 + (125 - 93) / 2, 1e-6);
    EXPECT_EQ(detail.Find("QRLabel32")->Text, "ABC.10");

    // One file name without "|" is entry 1; boxes 2 to 10 stay empty.
    row[22] = "wide.jpg";
    // The record changes but the layout is reused, so this also shows that pictures and captions
    // of the first run do not stay behind in boxes 2 to 10.
    Records single({row});
    std::vector<Page> again = report::PaginateAll(ten, single, Context());
    const PlacedBand& next = again.at(0).Bands.at(1);
    EXPECT_FALSE(next.Find("QRImage_01")->PicturePath.empty());
    EXPECT_TRUE(next.Find("QRImage_02")->PicturePath.empty());
    EXPECT_EQ(next.Find("QRLabel24")->Text, "");
}

}  // namespace
}  // namespace morvane::reports
