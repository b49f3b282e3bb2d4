/*
 * Turns a file's bytes into a workbook of the right format and keeps the cells of one sheet in a
 * compact, searchable form. Opening picks a reader from the leading bytes and, for zip packages,
 * from the entries inside. ReadSheet then streams a sheet through a SheetBuilder, which filters
 * cells by the limits and appends their text to one shared string. Finish must run before any
 * lookup, because Find and HasValue search by bisection and need sorted data.
 */
#include "platform/workbook/workbook.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/workbook/readers.h"
#include "platform/workbook/xml_reader.h"
#include "platform/workbook/zip_archive.h"

namespace morvane::workbook {

const Sheet::Entry* Sheet::Find(std::uint32_t row, std::uint32_t column) const {
    auto it = std::lower_bound(cells_.begin(), cells_.end(), std::pair{row, column},
                               [](const Entry& e, const std::pair<std::uint32_t, std::uint32_t>& k) {
                                   return e.row != k.first ? e.row < k.first : e.column < k.second;
                               });
    // lower_bound gives the first entry not before the wanted place, which may be a later cell, so
    // both coordinates are compared again.
    if (it == cells_.end() || it->row != row || it->column != column) return nullptr;
    return &*it;
}

Cell Sheet::At(std::uint32_t row, std::uint32_t column) const {
    Cell cell;
    const Entry* e = Find(row, column);
    if (!e) return cell;
    cell.kind = e->kind;
    cell.number = e->number;
    cell.boolean = e->boolean;
    cell.style = e->style;
    cell.text.assign(texts_, static_cast<std::size_t>(e->textOffset), e->textSize);
    return cell;
}

// A row past the read's row limit has no entry, so for column A the answer comes from the list of
// noted rows. A stored cell with empty text counts as no value.
bool Sheet::HasValue(std::uint32_t row, std::uint32_t column) const {
    const Entry* e = Find(row, column);
    if (e) return e->kind != CellKind::Empty && !(e->kind == CellKind::Text && e->textSize == 0);
    return column == 1 && std::binary_search(columnARowsBeyond_.begin(), columnARowsBeyond_.end(), row);
}

// Walks down one row at a time: with values in A1 to A3 and none in A4, a start at 1 gives 4. The
// bound on row keeps the increment from wrapping to 0.
std::uint32_t Sheet::FirstEmptyInColumnA(std::uint32_t from) const {
    std::uint32_t row = from;
    while (row < UINT32_MAX && HasValue(row, 1)) ++row;
    return row;
}

// Both passes together keep the rows ascending, since every noted row lies below the limit that
// the stored cells obey. Done is asked before each cell so that a sink can stop the walk early.
void Sheet::SendTo(CellSink& sink) const {
    CellView view;
    for (const Entry& e : cells_) {
        if (sink.Done()) return;
        view.kind = e.kind;
        view.number = e.number;
        view.boolean = e.boolean;
        view.style = e.style;
        view.text = std::string_view(texts_).substr(static_cast<std::size_t>(e.textOffset), e.textSize);
        sink.Take(e.row, e.column, view);
    }
    // Only the presence of a value was kept for these rows, not its content; a true boolean is a
    // kind that counts as a value even without text.
    CellView mark;
    mark.kind = CellKind::Boolean;
    mark.boolean = true;
    for (std::uint32_t row : columnARowsBeyond_) {
        if (sink.Done()) return;
        sink.Take(row, 1, mark);
    }
}

void CellSink::Add(std::uint32_t row, std::uint32_t column, const Cell& cell) {
    Take(row, column, CellView{cell.kind, cell.number, cell.boolean, cell.style, cell.text});
}

void CellSink::AddText(std::uint32_t row, std::uint32_t column, std::string_view text, NumberStyle style) {
    Take(row, column, CellView{CellKind::Text, 0, false, style, text});
}

void CellSink::AddNumber(std::uint32_t row, std::uint32_t column, double value, NumberStyle style) {
    Take(row, column, CellView{CellKind::Number, value, false, style, {}});
}

void CapCellText(std::string& text) {
    if (text.size() <= kMaxCellText) return;
    // The byte at cut is the first one dropped. If a three-byte character starts at 35,999, byte
    // 36,000 is a continuation byte, so cut steps back to 35,999 and the whole character goes.
    std::size_t cut = kMaxCellText;
    // Back to the first byte of a character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
}

SheetBuilder::SheetBuilder(const ReadLimits& limits, Sheet& sheet) : limits_(limits), sheet_(sheet) {
    // Clears whatever an earlier read left, so a Sheet can be reused.
    sheet_ = Sheet();
}

void SheetBuilder::Take(std::uint32_t row, std::uint32_t column, const CellView& cell) {
    if (row == 0 || column == 0 || column > limits_.columns) return;
    const CellKind kind = cell.kind;
    const std::string_view text = cell.text.substr(0, kMaxCellText);
    // The same rule as Sheet::HasValue, applied here because rows below the limit keep no cell to
    // test later.
    const bool hasValue = kind != CellKind::Empty && !(kind == CellKind::Text && text.empty());
    if (overflowed_) return;
    if (row > limits_.rows) {
        if (column != 1 || !hasValue) return;
        // The noted rows have their own count against the cells limit, and repeats of a row count
        // too until Finish removes them.
        if (sheet_.columnARowsBeyond_.size() >= limits_.cells) {
            overflowed_ = true;
            return;
        }
        sheet_.columnARowsBeyond_.push_back(row);
        return;
    }
    // Empty cells take no entry, but an empty text does, and so it can raise LastRow.
    if (kind == CellKind::Empty) return;
    // The subtraction cannot wrap: text is appended only after this test, so texts_ never grows
    // past textBytes.
    if (sheet_.cells_.size() >= limits_.cells || text.size() > limits_.textBytes - sheet_.texts_.size()) {
        overflowed_ = true;
        return;
    }
    Sheet::Entry e{};
    e.row = row;
    e.column = column;
    e.number = cell.number;
    e.boolean = cell.boolean;
    e.kind = kind;
    e.style = cell.style;
    // An offset stays valid when texts_ reallocates as it grows, which a pointer or view would
    // not.
    e.textOffset = sheet_.texts_.size();
    e.textSize = static_cast<std::uint32_t>(text.size());
    sheet_.texts_.append(text);
    // Cells that arrive in strictly ascending order spare Finish the sort. An equal place also
    // clears sorted_, because duplicates are removed only on that path.
    if (!sheet_.cells_.empty()) {
        const auto& last = sheet_.cells_.back();
        if (last.row > row || (last.row == row && last.column >= column)) sorted_ = false;
    }
    sheet_.cells_.push_back(e);
}

void SheetBuilder::Finish() {
    auto& cells = sheet_.cells_;
    if (!sorted_) {
        // The sort must be stable: cells at one place keep their order of arrival, so overwriting
        // the back of unique leaves the last one. The text of a replaced cell stays in texts_,
        // unreferenced.
        std::stable_sort(cells.begin(), cells.end(), [](const Sheet::Entry& a, const Sheet::Entry& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        // Of two cells at one place, the later one written stays.
        std::vector<Sheet::Entry> unique;
        unique.reserve(cells.size());
        for (const auto& e : cells) {
            if (!unique.empty() && unique.back().row == e.row && unique.back().column == e.column)
                unique.back() = e;
            else
                unique.push_back(e);
        }
        cells.swap(unique);
    }
    auto& beyond = sheet_.columnARowsBeyond_;
    std::sort(beyond.begin(), beyond.end());
    beyond.erase(std::unique(beyond.begin(), beyond.end()), beyond.end());
    // Noted rows below the limit are not counted here.
    sheet_.lastRow_ = cells.empty() ? 0 : cells.back().row;
}

ReadError Workbook::ReadSheet(std::size_t index, const ReadLimits& limits, Sheet& sheet,
                              std::string* detail) {
    SheetBuilder builder(limits, sheet);
    // After a failed stream Finish is skipped, so the sheet may hold unsorted cells and its last
    // row stays 0; callers must not look cells up in it.
    if (ReadError error = StreamSheet(index, builder, detail); error != ReadError::None) return error;
    builder.Finish();
    // A full builder reports Done, which ends the stream without an error, so the overflow has to
    // be asked for separately. The cells kept until then remain in the sheet.
    if (builder.Overflowed()) {
        if (detail) *detail = "the sheet holds more cells than can be read at once";
        return ReadError::TooLarge;
    }
    return ReadError::None;
}

std::unique_ptr<ZipArchive::Entry> OpenPackagePart(const ZipArchive& zip, std::string_view part,
                                                   std::size_t maxSize, ReadError& error,
                                                   std::string* detail) {
    ZipArchive::Status status;
    auto entry = zip.Stream(part, maxSize, status);
    error = ReadError::None;
    if (entry) return entry;
    // Any status other than the two named ones is reported as Damaged.
    error = status == ZipArchive::Status::TooLarge    ? ReadError::TooLarge
            : status == ZipArchive::Status::Encrypted ? ReadError::Encrypted
                                                      : ReadError::Damaged;
    if (detail)
        *detail = error == ReadError::TooLarge ? std::string(part) + " is larger than the " +
                                                     std::to_string(maxSize) + " bytes a part may take"
                                               : "cannot read " + std::string(part);
    return nullptr;
}

ReadError PartFailure(const ZipArchive::Entry& entry, const XmlReader& r, std::string_view part,
                      std::string* detail) {
    if (detail) *detail = std::string(part) + ": " + r.ErrorText();
    // The entry is asked, not the parser, to tell a part that ran past its size limit from one
    // whose content is broken.
    return entry.TooLarge() ? ReadError::TooLarge : ReadError::Damaged;
}

namespace {

// A literal passed as prefix must hold no zero byte, since its conversion to string_view stops
// there.
bool StartsWith(const std::string& bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() && std::string_view(bytes).substr(0, prefix.size()) == prefix;
}

}  // namespace

OpenResult OpenWorkbookBytes(std::string bytes, std::size_t maxPartSize) {
    OpenResult result;
    if (StartsWith(bytes, "PK\x03\x04") || StartsWith(bytes, "PK\x05\x06")) {
        auto zip = ZipArchive::Open(std::move(bytes), result.detail);
        if (!zip) {
            result.error = ReadError::Damaged;
            return result;
        }
        // Tested before the .xlsx names, so a package with either entry never reaches OpenXlsx.
        // All lookups in zip must come before it is moved into a reader.
        if (zip->Has("mimetype") || zip->Has("content.xml")) {
            std::string mimetype;
            (void)zip->Read("mimetype", mimetype, 256);
            // A substring match also accepts the spreadsheet template type. Without a mimetype
            // text, content.xml alone decides; one that names another kind is refused even if
            // content.xml exists.
            if (mimetype.find("opendocument.spreadsheet") != std::string::npos ||
                (mimetype.empty() && zip->Has("content.xml"))) {
                result.workbook = OpenOds(std::move(zip), maxPartSize, result.error, result.detail);
                return result;
            }
            result.error = ReadError::UnknownFormat;
            result.detail = "an OpenDocument file that is not a spreadsheet";
            return result;
        }
        if (zip->Has("[Content_Types].xml") || zip->Has("_rels/.rels") || zip->Has("xl/workbook.xml")) {
            result.workbook = OpenXlsx(std::move(zip), maxPartSize, result.error, result.detail);
            return result;
        }
        result.error = ReadError::UnknownFormat;
        result.detail = "a zip archive that holds no workbook";
        return result;
    }
    // Compound files (.xls, and password-protected .xlsx), and the bare BIFF
    // streams of the oldest .xls files, which begin with a BOF record.
    if (StartsWith(bytes, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") ||
        (bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 0x09 &&
         (bytes[1] == 0x00 || bytes[1] == 0x02 || bytes[1] == 0x04 || bytes[1] == 0x08))) {
        result.workbook = OpenXls(std::move(bytes), result.error, result.detail);
        return result;
    }
    result.error = ReadError::UnknownFormat;
    result.detail = "not a workbook";
    return result;
}

// The whole file is held in memory before its format is known; maxPartSize bounds the parts of a
// package, not the file itself.
OpenResult OpenWorkbook(const std::filesystem::path& path, std::size_t maxPartSize) {
    OpenResult result;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.error = ReadError::CannotOpen;
        result.detail = "cannot open the file";
        return result;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        result.error = ReadError::CannotOpen;
        result.detail = "cannot read the file";
        return result;
    }
    return OpenWorkbookBytes(std::move(bytes), maxPartSize);
}

}  // namespace morvane::workbook
