#pragma once
// A new .xlsx workbook of one sheet of text cells, written row after row so
// that a million rows cost little memory (libxlsxwriter's constant-memory
// mode). Texts are UTF-8.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace morvane::workbook {

// Rows an .xlsx sheet holds.
inline constexpr std::uint32_t kXlsxMaxRows = 1048576;

class WorkbookWriter {
public:
    WorkbookWriter() = default;
    ~WorkbookWriter();
    WorkbookWriter(const WorkbookWriter&) = delete;
    WorkbookWriter& operator=(const WorkbookWriter&) = delete;

    // Starts a workbook that Save writes at path (which should not exist yet).
    // largeData makes the archive use ZIP64, for sheets of gigabytes.
    [[nodiscard]] bool Begin(const std::filesystem::path& path, bool largeData, std::string* error);
    // Rows (from 1) must come in ascending order; columns (from 1) in any
    // order within a row. Empty texts leave the cell empty.
    [[nodiscard]] bool WriteText(std::uint32_t row, std::uint32_t column, std::string_view text,
                                 std::string* error);
    // Writes the file. After a failure nothing is left at path.
    [[nodiscard]] bool Save(std::string* error);
    // Gives the workbook up: nothing is left at path.
    void Discard();

private:
    void* workbook_ = nullptr;
    void* sheet_ = nullptr;
    std::filesystem::path path_;
    std::string buffer_;
};

// Text as an .xlsx cell must hold it: "_xHHHH_" sequences already in the text
// are protected so that a reader does not take them for escapes.
std::string ProtectOoxmlEscapes(std::string_view text);

}  // namespace morvane::workbook
