// OpenDocument spreadsheets (.ods): every table of content.xml is a sheet;
// the cells carry their value and type, and their style leads to the data
// style that tells decimals and dates.
#include <charconv>
#include <map>

#include "platform/workbook/number_format.h"
#include "platform/workbook/readers.h"
#include "platform/workbook/xml_reader.h"
#include "platform/workbook/zip_archive.h"

namespace morvane::workbook {

namespace {

// Past these a repeat count only repeats emptiness; no sheet holds more.
constexpr std::uint32_t kMaxRows = 1u << 24;
// Also bounds the column styles kept for a table and the column position in ReadTableCell.
constexpr std::uint32_t kMaxColumns = 1u << 16;

constexpr std::string_view kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kTableNs = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kTextNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kStyleNs = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
constexpr std::string_view kNumberNs = "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0";

// Extensions (loext:, calcext:, ...) reuse the names of the standard; only the
// standard's elements count. Elements of no declared namespace are taken as
// the standard's, as hand-made files write them.
bool Is(const XmlReader& r, std::string_view ns) {
    return r.Namespace() == ns || r.Namespace().empty();
}

bool IsExtension(const XmlReader& r) {
    // The prefix is 32 characters long. Standard namespaces that have no constant here, such as
    // the one for drawings, are thus not extensions: callers pass over such an element but still
    // see what is inside it.
    const std::string_view ns = r.Namespace();
    return !ns.empty() && ns.substr(0, 32) != "urn:oasis:names:tc:opendocument:";
}

std::uint32_t RepeatCount(const XmlReader& r, std::string_view attribute) {
    std::string v;
    // A missing, unreadable, zero or overflowing count means one. A valid count may still be as
    // high as 4294967295, so callers must limit it themselves.
    if (!r.Attribute(attribute, v)) return 1;
    std::uint32_t n = 1;
    auto res = std::from_chars(v.data(), v.data() + v.size(), n);
    if (res.ec != std::errc() || n == 0) return 1;
    return n;
}

bool ParseDouble(std::string_view s, double& value) {
    // from_chars takes no leading plus sign, and it ignores the locale, so the point is the
    // decimal sign everywhere. Trailing characters make the result false, although value may
    // already have been written by then.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    auto res = std::from_chars(s.data(), s.data() + s.size(), value);
    return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

// "2023-12-25" or "2023-12-25T10:30:00[.5]" as days since 1899-12-30.
bool ParseDateValue(const std::string& s, double& days, bool& hasTime) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double sec = 0;
    // For "2023-12-25T18:00:00" the date gives 45285 and the time adds 64800 / 86400, so days is
    // 45285.75.
    if (std::sscanf(s.c_str(), "%d-%d-%d", &y, &mo, &d) != 3) return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || y < -9999 || y > 99999) return false;
    days = static_cast<double>(DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)));
    auto t = s.find('T');
    hasTime = false;
    // Seconds may be left out, hence two fields are enough. A time of exactly midnight leaves
    // hasTime false, and TypedCell then falls back to a plain date.
    if (t != std::string::npos && std::sscanf(s.c_str() + t + 1, "%d:%d:%lf", &h, &mi, &sec) >= 2) {
        days += (h * 3600.0 + mi * 60.0 + sec) / 86400.0;
        hasTime = h != 0 || mi != 0 || sec != 0;
    }
    return true;
}

// "PT15H10M10S" (an ISO 8601 duration) as a fraction of a day.
bool ParseTimeValue(const std::string& s, double& days) {
    // Reading starts after the T, so M means minutes here and not months. PT15H10M10S adds 54000,
    // 600 and 10 seconds, and 54610 / 86400 is about 0.632 of a day. Hours may pass 24: PT36H is
    // 1.5.
    auto p = s.find('T');
    if (p == std::string::npos) return false;
    double total = 0, part = 0;
    std::size_t i = p + 1;
    bool any = false;
    while (i < s.size()) {
        const char* b = s.data() + i;
        auto res = std::from_chars(b, s.data() + s.size(), part);
        // A number needs a unit after it. The test for the end of the string must come before the
        // unit is read through res.ptr.
        if (res.ec != std::errc() || res.ptr >= s.data() + s.size()) return false;
        char unit = *res.ptr;
        if (unit == 'H') {
            total += part * 3600;
        } else if (unit == 'M') {
            total += part * 60;
        } else if (unit == 'S') {
            total += part;
        } else {
            return false;
        }
        any = true;
        i = static_cast<std::size_t>(res.ptr - s.data()) + 1;
    }
    if (!any) return false;
    days = total / 86400.0;
    return true;
}

// Filled by ReadStyles, first from styles.xml and then from content.xml, so on equal names the
// entry of content.xml replaces the earlier one. Names are looked up when a cell is read, not
// while loading, so a style may refer to one that comes later.
struct Styles {
    std::map<std::string, NumberStyle> dataStyles;     // number:*-style by name
    std::map<std::string, std::string> cellDataStyle;  // cell style -> data style
    std::map<std::string, std::string> cellParent;     // cell style -> parent style
    std::map<std::string, bool> hiddenTables;          // table style -> display="false"

    // The data style of a cell style, following parents a few steps.
    const NumberStyle* DataStyleOf(std::string name) const {
        // The nearest style that names a data style decides, even when that data style is unknown;
        // the parents are then not asked. The limit of 8 steps ends a chain of parents that leads
        // back to itself. Null means the cell has no known data style.
        for (int step = 0; step < 8 && !name.empty(); ++step) {
            auto it = cellDataStyle.find(name);
            if (it != cellDataStyle.end()) {
                auto ds = dataStyles.find(it->second);
                return ds == dataStyles.end() ? nullptr : &ds->second;
            }
            auto parent = cellParent.find(name);
            if (parent == cellParent.end()) break;
            name = parent->second;
        }
        return nullptr;
    }
};

// Reads the data styles and cell styles of styles.xml or of content.xml's
// automatic styles; stops on the start of the body.
void ReadStyles(XmlReader& r, Styles& styles) {
    // These variables carry what was seen from one event to the next: the data style being built,
    // which is stored at its end tag, and the table style whose properties may follow.
    std::string dataName;
    NumberStyle data;
    bool inData = false;
    bool dataDate = false, dataTime = false, dataSeconds = false;
    std::string tableStyle;
    for (;;) {
        auto e = r.Next();
        if (e == XmlReader::Event::End || e == XmlReader::Event::Error) return;
        auto name = r.Name();
        if (e == XmlReader::Event::StartElement) {
            // The reader stays on the body's start tag, and Load goes on from there with the same
            // reader.
            if (name == "body" && Is(r, kOfficeNs)) return;
            if (IsExtension(r)) {
                if (!r.SkipElement()) return;
                continue;
            }
            // Passed over but not skipped: containers such as the automatic styles hold the
            // elements wanted here.
            if (!Is(r, kNumberNs) && !Is(r, kStyleNs)) continue;
            if (name == "number-style" || name == "percentage-style" || name == "currency-style" ||
                name == "date-style" || name == "time-style") {
                inData = true;
                dataName = r.Attribute("name");
                data = {};
                // A plain number style stays General until a number element gives its decimal
                // places; only then does it become Fixed. Currency is Fixed from the start.
                data.shape = name == "percentage-style" ? NumberShape::Percent : NumberShape::General;
                dataDate = name == "date-style";
                dataTime = name == "time-style";
                dataSeconds = false;
                if (name == "currency-style") data.shape = NumberShape::Fixed;
            } else if (inData && name == "number") {
                std::string places;
                if (r.Attribute("decimal-places", places)) {
                    // An unreadable count leaves n at 0, and one above 30 is cut to 30, the same
                    // limit StyleOf has for format codes.
                    unsigned n = 0;
                    std::from_chars(places.data(), places.data() + places.size(), n);
                    data.decimals = static_cast<std::uint8_t>(n > 30 ? 30 : n);
                    if (data.shape == NumberShape::General) data.shape = NumberShape::Fixed;
                }
            } else if (inData &&
                       (name == "year" || name == "month" || name == "day" || name == "day-of-week")) {
                dataDate = true;
            } else if (inData && (name == "hours" || name == "minutes")) {
                dataTime = true;
            } else if (inData && name == "seconds") {
                dataTime = true;
                dataSeconds = true;
            } else if (inData && (name == "scientific-number" || name == "fraction")) {
                data.shape = NumberShape::General;
            } else if (name == "style") {
                std::string family = r.Attribute("family");
                std::string styleName = r.Attribute("name");
                if (family == "table-cell") {
                    std::string ds;
                    if (r.Attribute("data-style-name", ds)) styles.cellDataStyle[styleName] = ds;
                    std::string parent;
                    if (r.Attribute("parent-style-name", parent)) styles.cellParent[styleName] = parent;
                } else if (family == "table") {
                    // Remembered because the display property sits on a child element,
                    // table-properties, that does not repeat the style's name. The end tag of the
                    // style clears it again.
                    tableStyle = styleName;
                }
            } else if (name == "table-properties" && !tableStyle.empty()) {
                if (r.Attribute("display") == "false") styles.hiddenTables[tableStyle] = true;
            }
        } else if (e == XmlReader::Event::EndElement) {
            if (!Is(r, kNumberNs) && !Is(r, kStyleNs)) continue;
            if (inData && (name == "number-style" || name == "percentage-style" || name == "currency-style" ||
                           name == "date-style" || name == "time-style")) {
                inData = false;
                // Date and time parts override the numeric shape. A date style with hours in it
                // has both flags and becomes DateTime.
                if (dataDate || dataTime) {
                    data.shape = dataDate && dataTime ? NumberShape::DateTime
                                 : dataDate           ? NumberShape::Date
                                                      : NumberShape::Time;
                    data.seconds = dataSeconds;
                }
                styles.dataStyles[dataName] = data;
            } else if (name == "style") {
                tableStyle.clear();
            }
        }
    }
}

// The text of a cell: its paragraphs joined by line breaks, with the spaces,
// tabs and line breaks of the text elements; notes left out. The reader is on
// the cell's start tag.
bool ReadCellText(XmlReader& r, std::string& text) {
    text.clear();
    // The cell's own end tag brings the depth below this value, while the end tags of its children
    // do not. That is how the loop knows where to stop, however deep the text is nested.
    const int cellDepth = r.Depth();
    int paragraphs = 0;
    for (;;) {
        auto e = r.Next();
        if (e == XmlReader::Event::End || e == XmlReader::Event::Error) return false;
        if (e == XmlReader::Event::EndElement) {
            if (r.Depth() < cellDepth) return true;
            continue;
        }
        if (e == XmlReader::Event::Text) {
            // Text before the first paragraph, such as the indentation of the file, is not taken.
            // Once the text is over the limit nothing is added, but the events are still read, so
            // that the reader ends up past the cell.
            if (paragraphs > 0 && text.size() <= kMaxCellText) {
                r.AppendText(text);
                CapCellText(text);
            }
            continue;
        }
        auto name = r.Name();
        if (IsExtension(r) || (name == "annotation" && Is(r, kOfficeNs))) {
            // Notes, and what extensions add, are not the cell's text.
            if (!r.SkipElement()) return false;
        } else if (!Is(r, kTextNs) || text.size() > kMaxCellText) {
            continue;
        } else if (name == "p" || name == "h") {
            // The break goes before the second and later paragraphs, so there is none at the end;
            // an empty paragraph between a and b still leaves an empty line.
            if (paragraphs++ > 0) text += '\n';
        } else if (name == "s") {
            std::uint32_t n = RepeatCount(r, "c");
            // The count comes from the file, so it is limited before the memory is asked for.
            text.append(n > kMaxCellText ? kMaxCellText : n, ' ');
        } else if (name == "tab") {
            text += '\t';
        } else if (name == "line-break") {
            text += '\n';
        }
    }
}

// Where the reading of a table stands, and the cells of its current row.
struct TableCursor {
    std::vector<std::string> columnStyles;  // default cell style of each column, from 1
    // row is the number of the current row, counted from 1, and the first of its repeats. column
    // is how many columns have been passed, so the next cell is column + 1.
    std::uint32_t row = 0, column = 0, rowRepeat = 1;
    std::vector<std::pair<std::uint32_t, Cell>> rowCells;
    // Kept from cell to cell for their buffers.
    std::string text, styleName;
};

// The default cell styles of the columns a table-column element stands for.
void AddTableColumns(const XmlReader& r, TableCursor& t, std::uint32_t columns) {
    // One element may stand for thousands of columns. Styles are kept no further than the columns
    // the sink wants, which covers the cells ReadTableCell will store.
    std::uint32_t n = RepeatCount(r, "number-columns-repeated");
    std::string style = r.Attribute("default-cell-style-name");
    for (std::uint32_t k = 0; k < n && t.columnStyles.size() < columns && t.columnStyles.size() < kMaxColumns;
         ++k)
        t.columnStyles.push_back(style);
}

// An open .ods document. Load reads the styles and lists the sheets once; StreamSheet opens
// content.xml anew on each call and reads up to the wanted table, so no cells are kept in between.
// Both must count tables by the same tests, or an index would lead to another sheet than the one
// listed.
class OdsWorkbook : public Workbook {
public:
    OdsWorkbook(std::unique_ptr<ZipArchive> zip, std::size_t maxPartSize)
        : Workbook(Format::Ods), zip_(std::move(zip)), maxPartSize_(maxPartSize) {}
    bool Load(ReadError& error, std::string& detail);
    ReadError StreamSheet(std::size_t index, CellSink& sink, std::string* detail) override;

private:
    std::unique_ptr<ZipArchive::Entry> OpenPart(const char* part, ReadError& error,
                                                std::string* detail) const;
    ReadError RowsOfTable(XmlReader& r, CellSink& sink) const;
    // False when the part cannot be read past the cell.
    bool ReadTableCell(XmlReader& r, TableCursor& t, std::uint32_t columns) const;
    // Owned here, because the parts are opened from it again for every sheet.
    std::unique_ptr<ZipArchive> zip_;
    std::size_t maxPartSize_;
    Styles styles_;
};

std::unique_ptr<ZipArchive::Entry> OdsWorkbook::OpenPart(const char* part, ReadError& error,
                                                         std::string* detail) const {
    return OpenPackagePart(*zip_, part, maxPartSize_, error, detail);
}

// Why content.xml could not be read to its end.
ReadError ContentError(const ZipArchive::Entry& entry, const XmlReader& r, std::string* detail) {
    return PartFailure(entry, r, "content.xml", detail);
}

bool OdsWorkbook::Load(ReadError& error, std::string& detail) {
    std::string manifest;
    // Looked at first, because the parts of an encrypted document cannot be read as XML and would
    // otherwise be reported as damaged. A manifest that is missing, over 16 MiB or malformed does
    // not stop the loading.
    if (zip_->Read("META-INF/manifest.xml", manifest, 16 << 20) == ZipArchive::Status::Ok) {
        XmlReader r(manifest);
        for (;;) {
            auto e = r.Next();
            if (e == XmlReader::Event::End || e == XmlReader::Event::Error) break;
            if (e == XmlReader::Event::StartElement && r.Name() == "encryption-data") {
                error = ReadError::Encrypted;
                detail = "the document is encrypted";
                return false;
            }
        }
    }
    // styles.xml may be missing or unreadable; the cells then have just the styles of content.xml,
    // so its error is dropped.
    ReadError ignored;
    if (auto styles = OpenPart("styles.xml", ignored, nullptr)) {
        XmlReader r(*styles);
        ReadStyles(r, styles_);
    }
    auto content = OpenPart("content.xml", error, &detail);
    if (!content) return false;
    XmlReader r(*content);
    // Stops at the body, where the loop below takes over. The styles must be complete by then,
    // since the sheet list asks hiddenTables about each table.
    ReadStyles(r, styles_);
    bool sawBody = false;
    for (;;) {
        auto e = r.Next();
        if (e == XmlReader::Event::Error) {
            error = ContentError(*content, r, &detail);
            return false;
        }
        if (e == XmlReader::Event::End) break;
        if (e != XmlReader::Event::StartElement) continue;
        // Tables count as sheets only once the spreadsheet element has started.
        if (r.Name() == "spreadsheet" && Is(r, kOfficeNs)) sawBody = true;
        if (r.Name() != "table" || !sawBody || !Is(r, kTableNs)) continue;
        SheetInfo info;
        info.name = r.Attribute("name");
        if (styles_.hiddenTables.count(r.Attribute("style-name"))) info.state = SheetState::Hidden;
        sheets_.push_back(info);
        // Steps over the rows, and with them over tables nested in cells, which are no sheets. It
        // also means that a file broken inside a table fails here and not first when the sheet is
        // read.
        if (!r.SkipElement()) {
            error = ContentError(*content, r, &detail);
            return false;
        }
    }
    if (!sawBody) {
        error = ReadError::Damaged;
        detail = "content.xml holds no spreadsheet";
        return false;
    }
    return true;
}

// The value a cell's attributes give, without its text.
Cell TypedCell(const XmlReader& r, const NumberStyle* ds) {
    // When the attribute for the value is missing or unreadable, the kind stays Empty, and
    // ReadTableCell then falls back on the paragraphs.
    std::string attr;
    const std::string valueType = r.Attribute("value-type");
    Cell cell;
    if (valueType == "float" || valueType == "percentage" || valueType == "currency") {
        if (r.Attribute("value", attr) && ParseDouble(attr, cell.number)) {
            cell.kind = CellKind::Number;
            if (ds) cell.style = *ds;
            // A percentage is shown as one whatever its data style says, with the decimals of that
            // style: 0.25 under a Fixed style with two decimals shows 25.00%.
            if (valueType == "percentage" && cell.style.shape != NumberShape::Percent)
                cell.style = NumberStyle{NumberShape::Percent, cell.style.decimals, true};
        }
    } else if (valueType == "date") {
        bool hasTime = false;
        if (r.Attribute("date-value", attr) && ParseDateValue(attr, cell.number, hasTime)) {
            cell.kind = CellKind::Number;
            // A data style that is not for dates or times is ignored, since it would show the day
            // count as a bare number. The shape then follows from whether the value has a time.
            if (ds && (ds->shape == NumberShape::Date || ds->shape == NumberShape::DateTime ||
                       ds->shape == NumberShape::Time))
                cell.style = *ds;
            else
                cell.style = NumberStyle{hasTime ? NumberShape::DateTime : NumberShape::Date, 0, true};
        }
    } else if (valueType == "time") {
        if (r.Attribute("time-value", attr) && ParseTimeValue(attr, cell.number)) {
            cell.kind = CellKind::Number;
            // The shape is always Time; the data style decides only about the seconds, which are
            // shown when there is none.
            cell.style = NumberStyle{NumberShape::Time, 0, ds ? ds->seconds : true};
        }
    } else if (valueType == "boolean") {
        cell.kind = CellKind::Boolean;
        cell.boolean = r.Attribute("boolean-value") == "true";
    } else if (valueType == "string") {
        // Takes precedence over the paragraphs, which ReadTableCell uses for a string cell without
        // this attribute.
        if (r.Attribute("string-value", attr)) {
            cell.kind = CellKind::Text;
            cell.text = attr;
            CapCellText(cell.text);
        }
    }
    return cell;
}

// Hands a row, repeated as the file says, to the sink: repeats cost nothing
// once the sink is done, and below its rows only column A goes on.
void SendRow(CellSink& sink, std::uint32_t row, std::uint32_t repeat,
             const std::vector<std::pair<std::uint32_t, Cell>>& cells) {
    // A row without cells ends at once, so a gap of a million repeated empty rows costs nothing
    // here.
    for (std::uint32_t k = 0; k < repeat && !cells.empty() && !sink.Done(); ++k) {
        const std::uint32_t rr = row + k;
        if (rr > kMaxRows) break;
        if (rr > sink.Rows()) {
            // The cells are in column order, so the front one tells whether column A is filled.
            // With 100 rows in the sink, a row at 98 repeated 5 times sends 98 to 100 in full and
            // just column A of 101 and 102. The repeats are alike, so without column A the rest
            // can be dropped.
            if (cells.front().first != 1) break;
            sink.Add(rr, 1, cells.front().second);
            continue;
        }
        for (const auto& [col, cell] : cells) sink.Add(rr, col, cell);
    }
}

ReadError OdsWorkbook::StreamSheet(std::size_t index, CellSink& sink, std::string* detail) {
    if (index >= sheets_.size()) {
        if (detail) *detail = "no such sheet";
        return ReadError::Damaged;
    }
    ReadError error;
    auto content = OpenPart("content.xml", error, detail);
    if (!content) return error;
    XmlReader r(*content);
    std::size_t tableIndex = 0;
    bool inBody = false;
    // Skip to the wanted table.
    for (;;) {
        auto e = r.Next();
        // The document ending before the wanted table counts as a failure too, because Load had
        // found that table.
        if (e == XmlReader::Event::Error || e == XmlReader::Event::End)
            return ContentError(*content, r, detail);
        if (e != XmlReader::Event::StartElement) continue;
        if (r.Name() == "spreadsheet" && Is(r, kOfficeNs)) inBody = true;
        if (r.Name() != "table" || !inBody || !Is(r, kTableNs)) continue;
        // Counts from 0: for index 2, two tables are skipped and the reader stops on the start tag
        // of the third, where RowsOfTable expects it.
        if (tableIndex++ == index) break;
        if (!r.SkipElement()) return ContentError(*content, r, detail);
    }
    if (RowsOfTable(r, sink) == ReadError::Damaged) return ContentError(*content, r, detail);
    return ReadError::None;
}

// The reader is on the table's start tag.
ReadError OdsWorkbook::RowsOfTable(XmlReader& r, CellSink& sink) const {
    const int tableDepth = r.Depth();
    TableCursor t;
    // Asked before every event, so a sink that has enough ends the reading at once, and the rest
    // of the table is neither read nor checked. That still counts as success.
    while (!sink.Done()) {
        auto e = r.Next();
        if (e == XmlReader::Event::Error || e == XmlReader::Event::End) return ReadError::Damaged;
        if (e == XmlReader::Event::EndElement) {
            if (r.Depth() < tableDepth) break;
            if (r.Name() == "table-row" && Is(r, kTableNs)) {
                // Sent at the end tag, when the cells of the row have been gathered.
                SendRow(sink, t.row, t.rowRepeat, t.rowCells);
                // The start tag had already counted one row: row 5 repeated 3 times leaves 7 here,
                // and the next row is 8.
                t.row += t.rowRepeat - 1;
                // The next row then starts just above the limit, where SendRow drops it.
                if (t.row > kMaxRows) t.row = kMaxRows;
            }
            continue;
        }
        if (e != XmlReader::Event::StartElement) continue;
        auto name = r.Name();
        if (IsExtension(r)) {
            if (!r.SkipElement()) return ReadError::Damaged;
        } else if (!Is(r, kTableNs)) {
            // Not skipped, so the reading goes on inside. Groups and header rows of the table
            // namespace match no name below and are entered in the same way, which is how the rows
            // they hold are found.
            continue;
        } else if (name == "table-column") {
            AddTableColumns(r, t, sink.Columns());
        } else if (name == "table-row") {
            ++t.row;
            t.column = 0;
            t.rowRepeat = RepeatCount(r, "number-rows-repeated");
            t.rowCells.clear();
        } else if (name == "table-cell" || name == "covered-table-cell") {
            // Reads up to the cell's end tag, so rows of a table nested in the cell never reach
            // this loop.
            if (!ReadTableCell(r, t, sink.Columns())) return ReadError::Damaged;
        }
    }
    return ReadError::None;
}

// The reader is on the cell's start tag.
bool OdsWorkbook::ReadTableCell(XmlReader& r, TableCursor& t, std::uint32_t columns) const {
    // Everything wanted from the start tag has to be fetched before ReadCellText, which moves the
    // reader on.
    std::uint32_t repeat = RepeatCount(r, "number-columns-repeated");
    bool covered = r.Name() == "covered-table-cell";
    // A cell without a style of its own takes the default of its column. t.column still counts the
    // columns before this cell, which makes it the right index into a list that starts at 0.
    if (!r.Attribute("style-name", t.styleName))
        t.styleName = t.column < t.columnStyles.size() ? t.columnStyles[t.column] : std::string();
    Cell cell = TypedCell(r, styles_.DataStyleOf(t.styleName));
    // The paragraphs: the text of a string cell, or what a typed cell
    // shows when its value cannot be read.
    if (!ReadCellText(r, t.text)) return false;
    // This covers string cells without a string-value, cells without a type, and values that could
    // not be parsed: a date that cannot be read shows the text the file holds for it.
    if (cell.kind == CellKind::Empty && !t.text.empty() && !covered) {
        cell.kind = CellKind::Text;
        cell.text = t.text;
    }
    // A cell hidden under a merged one gives nothing, but its content had to be read past and its
    // columns still count below.
    if (covered) cell = Cell();
    if (cell.kind != CellKind::Empty) {
        // Each repeat becomes an entry of its own, up to the last column the sink wants. Empty
        // cells are not stored, so SendRow can tell an empty row by its empty list.
        for (std::uint32_t k = 0; k < repeat; ++k) {
            std::uint32_t col = t.column + 1 + k;
            if (col > columns || col > kMaxColumns) break;
            t.rowCells.emplace_back(col, cell);
        }
    }
    // Compared by subtraction, because column + repeat could overflow; column never exceeds
    // kMaxColumns, so the difference cannot go below zero. Two columns passed and a repeat of 3
    // give 5, and the next cell is in column 6.
    t.column = repeat > kMaxColumns - t.column ? kMaxColumns : t.column + repeat;
    return true;
}

}  // namespace

std::unique_ptr<Workbook> OpenOds(std::unique_ptr<ZipArchive> zip, std::size_t maxPartSize, ReadError& error,
                                  std::string& detail) {
    // The workbook takes over the archive, so a failed Load frees both and the caller gets null,
    // with error and detail set by Load.
    auto wb = std::make_unique<OdsWorkbook>(std::move(zip), maxPartSize);
    if (!wb->Load(error, detail)) return nullptr;
    // Load writes error only when it fails or hands it to OpenPart, so success is stated here.
    error = ReadError::None;
    return wb;
}

}  // namespace morvane::workbook
