/*
 * Writes a one-sheet workbook through libxlsxwriter. Begin opens the library's workbook and keeps
 * it with its sheet as untyped pointers, WriteText hands over one cell at a time, and Save or
 * Discard closes the workbook. The two pointers are set and cleared together, so a null one means
 * that nothing is open. The destructor goes through Discard, so a workbook that was never saved
 * does not stay on disk.
 */
#include "platform/workbook/workbook_writer.h"

#include <xlsxwriter.h>

#include <system_error>

namespace morvane::workbook {

namespace {

lxw_workbook* Book(void* p) {
    return static_cast<lxw_workbook*>(p);
}

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

// An underscore that begins a full escape pattern becomes "_x005F_": "a_x0041_b" turns into
// "a_x005F_x0041_b". The scan goes on one character after that underscore, so in "_x0041_x0042_"
// the shared middle underscore is seen as well.
std::string ProtectOoxmlEscapes(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (true) {
        auto pos = text.find("_x", i);
        if (pos == std::string_view::npos) break;
        if (pos + 6 < text.size() && IsHex(text[pos + 2]) && IsHex(text[pos + 3]) && IsHex(text[pos + 4]) &&
            IsHex(text[pos + 5]) && text[pos + 6] == '_') {
            out.append(text.substr(i, pos - i));
            out += "_x005F_";  // the underscore itself
            i = pos + 1;
        } else {
            out.append(text.substr(i, pos + 2 - i));
            i = pos + 2;
        }
    }
    if (i == 0) return std::string(text);
    out.append(text.substr(i));
    return out;
}

WorkbookWriter::~WorkbookWriter() {
    Discard();
}

bool WorkbookWriter::Begin(const std::filesystem::path& path, bool largeData, std::string* error) {
    Discard();
    path_ = path;
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = largeData ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* book = workbook_new_opt(path.string().c_str(), &options);
    if (!book) {
        if (error) *error = "cannot start a workbook";
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    if (!sheet) {
        lxw_workbook_free(book);
        if (error) *error = "cannot add a worksheet";
        return false;
    }
    // Stored only now: after a failure above, Discard finds nothing to close and removes no file.
    workbook_ = book;
    sheet_ = sheet;
    return true;
}

bool WorkbookWriter::WriteText(std::uint32_t row, std::uint32_t column, std::string_view text,
                               std::string* error) {
    if (!sheet_ || row == 0 || column == 0) return false;
    if (text.empty()) return true;
    buffer_ = ProtectOoxmlEscapes(text);
    lxw_error err = worksheet_write_string(static_cast<lxw_worksheet*>(sheet_), row - 1,
                                           static_cast<lxw_col_t>(column - 1), buffer_.c_str(), nullptr);
    if (err != LXW_NO_ERROR) {
        if (error) *error = lxw_strerror(err);
        return false;
    }
    return true;
}

bool WorkbookWriter::Save(std::string* error) {
    if (!workbook_) return false;
    lxw_error err = workbook_close(Book(workbook_));
    // workbook_close frees the workbook even when it fails, so the pointers go before the result
    // is looked at; otherwise the destructor would close it twice.
    workbook_ = nullptr;
    sheet_ = nullptr;
    if (err != LXW_NO_ERROR) {
        if (error) *error = lxw_strerror(err);
        std::error_code ec;
        std::filesystem::remove(path_, ec);
        return false;
    }
    return true;
}

void WorkbookWriter::Discard() {
    if (!workbook_) return;
    // The library has no way to drop a workbook unwritten: write it and remove it.
    (void)workbook_close(Book(workbook_));
    workbook_ = nullptr;
    sheet_ = nullptr;
    std::error_code ec;
    std::filesystem::remove(path_, ec);
}

}  // namespace morvane::workbook
