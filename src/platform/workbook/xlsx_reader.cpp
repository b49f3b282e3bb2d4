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
    std::string joined = !target.empty() && target.front() == '/' ? std::string(target.substr(1))
                                                                  : std::string(folder) + std::string(target);
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= joined.size()) {
        auto slash = joined.find('/', start);
        if (slash == std::string::npos) slash = joined.size();
        std::string piece = joined.substr(start, slash - start);
        if (piece == "..") {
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
        if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && hex(s[i + 2]) && hex(s[i + 3]) &&
            hex(s[i + 4]) && hex(s[i + 5]) && s[i + 6] == '_') {
            unsigned cp = static_cast<unsigned>(std::strtoul(s.substr(i + 2, 4).c_str(), nullptr, 16));
            if (cp < 0x80) {
                out += static_cast<char>(cp);
            } else if (cp < 0x800) {
                out += static_cast<char>(0xC0 | (cp >> 6));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else if (cp >= 0xD800 && cp <= 0xDFFF) {
                out += "\xEF\xBF\xBD";
            } else {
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
    const int depth = r.Depth();
    bool inT = false;
    for (;;) {
        auto e = r.Next();
        if (e == XmlReader::Event::End || e == XmlReader::Event::Error) return false;
        if (e == XmlReader::Event::StartElement) {
            if (r.Name() == "rPh") {
                if (!r.SkipElement()) return false;
            } else if (r.Name() == "t") {
                inT = true;
            }
        } else if (e == XmlReader::Event::EndElement) {
            if (r.Depth() < depth) break;
            if (r.Name() == "t") inT = false;
        } else if (e == XmlReader::Event::Text && inT) {
            r.AppendText(text);
        }
    }
    UnescapeOoxml(text);
    return true;
}

// "AB12" -> column 28, row 12. False when ref is not a cell address.
bool ParseCellRef(std::string_view ref, std::uint32_t& row, std::uint32_t& column) {
    std::size_t i = 0;
    std::uint64_t col = 0;
    while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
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
    if (digits == 0 || i != ref.size() || r == 0) return false;
    row = static_cast<std::uint32_t>(r);
    column = static_cast<std::uint32_t>(col);
    return true;
}

bool ParseUnsigned(std::string_view s, std::uint32_t& value) {
    auto res = std::from_chars(s.data(), s.data() + s.size(), value);
    return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

bool ParseDouble(std::string_view s, double& value) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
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
    if (!timePart.empty() && std::sscanf(timePart.c_str(), "%d:%d:%lf", &h, &mi, &sec) >= 2) hasTime = true;
    if (!hasDate && !hasTime) return false;
    if (hasDate && (mo < 1 || mo > 12 || d < 1 || d > 31 || y < -9999 || y > 99999)) return false;
    days = 0;
    if (hasDate)
        days = static_cast<double>(DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)));
    if (hasTime) days += (h * 3600.0 + mi * 60.0 + sec) / 86400.0;
    style.shape = hasDate && hasTime ? NumberShape::DateTime
                  : hasDate          ? NumberShape::Date
                                     : NumberShape::Time;
    style.seconds = true;
    return true;
}

class XlsxWorkbook : public Workbook {
public:
    XlsxWorkbook(std::unique_ptr<ZipArchive> zip) : Workbook(Format::Xlsx), zip_(std::move(zip)) {}

    bool Load(ReadError& error, std::string& detail);
    ReadError ReadSheet(std::size_t index, const ReadLimits& limits, Sheet& sheet,
                        std::string* detail) override;

private:
    ReadError LoadSharedStrings(std::string* detail);
    void LoadStyles();
    NumberStyle StyleOf(std::uint32_t xf) const {
        return xf < cellStyles_.size() ? cellStyles_[xf] : NumberStyle{};
    }

    std::unique_ptr<ZipArchive> zip_;
    std::vector<std::string> parts_;  // of each sheet in sheets_
    std::string sharedStringsPart_;
    std::string stylesPart_;
    bool date1904_ = false;
    bool stringsLoaded_ = false;
    bool stylesLoaded_ = false;
    std::vector<std::string> sharedStrings_;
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
        if (e == XmlReader::Event::Error) {
            error = ReadError::Damaged;
            detail = workbookPart + ": " + r.ErrorText();
            return false;
        }
        if (e == XmlReader::Event::End) break;
        if (e != XmlReader::Event::StartElement) continue;
        if (r.Name() == "workbook") sawWorkbook = true;
        if (r.Name() == "workbookPr") {
            std::string v = r.Attribute("date1904");
            date1904_ = v == "1" || v == "true";
        }
        if (r.Name() != "sheet") continue;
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

ReadError XlsxWorkbook::LoadSharedStrings(std::string* detail) {
    if (stringsLoaded_ || sharedStringsPart_.empty()) {
        stringsLoaded_ = true;
        return ReadError::None;
    }
    std::string xml;
    auto status = zip_->Read(sharedStringsPart_, xml, kMaxPartSize);
    if (status == ZipArchive::Status::Missing) {
        stringsLoaded_ = true;
        return ReadError::None;
    }
    if (status != ZipArchive::Status::Ok) {
        if (detail) *detail = "cannot read " + sharedStringsPart_;
        return status == ZipArchive::Status::TooLarge ? ReadError::TooLarge : ReadError::Damaged;
    }
    XmlReader r(xml);
    std::string text;
    for (;;) {
        auto e = r.Next();
        if (e == XmlReader::Event::Error) {
            if (detail) *detail = sharedStringsPart_ + ": " + r.ErrorText();
            return ReadError::Damaged;
        }
        if (e == XmlReader::Event::End) break;
        if (e == XmlReader::Event::StartElement && r.Name() == "si") {
            if (!ReadStringItem(r, text)) {
                if (detail) *detail = sharedStringsPart_ + ": " + r.ErrorText();
                return ReadError::Damaged;
            }
            sharedStrings_.push_back(text);
        }
    }
    stringsLoaded_ = true;
    return ReadError::None;
}

void XlsxWorkbook::LoadStyles() {
    stylesLoaded_ = true;
    std::string xml;
    if (stylesPart_.empty() || zip_->Read(stylesPart_, xml, 64 << 20) != ZipArchive::Status::Ok) return;
    std::map<std::uint32_t, NumberStyle> custom;
    XmlReader r(xml);
    bool inCellXfs = false;
    for (;;) {
        auto e = r.Next();
        if (e == XmlReader::Event::End || e == XmlReader::Event::Error) break;
        if (e == XmlReader::Event::EndElement && r.Name() == "cellXfs") inCellXfs = false;
        if (e != XmlReader::Event::StartElement) continue;
        if (r.Name() == "numFmt") {
            std::uint32_t id;
            if (ParseUnsigned(r.Attribute("numFmtId"), id))
                custom[id] = ClassifyFormatCode(r.Attribute("formatCode"));
        } else if (r.Name() == "cellXfs") {
            inCellXfs = true;
        } else if (r.Name() == "xf" && inCellXfs) {
            std::uint32_t id = 0;
            NumberStyle style;
            if (ParseUnsigned(r.Attribute("numFmtId"), id)) {
                auto it = custom.find(id);
                style = it != custom.end() ? it->second : BuiltInFormat(id);
            }
            cellStyles_.push_back(style);
        }
    }
}

ReadError XlsxWorkbook::ReadSheet(std::size_t index, const ReadLimits& limits, Sheet& sheet,
                                  std::string* detail) {
    if (index >= parts_.size()) {
        if (detail) *detail = "no such sheet";
        return ReadError::Damaged;
    }
    if (auto err = LoadSharedStrings(detail); err != ReadError::None) return err;
    if (!stylesLoaded_) LoadStyles();
    std::string xml;
    auto status = zip_->Read(parts_[index], xml, kMaxPartSize);
    if (status != ZipArchive::Status::Ok) {
        if (detail) *detail = "cannot read " + parts_[index];
        return status == ZipArchive::Status::TooLarge    ? ReadError::TooLarge
               : status == ZipArchive::Status::Encrypted ? ReadError::Encrypted
                                                         : ReadError::Damaged;
    }
    SheetBuilder builder(limits, sheet);
    XmlReader r(xml);
    bool inSheetData = false;
    std::uint32_t row = 0, column = 0;
    std::uint32_t cellRow = 0, cellColumn = 0;
    bool inCell = false;
    std::string type;
    std::uint32_t xf = 0;
    std::string value;
    std::string inlineText;
    bool hasValue = false, hasInline = false, inV = false;
    for (;;) {
        auto e = r.Next();
        if (e == XmlReader::Event::Error) {
            if (detail) *detail = parts_[index] + ": " + r.ErrorText();
            return ReadError::Damaged;
        }
        if (e == XmlReader::Event::End) break;
        if (e == XmlReader::Event::StartElement) {
            auto name = r.Name();
            if (name == "sheetData") {
                inSheetData = true;
            } else if (!inSheetData) {
                continue;
            } else if (name == "row") {
                std::uint32_t n;
                row = ParseUnsigned(r.Attribute("r"), n) && n > 0 ? n : row + 1;
                column = 0;
            } else if (name == "c") {
                inCell = true;
                std::uint32_t rr, cc;
                if (ParseCellRef(r.Attribute("r"), rr, cc)) {
                    cellRow = rr;
                    cellColumn = cc;
                } else {
                    cellRow = row == 0 ? 1 : row;
                    cellColumn = column + 1;
                }
                row = cellRow;
                column = cellColumn;
                type = r.Attribute("t");
                if (!ParseUnsigned(r.Attribute("s"), xf)) xf = 0;
                value.clear();
                hasValue = hasInline = inV = false;
            } else if (inCell && name == "v") {
                inV = true;
                hasValue = true;
            } else if (inCell && name == "is") {
                if (!ReadStringItem(r, inlineText)) {
                    if (detail) *detail = parts_[index] + ": " + r.ErrorText();
                    return ReadError::Damaged;
                }
                hasInline = true;
            } else if (inCell && name == "f") {
                if (!r.SkipElement()) continue;
            }
        } else if (e == XmlReader::Event::Text) {
            if (inV) r.AppendText(value);
        } else if (e == XmlReader::Event::EndElement) {
            auto name = r.Name();
            if (name == "v") {
                inV = false;
            } else if (name == "sheetData") {
                inSheetData = false;
            } else if (name == "c" && inCell) {
                inCell = false;
                if (type == "s") {
                    std::uint32_t k;
                    if (hasValue && ParseUnsigned(value, k) && k < sharedStrings_.size())
                        builder.AddText(cellRow, cellColumn, sharedStrings_[k]);
                } else if (type == "inlineStr") {
                    if (hasInline) {
                        builder.AddText(cellRow, cellColumn, inlineText);
                    } else if (hasValue) {
                        UnescapeOoxml(value);
                        builder.AddText(cellRow, cellColumn, value);
                    }
                } else if (type == "str") {
                    UnescapeOoxml(value);
                    if (hasValue) builder.AddText(cellRow, cellColumn, value);
                } else if (type == "b") {
                    if (hasValue) {
                        Cell c;
                        c.kind = CellKind::Boolean;
                        c.boolean = value == "1" || value == "true";
                        builder.Add(cellRow, cellColumn, c);
                    }
                } else if (type == "e") {
                    if (hasValue) {
                        Cell c;
                        c.kind = CellKind::Error;
                        c.text = value;
                        builder.Add(cellRow, cellColumn, c);
                    }
                } else if (type == "d") {
                    double days;
                    NumberStyle style;
                    if (hasValue && ParseIsoDateTime(value, days, style)) {
                        NumberStyle own = StyleOf(xf);
                        bool dated = own.shape == NumberShape::Date || own.shape == NumberShape::Time ||
                                     own.shape == NumberShape::DateTime;
                        builder.AddNumber(cellRow, cellColumn, days, dated ? own : style);
                    }
                } else {
                    double number;
                    if (hasValue && ParseDouble(value, number)) {
                        NumberStyle style = StyleOf(xf);
                        if (style.shape == NumberShape::Date || style.shape == NumberShape::Time ||
                            style.shape == NumberShape::DateTime)
                            number = date1904_ ? FromSerial1904(number) : FromSerial1900(number);
                        builder.AddNumber(cellRow, cellColumn, number, style);
                    } else if (hasValue && !value.empty()) {
                        UnescapeOoxml(value);  // a number cell holding text: keep what it says
                        builder.AddText(cellRow, cellColumn, value);
                    }
                }
            }
        }
    }
    builder.Finish();
    if (builder.Overflowed()) {
        if (detail) *detail = "the sheet holds more cells than can be read at once";
        return ReadError::TooLarge;
    }
    return ReadError::None;
}

}  // namespace

std::unique_ptr<Workbook> OpenXlsx(std::unique_ptr<ZipArchive> zip, ReadError& error, std::string& detail) {
    auto wb = std::make_unique<XlsxWorkbook>(std::move(zip));
    if (!wb->Load(error, detail)) return nullptr;
    error = ReadError::None;
    return wb;
}

}  // namespace morvane::workbook
