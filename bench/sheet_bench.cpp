// The spreadsheet export and import of 65,536 records of 23 fields, against
// LibreOffice's headless conversion of the same data (CSV to .xlsx, and .xlsx
// to CSV). MORVANE_BENCH_SHEET_DATA names the data file (bench/sheet_run.sh
// makes it); its parameter file is made beside it with a label for every
// field, so that all 23 columns are written. The LibreOffice cases are skipped
// when soffice is not installed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>

#include "base/interaction.h"
#include "base/progress.h"
#include "base/text_codec.h"
#include "exchange/sheet_export.h"
#include "exchange/sheet_import.h"
#include "storage/parameter_file.h"

namespace fs = std::filesystem;
using namespace morvane;

namespace {

// Answers Ok to every message at once, so an export or import that asks something goes on
// unattended. Each message replaces the text of the one before.
class Silent final : public Interaction {
public:
    DialogAnswer Message(MessageKind, const std::string& text, MessageButtons) override {
        last = text;
        return DialogAnswer::Ok;
    }
    void Beep(BeepKind) override {}
    void ProcessEvents() override {}
    std::string last;
};

// A variable that is set but empty counts as missing, so no empty path gets through to the
// callers.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) throw std::runtime_error(std::string(name) + " is not set (run bench/sheet_run.sh)");
    return v;
}

const fs::path& DataPath() {
    // The environment is read at the first call, not at program start. If Env throws, the static
    // stays unset and the next call tries again.
    static const fs::path path = Env("MORVANE_BENCH_SHEET_DATA");
    return path;
}

fs::path Work() {
    return DataPath().parent_path() / "sheet-bench";
}

// The first path that exists wins. An empty result means not installed, which both LibreOffice
// cases test before they build a command.
std::string Soffice() {
    for (const char* p : {"/usr/bin/soffice", "/usr/lib/libreoffice/program/soffice"})
        if (fs::exists(p)) return p;
    return {};
}

// A parameter file with a label for every field, beside the data file.
void MakeParameterFile() {
    // replace_extension changes the path it is called on, so it works on a copy: data.xml gives
    // data.par in the same folder.
    const fs::path par = fs::path(DataPath()).replace_extension(".par");
    // A file already there is used as it stands, so changed labels take effect only once the old
    // file is deleted.
    if (fs::exists(par)) return;
    fs::copy_file(fs::path(MORVANE_DATA_DIR) / "Morvane_par.ref", par);
    for (int k = 0; k < 22; ++k)
        if (storage::WriteTerminatedLabel(par, k, "Champ " + std::to_string(k + 1)) !=
            storage::FileStatus::Ok)
            throw std::runtime_error("cannot write " + par.string());
}

// Derives the parameter file from the data file's name, so MakeParameterFile has to run first.
// Callers look for the result under the same name with .xlsx.
exchange::SheetExportResult Export(const fs::path& data) {
    Silent ui;
    NoProgress progress;
    exchange::SheetExportRequest request;
    request.dataFilePath = data.string();
    request.parameterFilePath = fs::path(data).replace_extension(".par").string();
    request.languageFlag = 'E';
    return exchange::ExportSpreadsheet(request, ui, progress);
}

// The exported workbook, made once.
const fs::path& Workbook() {
    static const fs::path path = [] {
        MakeParameterFile();
        fs::create_directories(Work());
        const fs::path xlsx = fs::path(DataPath()).replace_extension(".xlsx");
        // The export runs only when no workbook is there; one left by BM_ExportSheet or an earlier
        // run is reused.
        if (!fs::exists(xlsx) && Export(DataPath()).status != exchange::SheetExportStatus::Exported)
            throw std::runtime_error("cannot export " + DataPath().string());
        return xlsx;
    }();
    return path;
}

// Doubles each inner quote, so a"b becomes "a""b". Commas and line breaks need no escape inside
// the outer quotes, and an empty value gives "".
std::string CsvField(const std::string& ansi) {
    std::string out = "\"";
    for (char c : ansi) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// The same records as CSV (Windows-1252, every field quoted), made once.
const fs::path& Csv() {
    static const fs::path path = [] {
        const fs::path csv = Work() / "records.csv";
        fs::create_directories(Work());
        if (fs::exists(csv)) return csv;
        // Read by another parser than ours: the Windows-1252 bytes as Latin-1,
        // line breaks in values kept, and pugixml's UTF-8 back to single bytes.
        pugi::xml_document doc;
        // The flags leave out parse_eol and parse_wconv_attribute, both on by default in pugixml,
        // which would normalise line ends and turn those in attributes into spaces.
        if (!doc.load_file(DataPath().c_str(), pugi::parse_cdata | pugi::parse_escapes,
                           pugi::encoding_latin1))
            throw std::runtime_error("cannot read " + DataPath().string());
        std::ofstream out(csv, std::ios::binary);
        for (const pugi::xml_node row : doc.document_element().child("ROWDATA").children("ROW")) {
            for (int k = 0; k < 23; ++k) {
                std::string value;
                // A missing attribute reads as an empty string, so every row still gets its 23
                // columns. The call appends, hence a fresh value for each field.
                AppendUtf8AsBytes(row.attribute(storage::FieldName(k).c_str()).value(), value);
                out << (k ? "," : "") << CsvField(value);
            }
            out << "\n";
        }
        return csv;
    }();
    return path;
}

void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

std::string SofficeCommand(const fs::path& input, const std::string& target, const std::string& filter = {}) {
    const fs::path profile = Work() / "profile";
    return Soffice() + " -env:UserInstallation=file://" + profile.string() + " --headless --norestore " +
           (filter.empty() ? "" : "--infilter=" + filter + " ") + "--convert-to " + target + " --outdir '" +
           (Work() / "soffice").string() + "' '" + input.string() + "' >/dev/null 2>&1";
}

void BM_ExportSheet(benchmark::State& state) {
    MakeParameterFile();
    const fs::path data = DataPath();
    const fs::path out = fs::path(data).replace_extension(".xlsx");
    std::uint64_t records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Removed off the clock, so each iteration writes a new workbook rather than meeting the
        // last one.
        fs::remove(out);
        state.ResumeTiming();
        records = Export(data).records;
    }
    state.counters["records"] = static_cast<double>(records);
}

void BM_ImportSheet(benchmark::State& state) {
    // Fetched before the loop, so an export needed to make the workbook is not timed as import.
    const fs::path book = Workbook();
    const fs::path into = Work() / "import";
    std::uint64_t records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration imports into an empty folder; clearing it is not timed.
        fs::remove_all(into);
        fs::create_directories(into);
        state.ResumeTiming();
        Silent ui;
        NoProgress progress;
        // Opening the workbook is inside the timing, as soffice too has to read the file it
        // converts.
        exchange::SheetWorkbook opened = exchange::OpenSheetWorkbook(book.string(), 'E');
        if (!opened.book) throw std::runtime_error(opened.failure);
        const exchange::ImportRequest request{book.string(), MORVANE_DATA_DIR "/", into.string() + "/", 'E'};
        records = exchange::ImportSpreadsheet(request, *opened.book, {}, ui, progress).records;
    }
    state.counters["records"] = static_cast<double>(records);
}

void BM_SofficeCsvToXlsx(benchmark::State& state) {
    if (Soffice().empty()) {
        state.SkipWithError("LibreOffice (soffice) is not installed");
        return;
    }
    const fs::path csv = Csv();
    Run(SofficeCommand(Workbook(), "csv"));  // the profile is made before the timing starts
    // 44 and 34 are the character codes of the comma and the double quote that Csv writes; change
    // them together.
    for (auto _ : state) Run(SofficeCommand(csv, "xlsx", "CSV:44,34,1,1"));
}

void BM_SofficeXlsxToCsv(benchmark::State& state) {
    if (Soffice().empty()) {
        state.SkipWithError("LibreOffice (soffice) is not installed");
        return;
    }
    const fs::path book = Workbook();
    // Repeated here because this case can be run alone through a benchmark filter, with no profile
    // made yet.
    Run(SofficeCommand(book, "csv"));
    for (auto _ : state) Run(SofficeCommand(book, "csv"));
}

// Real time is used for all four because soffice works in a child process, whose CPU time would
// not be counted here. The iteration counts are fixed, so the library does not pick its own.
BENCHMARK(BM_ExportSheet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ImportSheet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SofficeCsvToXlsx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_SofficeXlsxToCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
