#pragma once
// Which record lands on which page and where each element is, without a
// painter: the pages a layout gives over a record source, one at a time, so
// that a long report never holds more than the page being drawn.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/report/report_model.h"

namespace morvane::report {

struct PlacedElement {
    int Index = 0;  // in the design band's elements
    double X = 0;   // page millimetres
    double Y = 0;
    double Width = 0;
    double Height = 0;
    bool Enabled = true;
    std::string Text;                   // static text, field text or system data as printed
    std::filesystem::path PicturePath;  // picture elements
};

struct PlacedBand {
    const Band* Design = nullptr;
    int Record = -1;  // the record it printed, -1 for none
    double X = 0;     // page millimetres
    double Y = 0;
    double Width = 0;
    std::vector<PlacedElement> Elements;

    const Element& DesignElement(const PlacedElement& placed) const {
        return Design->Elements[static_cast<std::size_t>(placed.Index)];
    }
    // The placed element of this designer name; null when the band has none.
    const PlacedElement* Find(std::string_view name) const;
};

struct Page {
    int Number = 1;
    std::vector<PlacedBand> Bands;
};

struct PaginationContext {
    std::string Date;      // "dd/mm/yyyy", Windows-1252
    std::string DateTime;  // "dd/mm/yyyy hh:mm:ss"
};

// Today's date and time as the system-data elements print them.
PaginationContext CurrentPaginationContext();

// Hands each finished page to sink; a sink returning false abandons the
// report. Runs the layout's before- and after-print steps once per record,
// in order. Returns the number of pages handed over.
int Paginate(ReportLayout& layout, const RecordSource& records, const PaginationContext& context,
             const std::function<bool(Page&&)>& sink);

std::vector<Page> PaginateAll(ReportLayout& layout, const RecordSource& records,
                              const PaginationContext& context);

}  // namespace morvane::report
