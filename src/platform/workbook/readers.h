#pragma once
// What the format readers share: the builder that keeps a sheet's cells, and
// the entry point of each reader.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/workbook/workbook.h"
#include "platform/workbook/zip_archive.h"

namespace morvane::workbook {

// A part of a zip package streamed, refused with TooLarge once it declares or
// inflates past maxSize; null, with error and detail, when it cannot be read.
std::unique_ptr<ZipArchive::Entry> OpenPackagePart(const ZipArchive& zip, std::string_view part,
                                                   std::size_t maxSize, ReadError& error,
                                                   std::string* detail);
// Why a streamed part could not be read to its end.
ReadError PartFailure(const ZipArchive::Entry& entry, const XmlReader& r, std::string_view part,
                      std::string* detail);

// A value of a database holds 9,000 bytes at most, and a character takes at
// most 4 bytes of UTF-8: text past this is never kept.
inline constexpr std::size_t kMaxCellText = 9000 * 4;

// Cuts text to kMaxCellText bytes, on a character boundary.
void CapCellText(std::string& text);

// Collects the cells a reader finds, in any order, within the limits.
class SheetBuilder : public CellSink {
public:
    SheetBuilder(const ReadLimits& limits, Sheet& sheet);
    // Cells outside the limits are dropped (column A below the rows is noted).
    void Take(std::uint32_t row, std::uint32_t column, const CellView& cell) override;
    bool Done() const override { return overflowed_; }
    std::uint32_t Columns() const override { return limits_.columns; }
    std::uint32_t Rows() const override { return limits_.rows; }
    // Sorts the cells; of two at the same place the later one stays.
    void Finish();
    // True once a cell or text was dropped for the cells or textBytes limit.
    bool Overflowed() const { return overflowed_; }

private:
    ReadLimits limits_;
    Sheet& sheet_;
    bool sorted_ = true;
    bool overflowed_ = false;
};

// maxPartSize bounds every part a package reader streams.
std::unique_ptr<Workbook> OpenXlsx(std::unique_ptr<ZipArchive> zip, std::size_t maxPartSize, ReadError& error,
                                   std::string& detail);
std::unique_ptr<Workbook> OpenOds(std::unique_ptr<ZipArchive> zip, std::size_t maxPartSize, ReadError& error,
                                  std::string& detail);
std::unique_ptr<Workbook> OpenXls(std::string bytes, ReadError& error, std::string& detail);

}  // namespace morvane::workbook
