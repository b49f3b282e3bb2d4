#pragma once
// What the format readers share: the builder that keeps a sheet's cells, and
// the entry point of each reader.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/workbook/workbook.h"

namespace morvane::workbook {

class ZipArchive;

// Largest part of a workbook that a reader takes into memory.
inline constexpr std::size_t kMaxPartSize = std::size_t{1} << 31;

// Collects the cells a reader finds, in any order, within the limits.
class SheetBuilder {
public:
    SheetBuilder(const ReadLimits& limits, Sheet& sheet);
    // Cells outside the limits are dropped (column A below the rows is noted).
    void Add(std::uint32_t row, std::uint32_t column, const Cell& cell);
    void AddText(std::uint32_t row, std::uint32_t column, std::string_view text, NumberStyle style = {});
    void AddNumber(std::uint32_t row, std::uint32_t column, double value, NumberStyle style);
    // Sorts the cells; of two at the same place the later one stays.
    void Finish();
    // True when rows beyond this one can only add column A marks.
    bool BeyondRows(std::uint32_t row) const { return row > limits_.rows; }
    // True once a cell or text was dropped for the cells or textBytes limit.
    bool Overflowed() const { return overflowed_; }

private:
    void Push(std::uint32_t row, std::uint32_t column, CellKind kind, double number, bool boolean,
              NumberStyle style, std::string_view text);
    ReadLimits limits_;
    Sheet& sheet_;
    bool sorted_ = true;
    bool overflowed_ = false;
};

std::unique_ptr<Workbook> OpenXlsx(std::unique_ptr<ZipArchive> zip, ReadError& error, std::string& detail);
std::unique_ptr<Workbook> OpenOds(std::unique_ptr<ZipArchive> zip, ReadError& error, std::string& detail);
std::unique_ptr<Workbook> OpenXls(std::string bytes, ReadError& error, std::string& detail);

}  // namespace morvane::workbook
