/*
 * Runs LibreOffice through the shell to convert workbooks, and reads back the CSV it writes.
 * SofficeCsv builds a filter string and calls SofficeConvert, which finds the program, quotes the
 * arguments and starts it with a private profile. Failures come back as empty strings rather than
 * exceptions or test failures, so callers must check the result before using it.
 */
#include "support/soffice.h"

#include <cstdlib>
#include <system_error>

#include "support/test_files.h"

namespace fs = std::filesystem;

namespace morvane::test {

namespace {

// Single quotes stop the shell from expanding anything inside. A quote in the text closes the
// string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// One profile for the whole test program, so that runs in parallel with
// other test programs do not fight over the user's. Its locale is British
// English whatever the machine's, for day-first dates.
const fs::path& Profile() {
    static TempDir dir;
    // A static initialiser runs once, so the settings are written before the first soffice start
    // and not again while later runs use the profile.
    static bool made = [] {
        fs::create_directories(dir.Path() / "user");
        WriteBytes((dir.Path() / "user" / "registrymodifications.xcu").string(),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                   "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                   "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                   "<item oor:path=\"/org.openoffice.Setup/L10N\"><prop oor:name=\"ooSetupSystemLocale\" "
                   "oor:op=\"fuse\"><value>en-GB</value></prop></item>\n"
                   "</oor:items>\n");
        return true;
    }();
    (void)made;
    return dir.Path();
}

}  // namespace

std::string SofficePath() {
    for (const char* candidate :
         {"/usr/bin/soffice", "/usr/local/bin/soffice", "/usr/lib/libreoffice/program/soffice"}) {
        std::error_code ec;
        if (fs::exists(candidate, ec)) return candidate;
    }
    return {};
}

std::string SofficeConvert(const fs::path& input, const std::string& target, const fs::path& outDir,
                           const std::string& outName, const std::string& inFilter) {
    const std::string soffice = SofficePath();
    if (soffice.empty()) return {};
    std::error_code ec;
    // Removes an earlier result, so that the existence check at the end can only find a file
    // written by this run.
    if (!outName.empty()) fs::remove(outDir / outName, ec);
    // File names in UTF-8 whatever the machine's locale.
    const std::string command = "LC_ALL=C.UTF-8 " + Quote(soffice) + " -env:UserInstallation=file://" +
                                Profile().string() + " --headless --norestore " +
                                (inFilter.empty() ? std::string() : "--infilter=" + Quote(inFilter) + " ") +
                                "--convert-to " + Quote(target) + " --outdir " + Quote(outDir.string()) +
                                " " + Quote(input.string()) + " >/dev/null 2>&1";
    // The program's output is discarded, so the exit status is the only sign of failure here.
    if (std::system(command.c_str()) != 0) return {};
    if (outName.empty()) return outDir.string();
    return fs::exists(outDir / outName, ec) ? (outDir / outName).string() : std::string();
}

std::string SofficeCsv(const fs::path& workbook, int sheet) {
    // Separator, quote, UTF-8, first line, cell formats, locale, quote all
    // texts, special numbers, as shown, formulas, trim spaces, sheet. With a
    // sheet named, soffice writes "<name>-<sheet name>.csv".
    const std::string filter =
        "csv:Text - txt - csv (StarCalc):44,34,76,1,,2057,false,true,true,false,false," +
        std::to_string(sheet);
    // Sheet number and workbook name both go into the folder name: sheet 2 of book.xlsx exports to
    // csv-2-book beside it, apart from other sheets.
    const fs::path out =
        workbook.parent_path() / ("csv-" + std::to_string(sheet) + "-" + workbook.stem().string());
    std::error_code ec;
    // Emptied first because the search below takes the first .csv it meets, and an old export
    // would pass for the new one.
    fs::remove_all(out, ec);
    fs::create_directory(out, ec);
    if (SofficeConvert(workbook, filter, out, "").empty()) return {};
    for (const auto& entry : fs::directory_iterator(out, ec))
        if (entry.path().extension() == ".csv") return entry.path().string();
    return {};
}

// Reads one character at a time, with quoted telling whether commas and line breaks are text or
// separators. The line a,"b,c" gives one row of two fields, a and b,c. An empty line gives a row
// with one empty field.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    // any records that the current row has begun, even if its fields are all empty so far.
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            // A doubled quote inside quotes stands for one quote character; the extra step skips
            // its second half.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            any = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
            any = true;
        } else if (c == '\n' || c == '\r') {
            // Takes CR LF as one line end; otherwise the LF would add an extra row.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // Keeps a last row that has no line end. After a final line break any is false and field is
    // empty, so no blank row is added.
    if (any || !field.empty()) {
        row.push_back(field);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace morvane::test
