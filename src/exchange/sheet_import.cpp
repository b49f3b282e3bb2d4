#include "exchange/sheet_import.h"

#include <charconv>

#include "base/file_path.h"
#include "base/text_codec.h"
#include "base/texts.h"
#include "storage/parameter_file.h"

namespace morvane::exchange {

namespace {

// The first "%s" of text replaced by each value in turn.
std::string Fill(std::string text, std::initializer_list<std::string> values) {
    std::size_t from = 0;
    for (const std::string& v : values) {
        auto at = text.find("%s", from);
        if (at == std::string::npos) break;
        text.replace(at, 2, v);
        from = at + v.size();
    }
    return text;
}

}  // namespace

std::string SheetReadFailure(const std::string& path, workbook::ReadError error, const std::string& detail,
                             char languageFlag) {
    using workbook::ReadError;
    const std::string shown = PathToAnsi(path);
    switch (error) {
        case ReadError::None:
            return {};
        case ReadError::CannotOpen:
            return Fill(Text(TextId::WorkbookCannotRead, languageFlag), {shown});
        case ReadError::Encrypted:
            return Fill(Text(TextId::WorkbookEncrypted, languageFlag), {shown});
        case ReadError::Damaged:
            // The reason is technical and English, as the program's file messages are.
            return Fill(Text(TextId::WorkbookDamaged, languageFlag), {shown, Utf8ToAnsi(detail)});
        case ReadError::UnknownFormat:
            return Fill(Text(TextId::WorkbookUnknownFormat, languageFlag), {shown});
        case ReadError::TooLarge:
            return Fill(Text(TextId::WorkbookTooLarge, languageFlag), {shown});
    }
    return {};
}

SheetWorkbook OpenSheetWorkbook(const std::string& path, char languageFlag) {
    SheetWorkbook result;
    workbook::OpenResult opened = workbook::OpenWorkbook(FsPath(path));
    if (!opened.workbook) {
        result.failure = SheetReadFailure(path, opened.error, opened.detail, languageFlag);
        return result;
    }
    if (opened.workbook->Sheets().empty()) {
        result.failure = Fill(Text(TextId::WorkbookNoSheet, languageFlag), {PathToAnsi(path)});
        return result;
    }
    result.book = std::move(opened.workbook);
    return result;
}

std::vector<std::string> SheetNames(const workbook::Workbook& book) {
    std::vector<std::string> names;
    for (const auto& sheet : book.Sheets()) names.push_back(sheet.name);
    return names;
}

std::string SheetCountText(std::size_t count, char languageFlag) {
    return Fill(Text(count == 1 ? TextId::SheetCountOne : TextId::SheetCountMany, languageFlag),
                {std::to_string(count)});
}

std::uint32_t SpecialLastRow(const std::string& text) {
    std::int64_t n = 0;
    const char* end = text.data() + text.size();
    auto res = std::from_chars(text.data(), end, n);
    if (res.ptr != end || text.empty()) return 2;
    if (res.ec == std::errc::result_out_of_range) return text[0] == '-' ? 0 : kLastSheetRow;
    if (n < 0) return 0;
    return n > kLastSheetRow ? kLastSheetRow : static_cast<std::uint32_t>(n);
}

std::string SheetRows::Cell(std::uint32_t row, std::uint32_t column, std::size_t limit) const {
    std::string text = Utf8ToAnsi(workbook::CellText(sheet_.At(row, column), languageFlag));
    if (text.size() > limit) text.resize(limit);
    return text;
}

std::array<std::string, 22> SheetRows::Labels() const {
    std::array<std::string, 22> labels;
    for (std::uint32_t c = 0; c < 22; ++c) labels[c] = Cell(1, c + 1, storage::kLabelSize);
    return labels;
}

void SheetRows::Values(std::uint32_t row, storage::RowValues& values, std::size_t longLimit) const {
    for (std::uint32_t c = 0; c < 23; ++c)
        values[c] = Cell(row, c + 1, c == 21 ? longLimit : kSheetValueLimit);
}

workbook::ReadError ReadSheetRows(workbook::Workbook& book, std::size_t index, SheetEnd end,
                                  std::uint32_t specialLastRow, char languageFlag, SheetRows& rows,
                                  std::string* detail) {
    rows = SheetRows();
    rows.languageFlag = languageFlag;
    workbook::ReadLimits limits;
    limits.rows = kLastSheetRow;
    limits.columns = 23;
    if (auto error = book.ReadSheet(index, limits, rows.sheet_, detail); error != workbook::ReadError::None)
        return error;
    if (end == SheetEnd::Special) {
        rows.end_ = (specialLastRow > kLastSheetRow ? kLastSheetRow : specialLastRow) + 1;
        return workbook::ReadError::None;
    }
    // The first row whose A cell is empty, row 1 included, or the cap.
    std::uint32_t r = 1;
    while (r < kLastSheetRow && rows.sheet_.HasValue(r, 1)) ++r;
    rows.end_ = r;
    if (r == kLastSheetRow) rows.leftOut_ = rows.sheet_.FirstEmptyInColumnA(kLastSheetRow) - kLastSheetRow;
    return workbook::ReadError::None;
}

}  // namespace morvane::exchange
