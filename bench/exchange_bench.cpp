// The delimited-text export and import of the generated database, against
// the sqlite3 shell doing the same with the same records: ".once" export of
// the table in list mode with "|", and ".import" of our text file into a new
// table. The shell runs as a child process, so the cases compare wall time;
// the child's CPU time is the counter cpu_ms.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "base/progress.h"
#include "bench_common.h"
#include "exchange/delimited_text.h"

using morvane::bench::Check;
using morvane::bench::DataPath;
using morvane::bench::Sqlite;
namespace fs = std::filesystem;
namespace ex = morvane::exchange;

namespace {

class Silent : public morvane::Interaction {
public:
    morvane::DialogAnswer Message(morvane::MessageKind kind, const std::string& text,
                                  morvane::MessageButtons) override {
        if (kind != morvane::MessageKind::Information) throw std::runtime_error(text);
        return morvane::DialogAnswer::Ok;
    }
    void Beep(morvane::BeepKind) override {}
    void ProcessEvents() override {}
};

fs::path Work() {
    // Never destroyed: the exit handler registered while it is made runs after
    // its destructor would have, and still needs it.
    static const fs::path* folder = [] {
        auto* f = new fs::path(fs::temp_directory_path() /
                               ("morvane-bench-exchange-" + std::to_string(::getpid())));
        fs::remove_all(*f);
        for (const char* sub : {"export", "source", "import"}) fs::create_directories(*f / sub);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(Work(), ignored);
        });
        return f;
    }();
    return *folder;
}

// The generated data file, seen under a name in folder (its text file goes there).
std::string DataIn(const char* folder) {
    const fs::path link = Work() / folder / "contacts.xml";
    if (!fs::exists(link)) fs::create_symlink(fs::absolute(DataPath()), link);
    return link.string();
}

ex::ExportResult Export(const std::string& data) {
    ex::TextExportRequest request;
    request.dataFilePath = data;
    request.parameterFilePath = data.substr(0, data.size() - 3) + "par";
    request.inUse.emplace();
    request.inUse->fill(true);
    Silent ui;
    morvane::NoProgress progress;
    return ex::ExportDelimitedText(request, ui, progress);
}

// Our export of the whole database, made once: the file both imports read.
const std::string& SourceText() {
    static const std::string path = [] {
        const ex::ExportResult result = Export(DataIn("source"));
        if (result.status != ex::ExportStatus::Exported) throw std::runtime_error("export failed");
        return result.outputPath;
    }();
    return path;
}

// The reference table of bench_common in a database file for the shell.
const std::string& SqliteFile() {
    static const std::string path = [] {
        const std::string file = (Work() / "contacts.sqlite").string();
        sqlite3* db = Sqlite();
        Check(sqlite3_exec(db, ("VACUUM INTO '" + file + "'").c_str(), nullptr, nullptr, nullptr), db);
        return file;
    }();
    return path;
}

double ChildCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Runs the sqlite3 shell on database with script on its standard input.
void Shell(const std::string& database, const std::string& script) {
    const fs::path file = Work() / "script.sql";
    std::ofstream(file) << script;
    // Values with line breaks split their lines, and the shell says so for
    // each: its complaints go to /dev/null, its status is still checked.
    const std::string command = "sqlite3 -batch '" + database + "' < '" + file.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("sqlite3 failed: " + command);
}

void BM_ExportText(benchmark::State& state) {
    const std::string data = DataIn("export");
    std::uint64_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(Work() / "export" / "contacts.txt");
        state.ResumeTiming();
        const ex::ExportResult result = Export(data);
        if (result.status != ex::ExportStatus::Exported) state.SkipWithError("export failed");
        lines = result.lines;
    }
    state.counters["records"] = static_cast<double>(lines);
}

void BM_SqliteExportText(benchmark::State& state) {
    const std::string database = SqliteFile();
    const std::string out = (Work() / "export" / "sqlite.txt").string();
    double cpu = 0;
    for (auto _ : state) {
        const double before = ChildCpuMs();
        Shell(database, ".mode list\n.separator |\n.once '" + out + "'\nSELECT * FROM t;\n");
        cpu = ChildCpuMs() - before;
    }
    state.counters["cpu_ms"] = cpu;
}

void BM_ImportText(benchmark::State& state) {
    const std::string source = SourceText();
    const fs::path into = Work() / "import";
    std::uint64_t records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(into / "contacts.par");
        fs::remove(into / "contacts.xml");
        state.ResumeTiming();
        Silent ui;
        morvane::NoProgress progress;
        const ex::ImportResult result =
            ex::ImportDelimitedText({source, MORVANE_DATA_FOLDER, into.string(), 'F'}, ui, progress);
        if (result.status != ex::ImportStatus::Imported) state.SkipWithError("import failed");
        records = result.records;
    }
    state.counters["records"] = static_cast<double>(records);
}

void BM_SqliteImportText(benchmark::State& state) {
    const std::string source = SourceText();
    const std::string database = (Work() / "import" / "imported.sqlite").string();
    std::string create = "CREATE TABLE t (";
    for (int f = 1; f <= 23; ++f)
        create += (f > 1 ? ", F" : "F") + std::string(f < 10 ? "0" : "") + std::to_string(f);
    create += ");\n";
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(database);
        state.ResumeTiming();
        const double before = ChildCpuMs();
        Shell(database, create + ".mode list\n.separator |\n.import --skip 1 '" + source + "' t\n");
        cpu = ChildCpuMs() - before;
    }
    state.counters["cpu_ms"] = cpu;
}

}  // namespace

// Each case takes seconds at a million records: a few runs are enough.
BENCHMARK(BM_ExportText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SqliteExportText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ImportText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SqliteImportText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
