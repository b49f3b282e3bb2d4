#pragma once
// LibreOffice run headless, for the tests that compare our workbooks with
// what another spreadsheet program writes and reads. Those tests skip when
// soffice is not installed (scripts/test does not install it).
#include <filesystem>
#include <string>
#include <vector>

namespace morvane::test {

// Path of soffice, or empty when LibreOffice is not installed.
std::string SofficePath();

// Converts input into outDir with --convert-to target (for example "xlsx",
// "ods" or a "csv:..." filter string) and returns the path of the new file, or
// empty when soffice failed. outName is the file soffice writes (empty: any,
// and the folder is returned).
// inFilter, when given, says how to read the input ("CSV:44,34,76,1,,2057").
std::string SofficeConvert(const std::filesystem::path& input, const std::string& target,
                           const std::filesystem::path& outDir, const std::string& outName,
                           const std::string& inFilter = {});

// One sheet (from 1) of a workbook as LibreOffice exports it to CSV, cells as
// shown (comma, double quote, UTF-8, British English); empty on failure.
std::string SofficeCsv(const std::filesystem::path& workbook, int sheet = 1);

// Rows of a CSV file written by LibreOffice (quoted fields may hold line breaks).
std::vector<std::vector<std::string>> ParseCsv(const std::string& text);

}  // namespace morvane::test
