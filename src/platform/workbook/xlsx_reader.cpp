// Office Open XML workbooks (.xlsx, .xlsm): the package relationships lead to
// the workbook part, its relationships to the sheets, the shared strings and
// the styles whose number formats tell dates from numbers.
#include <charconv>
#include <cstdlib>
#include <map>

#include "platform/workbook/number_format.h"
#include "platform/workbook/readers.h"
#include "platform/workbook/xml_reader.h"
#include "platform/workbook/zip_archive.h"

namespace morvane::workbook {

namespace {

// Extensions (x14:, x15:, ...) reuse the names of the main namespace; only the
// main elements count. Elements of no declared namespace are taken as main
// ones, as hand-made files write them: an extension always declares its own.
bool IsMain(const XmlReader& r) {
    const std::string_view ns = r.Namespace();
    return ns.empty() || ns == "http://schemas.openxmlformats.org/spreadsheetml/2006/main" ||
           ns == "http://purl.oclc.org/ooxml/spreadsheetml/main";
}

// Relationship types are matched by their ending, since their leading address differs between
// transitional and strict files. Callers pass the slash too, so "/styles" cannot match a type
// whose last segment merely ends in "styles".
bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Folder of a part name, with its trailing slash ("xl/" for "xl/workbook.xml").
std::string FolderOf(std::string_view part) {
    auto slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

// A relationship target made a part name: relative to the source's folder
// unless it starts with '/'; "." and ".." resolved.
std::string ResolveTarget(std::string_view folder, std::string_view target) {
    // With folder "xl/", "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml" and
    // "../docProps/app.xml" gives "docProps/app.xml"; "/xl/styles.xml" ignores the folder and only
    // loses its leading slash.
    std::string joined = !target.empty() && target.front() == '/' ? std::string(target.substr(1))
                                                                  : std::string(folder) + std::string(target);
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= joined.size()) {
        auto slash = joined.find('/', start);
        if (slash == std::string::npos) slash = joined.size();
        std::string piece = joined.substr(start, slash - start);
        if (piece == "..") {
            // A ".." with nothing left to remove is ignored, so a target cannot climb above the
            // package root.
            if (!parts.empty()) parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        start = slash + 1;
    }
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += '/';
        out += p;
    }
    return out;
}

// Rels part of a part: "xl/_rels/workbook.xml.rels" for "xl/workbook.xml".
std::string RelsOf(std::string_view part) {
    // An empty part name stands for the package itself and gives "_rels/.rels", which is how Load
    // finds the workbook part.
    auto slash = part.rfind('/');
    std::string folder =
        slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
    std::string name(slash == std::string_view::npos ? part : part.substr(slash + 1));
    return folder + "_rels/" + name + ".rels";
}

struct Relationship {
    std::string type;
    std::string target;  // resolved part name
    bool external = false;
};

// Id -> relationship; an unreadable rels part gives none.
std::map<std::string, Relationship> ReadRelationships(const ZipArchive& zip, std::string_view sourcePart) {
    std::map<std::string, Relationship> rels;
    std::string xml;
    // A missing or unreadable part is no error here: Load falls back on the customary part names.
    if (zip.Read(RelsOf(sourcePart), xml, 16 << 20) != ZipArchive::Status::Ok) return rels;
    XmlReader r(xml);
    const std::string folder = FolderOf(sourcePart);
    for (;;) {
        auto e = r.Next();
        if (e == XmlReader::Event::End || e == XmlReader::Event::Error) break;
        if (e != XmlReader::Event::StartElement || r.Name() != "Relationship") continue;
        Relationship rel;
        rel.type = r.Attribute("Type");
        rel.external = r.Attribute("TargetMode") == "External";
        rel.target = ResolveTarget(folder, r.Attribute("Target"));
        rels[r.Attribute("Id")] = rel;
    }
    return rels;
}

// "_x000D_" and its kin stand for characters XML cannot carry.
void UnescapeOoxml(std::string& s) {
    auto pos = s.find("_x");
    if (pos == std::string::npos) return;
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    auto hex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    while (i < s.size()) {
        // An escape is seven characters long, and the test on i + 6 makes sure its closing
        // underscore can be read. A sequence that fits only in part, such as "_x00_", is copied
        // one character at a time.
        if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && hex(s[i + 2]) && hex(s[i + 3]) &&
            hex(s[i + 4]) && hex(s[i + 5]) && s[i + 6] == '_') {
            // "_x000D_" gives 0x0D, a single byte. "_x005F_x000D_" gives an underscore and goes on
            // at the 'x', so the result is the literal "_x000D_": decoded output is not scanned
            // again.
            unsigned cp = static_cast<unsigned>(std::strtoul(s.substr(i + 2, 4).c_str(), nullptr, 16));
            if (cp < 0x80) {
                out += static_cast<char>(cp);
            } else if (cp < 0x800) {
                out += static_cast<char>(0xC0 | (cp >> 6));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else if (cp >= 0xD800 && cp <= 0xDFFF) {
                out += "\xEF\xBF\xBD";
            } else {
                // Four hex digits end at 0xFFFF, so three bytes are enough: 0x20AC becomes E2 82
                // AC.
                out += static_cast<char>(0xE0 | (cp >> 12));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            }
            i += 7;
        } else {
            out += s[i++];
        }
    }
    s.swap(out);
}

// Text of a string item (<si> or <is>): its <t> and the <t> of its runs, not
// the phonetic guides. The reader is on the item's start tag.
bool ReadStringItem(XmlReader& r, std::string& text) {
    text.clear();
    // The reader's depth counts the item itself, so the item's end is the first one reported with
    // a smaller depth; the ends of runs inside it are not.
    const int depth = r.Depth();
    bool inT = false;
    for (;;) {
        auto e = r.Next();
        if (e == XmlReader::Event::End || e == XmlReader::Event::Error) return false;
        if (e == XmlReader::Event::StartElement) {
            if (r.Name() == "rPh" || !IsMain(r)) {
                if (!r.SkipElement()) return false;
            } else if (r.Name() == "t") {
                inT = true;
            }
        } else if (e == XmlReader::Event::EndElement) {
            if (r.Depth() < depth) break;
            if (r.Name() == "t") inT = false;
        } else if (e == XmlReader::Event::Text && inT && text.size() <= kMaxCellText) {
            r.AppendText(text);
            CapCellText(text);
        }
    }
    // Done once the pieces are joined, as an escape may be split between two text events or two
    // runs.
    UnescapeOoxml(text);
    return true;
}

// "AB12" -> column 28, row 12. False when ref is not a cell address.
bool ParseCellRef(std::string_view ref, std::uint32_t& row, std::uint32_t& column) {
    std::size_t i = 0;
    std::uint64_t col = 0;
    while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
        // Letters are digits from 1 to 26 with no zero: "AB" is 1 * 26 + 2 = 28. Setting bit 0x20
        // makes capitals small.
        col = col * 26 + static_cast<std::uint64_t>((ref[i] | 0x20) - 'a' + 1);
        if (col > 1u << 20) return false;
        ++i;
    }
    if (i == 0) return false;
    std::uint64_t r = 0;
    std::size_t digits = 0;
    while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9') {
        r = r * 10 + static_cast<std::uint64_t>(ref[i] - '0');
        if (r > 1u << 24) return false;
        ++i;
        ++digits;
    }
    // Refuses "AB" (no digits), "A0" (rows count from 1) and "A1:B2" (text left over). The outputs
    // are written only after this, so they are untouched on failure.
    if (digits == 0 || i != ref.size() || r == 0) return false;
    row = static_cast<std::uint32_t>(r);
    column = static_cast<std::uint32_t>(col);
    return true;
}

// True only when the whole text is a number that fits: empty text, blanks, a sign and overflow all
// fail. For "12x" it returns false but has already set value to 12, so callers must not use value
// after a failure.
bool ParseUnsigned(std::string_view s, std::uint32_t& value) {
    auto res = std::from_chars(s.data(), s.data() + s.size(), value);
    return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

bool ParseDouble(std::string_view s, double& value) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    // from_chars takes a minus but neither a plus nor blanks in front, so these are removed first.
    // It ignores the locale: the decimal sign is a point whatever the system is set to.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    auto res = std::from_chars(s.data(), s.data() + s.size(), value);
    return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

// "2021-01-02", "2021-01-02T15:10:10", "15:10:10" as days since 1899-12-30.
bool ParseIsoDateTime(std::string_view s, double& days, NumberStyle& style) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double sec = 0;
    bool hasDate = false, hasTime = false;
    std::string str(s);
    if (std::sscanf(str.c_str(), "%d-%d-%d", &y, &mo, &d) == 3 && str.find('-') != std::string::npos &&
        str.size() >= 8) {
        hasDate = true;
    }
    auto t = str.find('T');
    std::string timePart = hasDate ? (t == std::string::npos ? std::string() : str.substr(t + 1)) : str;
    // Two fields are enough: "15:10" is a time with sec left at 0.
    if (!timePart.empty() && std::sscanf(timePart.c_str(), "%d:%d:%lf", &h, &mi, &sec) >= 2) hasTime = true;
    if (!hasDate && !hasTime) return false;
    if (hasDate && (mo < 1 || mo > 12 || d < 1 || d > 31 || y < -9999 || y > 99999)) return false;
    days = 0;
    if (hasDate)
        days = static_cast<double>(DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)));
    // "15:10:10" is 54000 + 600 + 10 = 54610 seconds, about 0.632 of a day, added to the whole
    // days of the date.
    if (hasTime) days += (h * 3600.0 + mi * 60.0 + sec) / 86400.0;
    style.shape = hasDate && hasTime ? NumberShape::DateTime
                  : hasDate          ? NumberShape::Date
                                     : NumberShape::Time;
    style.seconds = true;
    return true;
}

// Where the reading of a sheet part stands, and the cell it is in.
struct SheetCursor {
    bool inSheetData = false;
    bool inCell = false;
    bool inV = false;
    std::uint32_t row = 0, column = 0;
    // The cell's type and style attributes, its value and its inline string.
    std::string type, value, inlineText;
    std::uint32_t xf = 0;
    // Set by the presence of the element, not by its text: an empty v still counts as a value, so
    // an empty string result differs from a cell with nothing in it.
    bool hasValue = false, hasInline = false;
};

// A cell's start tag: its place (its reference, else next to the cell before),
// type and style.
void StartCell(const XmlReader& r, SheetCursor& c) {
    c.inCell = true;
    std::uint32_t rr, cc;
    if (ParseCellRef(r.Attribute("r"), rr, cc)) {
        // The cell's own reference wins over the row's number, and a later cell without one goes
        // on from it: after C5 comes column 4 of row 5.
        c.row = rr;
        c.column = cc;
    } else {
        c.row = c.row == 0 ? 1 : c.row;
        ++c.column;
    }
    c.type = r.Attribute("t");
    // A failed parse may have left part of a number in xf, hence the reset; style 0 also stands
    // for a missing attribute.
    if (!ParseUnsigned(r.Attribute("s"), c.xf)) c.xf = 0;
    c.value.clear();
    // inlineText is not cleared: hasInline tells whether it belongs to this cell, and
    // ReadStringItem empties it before filling it.
    c.hasValue = c.hasInline = c.inV = false;
}

// False when the part cannot be read past the element that starts.
bool StartSheetElement(XmlReader& r, SheetCursor& c) {
    const std::string_view name = r.Name();
    // The whole element goes, its end included, so nothing inside an extension reaches the checks
    // below or EndSheetElement.
    if (!IsMain(r)) return r.SkipElement();
    if (name == "sheetData") {
        c.inSheetData = true;
    } else if (!c.inSheetData) {
        return true;
    } else if (name == "row") {
        std::uint32_t n;
        c.row = ParseUnsigned(r.Attribute("r"), n) && n > 0 ? n : c.row + 1;
        c.column = 0;
    } else if (name == "c") {
        StartCell(r, c);
    } else if (c.inCell && name == "v") {
        c.inV = c.hasValue = true;
    } else if (c.inCell && name == "is") {
        // This reads past the end of the item, so neither its text nor its end reaches
        // StreamSheet.
        if (!ReadStringItem(r, c.inlineText)) return false;
        c.hasInline = true;
    } else if (c.inCell && name == "f") {
        (void)r.SkipElement();  // the next event tells whether the part goes on
    }
    return true;
}

// An open workbook. Load must succeed before StreamSheet is called: it fills sheets_ and parts_ in
// step, so an index means the same sheet in both. Shared strings and styles are read at the first
// StreamSheet and kept for later ones, so two such calls must not run at the same time on one
// object.
class XlsxWorkbook : public Workbook {
public:
    XlsxWorkbook(std::unique_ptr<ZipArchive> zip, std::size_t maxPartSize)
        : Workbook(Format::Xlsx), zip_(std::move(zip)), maxPartSize_(maxPartSize) {}

    bool Load(ReadError& error, std::string& detail);
    ReadError StreamSheet(std::size_t index, CellSink& sink, std::string* detail) override;

private:
    ReadError LoadSharedStrings(std::string* detail);
    std::unique_ptr<ZipArchive::Entry> OpenPart(const std::string& part, ReadError& error,
                                                std::string* detail) const;
    void EndSheetElement(const XmlReader& r, SheetCursor& c, CellSink& sink) const;
    void TakeCell(CellSink& sink, std::uint32_t row, std::uint32_t column, const std::string& type,
                  std::uint32_t xf, std::string& value, bool hasValue, const std::string* inlineText) const;
    // k must be below sharedEnds_.size(). For the strings "ab", "" and "cde" the text is "abcde"
    // and the ends are 2, 2 and 5, so k = 2 gives the three characters from offset 2. The view
    // lasts until sharedText_ changes.
    std::string_view SharedString(std::size_t k) const {
        const std::size_t begin = k == 0 ? 0 : sharedEnds_[k - 1];
        return std::string_view(sharedText_).substr(begin, sharedEnds_[k] - begin);
    }
    void LoadStyles();
    NumberStyle StyleOf(std::uint32_t xf) const {
        return xf < cellStyles_.size() ? cellStyles_[xf] : NumberStyle{};
    }

    std::unique_ptr<ZipArchive> zip_;
    std::size_t maxPartSize_;
    std::vector<std::string> parts_;  // of each sheet in sheets_
    std::string sharedStringsPart_;
    std::string stylesPart_;
    bool date1904_ = false;
    bool stringsLoaded_ = false;
    // Set before the part is read, so a styles part that cannot be read is not tried again for the
    // next sheet.
    bool stylesLoaded_ = false;
    // Every shared string once, one after the other: cells refer to them.
    std::string sharedText_;
    std::vector<std::size_t> sharedEnds_;
    // One entry for each xf of cellXfs, in file order: a cell's s attribute is the index.
    std::vector<NumberStyle> cellStyles_;
};

bool XlsxWorkbook::Load(ReadError& error, std::string& detail) {
    std::string workbookPart = "xl/workbook.xml";
    for (const auto& [id, rel] : ReadRelationships(*zip_, "")) {
        if (EndsWith(rel.type, "/officeDocument") && !rel.external) workbookPart = rel.target;
    }
    std::string xml;
    auto status = zip_->Read(workbookPart, xml, 64 << 20);
    if (status != ZipArchive::Status::Ok) {
        // Kept apart from damage so that the caller can tell a locked workbook from a broken one.
        error = status == ZipArchive::Status::Encrypted ? ReadError::Encrypted : ReadError::Damaged;
        detail = "cannot read the workbook part " + workbookPart;
        return false;
    }
    auto rels = ReadRelationships(*zip_, workbookPart);
    for (const auto& [id, rel] : rels) {
        if (EndsWith(rel.type, "/sharedStrings")) sharedStringsPart_ = rel.target;
        if (EndsWith(rel.type, "/styles")) stylesPart_ = rel.target;
    }
    if (sharedStringsPart_.empty() && zip_->Has("xl/sharedStrings.xml"))
        sharedStringsPart_ = "xl/sharedStrings.xml";
    if (stylesPart_.empty() && zip_->Has("xl/styles.xml")) stylesPart_ = "xl/styles.xml";

    XmlReader r(xml);
    bool sawWorkbook = false;
    int position = 0;
    for (;;) {
        auto e = r.Next();
        // An error here fails the whole open, unlike one in the relationships or the styles,
        // because a sheet list cut short would look complete.
        if (e == XmlReader::Event::Error) {
            error = ReadError::Damaged;
            detail = workbookPart + ": " + r.ErrorText();
            return false;
        }
        if (e == XmlReader::Event::End) break;
        if (e != XmlReader::Event::StartElement) continue;
        if (!IsMain(r)) continue;
        if (r.Name() == "workbook") sawWorkbook = true;
        if (r.Name() == "workbookPr") {
            std::string v = r.Attribute("date1904");
            date1904_ = v == "1" || v == "true";
        }
        if (r.Name() != "sheet") continue;
        // Counted before any sheet is passed over, so chart sheets and sheets without a part take
        // a number too: the third sheet element is guessed as sheet3.xml.
        ++position;
        std::string rid;
        std::string part;
        if (r.PrefixedAttribute("id", rid)) {
            auto it = rels.find(rid);
            if (it != rels.end()) {
                // Chart sheets, dialog sheets and macro sheets are not worksheets.
                if (!EndsWith(it->second.type, "/worksheet")) continue;
                part = it->second.target;
            }
        }
        // There was no r:id, or one that leads nowhere. A sheet whose guessed part is absent as
        // well is left out of the list.
        if (part.empty()) {
            std::string guess = "xl/worksheets/sheet" + std::to_string(position) + ".xml";
            if (!zip_->Has(guess)) continue;
            part = guess;
        }
        SheetInfo info;
        info.name = r.Attribute("name");
        std::string state = r.Attribute("state");
        info.state = state == "hidden"       ? SheetState::Hidden
                     : state == "veryHidden" ? SheetState::VeryHidden
                                             : SheetState::Visible;
        sheets_.push_back(info);
        parts_.push_back(part);
    }
    if (!sawWorkbook) {
        error = ReadError::Damaged;
        detail = workbookPart + " holds no workbook";
        return false;
    }
    return true;
}

std::unique_ptr<ZipArchive::Entry> XlsxWorkbook::OpenPart(const std::string& part, ReadError& error,
                                                          std::string* detail) const {
    return OpenPackagePart(*zip_, part, maxPartSize_, error, detail);
}

ReadError XlsxWorkbook::LoadSharedStrings(std::string* detail) {
    if (stringsLoaded_ || sharedStringsPart_.empty() || !zip_->Has(sharedStringsPart_)) {
        stringsLoaded_ = true;
        return ReadError::None;
    }
    ReadError error;
    auto entry = OpenPart(sharedStringsPart_, error, detail);
    if (!entry) return error;
    XmlReader r(*entry);
    std::string text;
    for (;;) {
        auto e = r.Next();
        if (e == XmlReader::Event::Error) return PartFailure(*entry, r, sharedStringsPart_, detail);
        if (e == XmlReader::Event::End) break;
        if (e == XmlReader::Event::StartElement && r.Name() == "si" && IsMain(r)) {
            if (!ReadStringItem(r, text)) return PartFailure(*entry, r, sharedStringsPart_, detail);
            sharedText_ += text;
            // Added for an empty string too; otherwise each later index would point one string too
            // far.
            sharedEnds_.push_back(sharedText_.size());
        }
    }
    stringsLoaded_ = true;
    return ReadError::None;
}

// Reports no error: without styles, or with only part of them, cells are still read, but serial
// dates may come out as plain numbers.
void XlsxWorkbook::LoadStyles() {
    stylesLoaded_ = true;
    std::string xml;
    if (stylesPart_.empty() || zip_->Read(stylesPart_, xml, 64 << 20) != ZipArchive::Status::Ok) return;
    std::map<std::uint32_t, NumberStyle> custom;
    XmlReader r(xml);
    // xf elements also stand in cellStyleXfs, which has its own numbering; only those of cellXfs
    // may enter cellStyles_.
    bool inCellXfs = false, inNumFmts = false;
    for (;;) {
        auto e = r.Next();
        if (e == XmlReader::Event::End || e == XmlReader::Event::Error) break;
        if (e == XmlReader::Event::EndElement && r.Name() == "cellXfs") inCellXfs = false;
        if (e == XmlReader::Event::EndElement && r.Name() == "numFmts") inNumFmts = false;
        if (e != XmlReader::Event::StartElement) continue;
        // The formats of extensions and of differential formats are not the cells' own.
        if (!IsMain(r) || r.Name() == "extLst" || r.Name() == "dxfs") {
            if (!r.SkipElement()) break;
            continue;
        }
        if (r.Name() == "numFmts") {
            inNumFmts = true;
        } else if (r.Name() == "numFmt" && inNumFmts) {
            std::uint32_t id;
            if (ParseUnsigned(r.Attribute("numFmtId"), id))
                custom[id] = ClassifyFormatCode(r.Attribute("formatCode"));
        } else if (r.Name() == "cellXfs") {
            inCellXfs = true;
        } else if (r.Name() == "xf" && inCellXfs) {
            std::uint32_t id = 0;
            NumberStyle style;
            if (ParseUnsigned(r.Attribute("numFmtId"), id)) {
                // The file's own formats go before the built-in ones of the same id. They are
                // found only because numFmts stands before cellXfs in a styles part.
                auto it = custom.find(id);
                style = it != custom.end() ? it->second : BuiltInFormat(id);
            }
            // Pushed even when numFmtId is missing or unusable, since the entry's position is what
            // cells refer to.
            cellStyles_.push_back(style);
        }
    }
}

void XlsxWorkbook::TakeCell(CellSink& sink, std::uint32_t row, std::uint32_t column, const std::string& type,
                            std::uint32_t xf, std::string& value, bool hasValue,
                            const std::string* inlineText) const {
    if (type == "s") {
        std::uint32_t k;
        if (hasValue && ParseUnsigned(value, k) && k < sharedEnds_.size())
            sink.AddText(row, column, SharedString(k));
    } else if (type == "inlineStr" && inlineText) {
        // ReadStringItem has already decoded the escapes; a second pass would turn a literal
        // "_x000D_" into a carriage return.
        sink.AddText(row, column, *inlineText);
    } else if (type == "inlineStr" || type == "str") {
        UnescapeOoxml(value);
        if (hasValue) sink.AddText(row, column, value);
    } else if (type == "b") {
        if (hasValue)
            sink.Take(row, column, CellView{CellKind::Boolean, 0, value == "1" || value == "true", {}, {}});
    } else if (type == "e") {
        if (hasValue) sink.Take(row, column, CellView{CellKind::Error, 0, false, {}, value});
    } else if (type == "d") {
        double days;
        NumberStyle style;
        if (hasValue && ParseIsoDateTime(value, days, style)) {
            // The cell's own format decides how the value is shown if it is a date or time format;
            // otherwise the shape found in the text does. date1904_ plays no part, as the text
            // names the day itself and is no serial number.
            NumberStyle own = StyleOf(xf);
            bool dated = own.shape == NumberShape::Date || own.shape == NumberShape::Time ||
                         own.shape == NumberShape::DateTime;
            sink.AddNumber(row, column, days, dated ? own : style);
        }
    } else {
        double number;
        if (hasValue && ParseDouble(value, number)) {
            NumberStyle style = StyleOf(xf);
            // Only serials shown as dates or times depend on the workbook's date system; a plain
            // 44198 stays 44198.
            if (style.shape == NumberShape::Date || style.shape == NumberShape::Time ||
                style.shape == NumberShape::DateTime)
                number = date1904_ ? FromSerial1904(number) : FromSerial1900(number);
            sink.AddNumber(row, column, number, style);
        } else if (hasValue && !value.empty()) {
            UnescapeOoxml(value);  // a number cell holding text: keep what it says
            sink.AddText(row, column, value);
        }
    }
}

void XlsxWorkbook::EndSheetElement(const XmlReader& r, SheetCursor& c, CellSink& sink) const {
    // The namespace is not checked again: StartSheetElement skips foreign elements together with
    // their ends, so only main ones get here.
    const std::string_view name = r.Name();
    if (name == "v") {
        c.inV = false;
    } else if (name == "sheetData") {
        c.inSheetData = false;
    } else if (name == "c" && c.inCell) {
        c.inCell = false;
        // Cells to the right of the sink's columns are dropped. Below its last row only column 1
        // still goes through: with 10 columns and 100 rows, A101 is passed on while B101 and K5
        // are not.
        if (c.column <= sink.Columns() && (c.row <= sink.Rows() || c.column == 1))
            TakeCell(sink, c.row, c.column, c.type, c.xf, c.value, c.hasValue,
                     c.hasInline ? &c.inlineText : nullptr);
    }
}

ReadError XlsxWorkbook::StreamSheet(std::size_t index, CellSink& sink, std::string* detail) {
    if (index >= parts_.size()) {
        if (detail) *detail = "no such sheet";
        return ReadError::Damaged;
    }
    if (auto err = LoadSharedStrings(detail); err != ReadError::None) return err;
    if (!stylesLoaded_) LoadStyles();
    const std::string& part = parts_[index];
    ReadError error;
    auto entry = OpenPart(part, error, detail);
    if (!entry) return error;
    XmlReader r(*entry);
    SheetCursor cursor;
    // Once the sink is done the rest of the part is not read, so an error further down is not
    // reported.
    while (!sink.Done()) {
        auto e = r.Next();
        if (e == XmlReader::Event::Error) return PartFailure(*entry, r, part, detail);
        if (e == XmlReader::Event::End) break;
        if (e == XmlReader::Event::StartElement) {
            if (!StartSheetElement(r, cursor)) return PartFailure(*entry, r, part, detail);
        } else if (e == XmlReader::Event::Text) {
            // Text outside a v element is dropped here. One value can come in several events,
            // hence the appending and a cap after each.
            if (cursor.inV && cursor.value.size() <= kMaxCellText) {
                r.AppendText(cursor.value);
                CapCellText(cursor.value);
            }
        } else if (e == XmlReader::Event::EndElement) {
            EndSheetElement(r, cursor, sink);
        }
    }
    return ReadError::None;
}

}  // namespace

// Takes over zip, on failure too, and returns null with error and detail set when the workbook
// cannot be opened.
std::unique_ptr<Workbook> OpenXlsx(std::unique_ptr<ZipArchive> zip, std::size_t maxPartSize, ReadError& error,
                                   std::string& detail) {
    auto wb = std::make_unique<XlsxWorkbook>(std::move(zip), maxPartSize);
    if (!wb->Load(error, detail)) return nullptr;
    error = ReadError::None;
    return wb;
}

}  // namespace morvane::workbook
