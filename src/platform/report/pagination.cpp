/*
 * Flows a layout's bands down numbered pages in one walk over the records and hands each page to
 * the sink as it is finished. Run drives the walk; Place runs a band's steps and breaks the page
 * where needed, while Put and PutAt write at the current height without testing the fit. Text is
 * copied into the page when a band is placed, but Design points into the layout, so the layout's
 * bands must stay where they are while pages are in use, and what is read through Design is the
 * band's present state.
 */
#include "platform/report/pagination.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace morvane::report {
namespace {

// Serves a single Run: the page count and flags are not reset. It holds references to all four
// arguments, which must outlive it.
class Paginator {
public:
    Paginator(ReportLayout& layout, const RecordSource& records, const PaginationContext& context,
              const std::function<bool(Page&&)>& sink)
        : layout_(layout), records_(records), context_(context), sink_(sink) {
        const PageSetup& setup = layout.Page;
        top_ = setup.TopMargin;
        bottom_ = setup.PaperHeight - setup.BottomMargin;
        contentWidth_ = setup.PaperWidth - setup.LeftMargin - setup.RightMargin;
        footer_ = layout.FindBand(BandKind::PageFooter);
        // The lowest point the record flow may reach. With 297 mm paper, a 10 mm bottom margin and
        // an 8 mm footer it is 297 - 10 - 8 = 279.
        limit_ = bottom_ - (footer_ ? footer_->Height : 0);
    }

    int Run() {
        Band* groupHeader = layout_.FindBand(BandKind::GroupHeader);
        Band* groupFooter = layout_.FindBand(BandKind::GroupFooter);
        Band* detail = layout_.FindBand(BandKind::Detail);
        // Without records the header gets -1 and its field texts stay empty; the page is still
        // finished, so an empty report has one page.
        if (!StartPage(records_.RecordCount() > 0 ? 0 : -1)) return pages_;
        const int count = records_.RecordCount();
        std::string group;
        for (int record = 0; record < count && !abandoned_; ++record) {
            if (groupHeader && groupHeader->GroupField >= 0) {
                std::string_view value = records_.Text(record, groupHeader->GroupField);
                // The first record is tested apart because group starts empty: a first value of ""
                // would otherwise print no header.
                if (record == 0 || value != group) {
                    if (record > 0) {
                        // The group that ends is closed with its own last record, before any page
                        // break for the new one.
                        if (groupFooter) Place(*groupFooter, record - 1);
                        if (groupHeader->GroupStartsNewPage && !NewPage(record)) break;
                    }
                    group = value;
                    Place(*groupHeader, record);
                }
            }
            if (detail) Place(*detail, record);
        }
        // A footer is printed in the loop only when the next group begins, so the last group is
        // closed here.
        if (!abandoned_ && count > 0 && groupFooter && groupHeader) Place(*groupFooter, count - 1);
        if (!abandoned_) FinishPage();
        return pages_;
    }

private:
    // The page header shows the fields of the record that opens the page.
    bool StartPage(int nextRecord) {
        // The previous page was moved into the sink, so this one starts from fresh values. The
        // bands below go through Put, which runs no print steps, and they leave content_ false.
        page_ = Page{};
        page_.Number = pages_ + 1;
        y_ = top_;
        column_ = 0;
        content_ = false;
        if (Band* header = layout_.FindBand(BandKind::PageHeader)) Put(*header, nextRecord);
        if (pages_ == 0) {
            // The record -1 leaves field texts empty in the title, as in the column header and
            // page footer.
            if (Band* title = layout_.FindBand(BandKind::Title)) Put(*title, -1);
        }
        if (Band* columns = layout_.FindBand(BandKind::ColumnHeader)) Put(*columns, -1);
        return true;
    }

    void FinishPage() {
        EndColumnRow();
        if (footer_) {
            // The footer sits at a fixed height, however little the page holds.
            y_ = limit_;
            Put(*footer_, -1);
        }
        // Counted before the sink answers, so a page on which the sink abandons the report is
        // included in the result.
        ++pages_;
        if (!sink_(std::move(page_))) abandoned_ = true;
    }

    bool NewPage(int nextRecord) {
        FinishPage();
        if (abandoned_) return false;
        return StartPage(nextRecord);
    }

    void EndColumnRow() {
        // A partly filled row has not yet moved y_; without this step the next full-width band
        // would be drawn over it.
        if (column_ > 0) {
            y_ += rowHeight_;
            column_ = 0;
        }
    }

    // A band of the record flow: its steps run, then it goes where it fits.
    void Place(Band& band, int record) {
        // The step comes before the fit test because it may change the band's height. A band it
        // leaves out takes no room and gets no AfterPrint.
        if (band.BeforePrint && !band.BeforePrint(band, records_, record)) return;
        const bool columns = band.Kind == BandKind::Detail && layout_.Page.Columns > 1;
        if (!columns) EndColumnRow();
        // A band taller than an empty page still prints, once, over the footer.
        if (column_ == 0 && y_ + band.Height > limit_ + 1e-9 && content_) {
            // The break is tested only at the start of a row, so the cells of a row share a page.
            // The 1e-9 absorbs rounding in summed heights: with a limit of 279, a 10 mm band at
            // 269 still fits. Requiring content_ keeps a band too tall for any page from breaking
            // again and again.
            if (!NewPage(record)) return;
        }
        content_ = true;
        if (columns) {
            // With a left margin of 10 and columns 60 wide, column_ 2 starts at 10 + 2 * 60 = 130.
            const double x = layout_.Page.LeftMargin + column_ * layout_.Page.ColumnWidth;
            PutAt(band, record, x, layout_.Page.ColumnWidth);
            rowHeight_ = band.Height;
            // y_ stays put until the row is full, so the cells lie side by side.
            if (++column_ == layout_.Page.Columns) EndColumnRow();
        } else {
            Put(band, record);
        }
        if (band.AfterPrint) band.AfterPrint(band, records_, record);
    }

    // A band at the current height, across the page.
    void Put(Band& band, int record) {
        PutAt(band, record, layout_.Page.LeftMargin, contentWidth_);
        y_ += band.Height;
    }

    void PutAt(const Band& band, int record, double x, double width) {
        PlacedBand& placed = page_.Bands.emplace_back();
        placed.Design = &band;
        placed.Record = record;
        placed.X = x;
        placed.Y = y_;
        placed.Width = width;
        placed.Elements.reserve(band.Elements.size());
        for (std::size_t i = 0; i < band.Elements.size(); ++i) {
            const Element& element = band.Elements[i];
            PlacedElement& out = placed.Elements.emplace_back();
            // DesignElement uses this index to get back to the design, so elements must not be
            // inserted, removed or reordered while the page is in use.
            out.Index = static_cast<int>(i);
            out.X = x + element.X;
            out.Y = y_ + element.Y;
            out.Width = element.Width;
            out.Height = element.Height;
            // Disabled elements are placed too, with their text filled in; whoever reads the page
            // has to check this flag.
            out.Enabled = element.Enabled;
            switch (element.Kind) {
                case ElementKind::StaticText:
                    out.Text = element.Caption;
                    break;
                case ElementKind::FieldText:
                    if (record >= 0 && element.Field >= 0) out.Text = records_.Text(record, element.Field);
                    break;
                case ElementKind::SystemData:
                    out.Text = SystemText(element.System);
                    break;
                case ElementKind::Picture:
                    out.PicturePath = element.PicturePath;
                    break;
                case ElementKind::RichText:
                    // Nothing is copied for rich text; it is reached through the design element.
                    break;
            }
        }
    }

    std::string SystemText(SystemDataKind kind) const {
        switch (kind) {
            case SystemDataKind::Date:
                return context_.Date;
            case SystemDataKind::DateTime:
                return context_.DateTime;
            case SystemDataKind::PageNumber:
                break;
        }
        // StartPage sets the number before placing any band, so the page header already prints the
        // right one.
        return std::to_string(page_.Number);
    }

    ReportLayout& layout_;
    const RecordSource& records_;
    const PaginationContext& context_;
    const std::function<bool(Page&&)>& sink_;
    Band* footer_ = nullptr;
    double top_ = 0;
    double bottom_ = 0;
    double limit_ = 0;
    double contentWidth_ = 0;

    Page page_;
    int pages_ = 0;
    double y_ = 0;
    int column_ = 0;
    double rowHeight_ = 0;
    bool content_ = false;  // a band of the record flow is on the page
    bool abandoned_ = false;
};

}  // namespace

const PlacedElement* PlacedBand::Find(std::string_view name) const {
    for (const PlacedElement& placed : Elements) {
        // The name is kept only in the design, so each placed element is looked up there; the
        // first match wins.
        if (DesignElement(placed).Name == name) return &placed;
    }
    return nullptr;
}

PaginationContext CurrentPaginationContext() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char date[32];
    char dateTime[48];
    // tm_mon counts from 0 and tm_year from 1900, so 0 prints as 01 and 100 as 2000.
    std::snprintf(date, sizeof date, "%02d/%02d/%04d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    std::snprintf(dateTime, sizeof dateTime, "%s %02d:%02d:%02d", date, local.tm_hour, local.tm_min,
                  local.tm_sec);
    return PaginationContext{date, dateTime};
}

int Paginate(ReportLayout& layout, const RecordSource& records, const PaginationContext& context,
             const std::function<bool(Page&&)>& sink) {
    return Paginator(layout, records, context, sink).Run();
}

std::vector<Page> PaginateAll(ReportLayout& layout, const RecordSource& records,
                              const PaginationContext& context) {
    std::vector<Page> pages;
    Paginate(layout, records, context, [&pages](Page&& page) {
        pages.push_back(std::move(page));
        // Returning true throughout means the report is not abandoned and every page is collected.
        return true;
    });
    return pages;
}

}  // namespace morvane::report
