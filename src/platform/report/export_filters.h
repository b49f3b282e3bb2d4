#pragma once
// The report engine's export filters: every text a report prints, band by
// band and left to right, as a fixed-column text file, an RFC 4180 CSV file or
// an HTML document, all three in UTF-8.
#include <functional>
#include <string>
#include <vector>

#include "platform/report/pagination.h"

namespace morvane::report {

enum class ExportFormat { Text, Csv, Html };

// One printed band: its text elements from left to right (Windows-1252).
using ExportLine = std::vector<std::string>;

// The lines of a paginated report, page after page; page headers and footers
// and pictures are not exported.
std::vector<ExportLine> ExportLines(const std::vector<Page>& pages);
void AppendExportLines(const Page& page, std::vector<ExportLine>& lines);

// Text: columns padded to their widest cell, two blanks apart, CR LF ends;
// line breaks inside a value become blanks.
std::string FormatText(const std::vector<ExportLine>& lines);
// CSV: byte-order mark, comma separators, CR LF ends; a cell holding a comma,
// a quote or a line break is quoted, quotes doubled.
std::string FormatCsv(const std::vector<ExportLine>& lines);
// HTML: the first line as the table's heading row, the others as its body;
// every text escaped, line breaks inside a value as <br>.
std::string FormatHtml(const std::vector<ExportLine>& lines, const std::string& title, char languageFlag);

std::string FormatExport(ExportFormat format, const std::vector<ExportLine>& lines, const std::string& title,
                         char languageFlag);

}  // namespace morvane::report
