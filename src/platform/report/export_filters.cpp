/*
 * Turns placed bands into lines of cells and writes those lines as text, CSV or HTML.
 * AppendExportLines takes one page at a time, so a pagination sink can feed it without keeping the
 * pages; it reads element kinds through the band's Design pointer, so the layout must still exist.
 * The formatters need only the lines and convert each cell to UTF-8 themselves. A cell's column is
 * simply its position in the line, which all three rely on.
 */
#include "platform/report/export_filters.h"

#include <algorithm>

#include "base/text_codec.h"

namespace morvane::report {
namespace {

// Column headers do pass, and as pagination puts them on each page, their line recurs once per
// page.
bool Exported(BandKind kind) {
    return kind != BandKind::PageHeader && kind != BandKind::PageFooter;
}

std::size_t Characters(std::string_view utf8) {
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é", stored as C3 A9,
    // counts as one character. Padding by size() would shift the columns after an accented cell.
    return static_cast<std::size_t>(std::count_if(
        utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// CR LF, a lone CR and a lone LF are each one line break.
template <typename OnBreak>
void ForEachLinePiece(std::string_view text, std::string& out, OnBreak onBreak) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            // The LF is swallowed only after a CR, so "\r\n" makes one break but "\n\r" makes two.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            onBreak(out);
        } else {
            out += text[i];
        }
    }
}

void AppendHtmlEscaped(std::string& out, std::string_view utf8) {
    std::string plain;
    // Breaks are first reduced to '\n', so the switch has one case for them. Escaping is then a
    // single pass over the input, and the '&' of an entity just written is not escaped again.
    ForEachLinePiece(utf8, plain, [](std::string& s) { s += '\n'; });
    for (char c : plain) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            case '\n':
                out += "<br />";
                break;
            default:
                out += c;
        }
    }
}

}  // namespace

void AppendExportLines(const Page& page, std::vector<ExportLine>& lines) {
    for (const PlacedBand& band : page.Bands) {
        if (!Exported(band.Design->Kind)) continue;
        std::vector<const PlacedElement*> texts;
        for (const PlacedElement& placed : band.Elements) {
            ElementKind kind = band.DesignElement(placed).Kind;
            // These kinds carry no printed text and get no cell at all, unlike a disabled text
            // element, which leaves an empty cell so that the cells to its right keep their
            // column.
            if (kind == ElementKind::Picture || kind == ElementKind::RichText) continue;
            texts.push_back(&placed);
        }
        // Elements are in design order, not by position. The stable sort keeps that order for
        // elements with the same X.
        std::stable_sort(texts.begin(), texts.end(),
                         [](const PlacedElement* a, const PlacedElement* b) { return a->X < b->X; });
        // The line is added even when the band has no text elements, and then comes out as an
        // empty line or row.
        ExportLine& line = lines.emplace_back();
        line.reserve(texts.size());
        for (const PlacedElement* placed : texts)
            line.push_back(placed->Enabled ? placed->Text : std::string());
    }
}

std::vector<ExportLine> ExportLines(const std::vector<Page>& pages) {
    std::vector<ExportLine> lines;
    for (const Page& page : pages) AppendExportLines(page, lines);
    return lines;
}

std::string FormatText(const std::vector<ExportLine>& lines) {
    // Two passes are needed: a column's width is known only after every line has been converted
    // and measured.
    std::vector<std::vector<std::string>> cells;
    std::vector<std::size_t> widths;
    cells.reserve(lines.size());
    for (const ExportLine& line : lines) {
        auto& row = cells.emplace_back();
        for (std::size_t i = 0; i < line.size(); ++i) {
            std::string one;
            ForEachLinePiece(AnsiToUtf8(line[i]), one, [](std::string& s) { s += ' '; });
            // Lines may differ in length; a longer one adds columns, starting at width 0.
            if (widths.size() <= i) widths.resize(i + 1, 0);
            widths[i] = std::max(widths[i], Characters(one));
            row.push_back(std::move(one));
        }
    }
    std::string out;
    for (const auto& row : cells) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            // With a column 5 wide, "ab" gets 5 - 2 + 2 = 5 blanks, and the next cell starts at
            // offset 7. The width is the column's maximum, so the subtraction cannot go below
            // zero. The last cell gets no padding, and blanks left by empty cells at the end are
            // trimmed.
            if (i + 1 < row.size()) line.append(widths[i] - Characters(row[i]) + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line;
        out += "\r\n";
    }
    return out;
}

std::string FormatCsv(const std::vector<ExportLine>& lines) {
    // The UTF-8 byte-order mark, by which spreadsheet programs can tell the encoding.
    std::string out = "\xEF\xBB\xBF";
    for (const ExportLine& line : lines) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (i > 0) out += ',';
            std::string cell = AnsiToUtf8(line[i]);
            if (cell.find_first_of(",\"\r\n") == std::string::npos) {
                out += cell;
                continue;
            }
            // For example, the cell 5" pipe, long becomes "5"" pipe, long". Line breaks inside the
            // quotes are kept as they are.
            out += '"';
            for (char c : cell) {
                if (c == '"') out += '"';
                out += c;
            }
            out += '"';
        }
        out += "\r\n";
    }
    return out;
}

std::string FormatHtml(const std::vector<ExportLine>& lines, const std::string& title, char languageFlag) {
    std::string out = "<!DOCTYPE html>\n<html lang=\"";
    out += languageFlag == 'F' ? "fr" : "en";
    out += "\">\n<head>\n<meta charset=\"utf-8\" />\n<title>";
    AppendHtmlEscaped(out, AnsiToUtf8(title));
    out +=
        "</title>\n<style>\ntable { border-collapse: collapse; }\n"
        "th, td { border: 1px solid #999; padding: 2px 6px; text-align: left; vertical-align: top; }\n"
        "th { background: #e8f4f8; }\n</style>\n</head>\n<body>\n<table>\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool heading = i == 0;
        if (heading) out += "<thead>\n";
        // The body opens at the second line and closes under the matching size test below, so a
        // single line gives a heading without an empty tbody.
        if (i == 1) out += "<tbody>\n";
        out += "<tr>";
        for (const std::string& cell : lines[i]) {
            out += heading ? "<th>" : "<td>";
            AppendHtmlEscaped(out, AnsiToUtf8(cell));
            out += heading ? "</th>" : "</td>";
        }
        out += "</tr>\n";
        if (heading) out += "</thead>\n";
    }
    if (lines.size() > 1) out += "</tbody>\n";
    out += "</table>\n</body>\n</html>\n";
    return out;
}

std::string FormatExport(ExportFormat format, const std::vector<ExportLine>& lines, const std::string& title,
                         char languageFlag) {
    switch (format) {
        case ExportFormat::Text:
            return FormatText(lines);
        case ExportFormat::Csv:
            return FormatCsv(lines);
        case ExportFormat::Html:
            // Html leaves the switch for the final return, so a format without a case of its own
            // would also come out as HTML.
            break;
    }
    return FormatHtml(lines, title, languageFlag);
}

}  // namespace morvane::report
