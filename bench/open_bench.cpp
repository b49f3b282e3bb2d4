// The open command at full size, through the same core session the main window
// drives: the parameter file checked and read, the data file loaded, backed up
// and ordered by F01;F02. The data file comes from MORVANE_BENCH_DATA; it is
// linked beside a parameter file of its own in a scratch folder next to it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/session_state.h"
#include "platform/dataset/dataset.h"
#include "storage/binary_file.h"
#include "storage/database_session.h"
#include "storage/parameter_file.h"

namespace fs = std::filesystem;
using namespace morvane;
using namespace morvane::storage;

namespace {

// Nobody to ask: every box takes its first answer, and counts as a failure.
class Unattended : public Interaction {
public:
    DialogAnswer Message(MessageKind, const std::string& text, MessageButtons buttons) override {
        lastMessage = text;
        return buttons == MessageButtons::Yes || buttons == MessageButtons::YesCancel ? DialogAnswer::Yes
                                                                                      : DialogAnswer::Ok;
    }
    void Beep(BeepKind) override {}
    void ProcessEvents() override {}
    std::string lastMessage;
};

// The window's steps cost nothing here: only the core work is measured.
class NoWindow : public SessionView {
public:
    std::string KeyText() override { return {}; }
    bool AskKey(const std::string&) override { return false; }
    std::optional<std::string> ChooseDatabaseToOpen(const std::string&, const std::string&,
                                                    const std::string&) override {
        return std::nullopt;
    }
    void SetBusyCursor(bool) override {}
    void HideSearchContinuation(bool) override {}
    void PrepareForClose() override {}
    void ResetAfterClose() override {}
    void SetCaption(const std::string&, const std::string&) override {}
    void SetGridFixedColour(bool) override {}
    void EnableSave(bool) override {}
    void EnableSaveWidths(bool) override {}
    void EnableRetype(bool) override {}
    void SetUpRecordView(const ParameterSummary&) override {}
    void ShowRecordCount(int) override {}
    void ShowOpened() override {}
    void ResetFiltering() override {}
    void CloseMainWindow() override {}
};

// B.xml (a link to the generated file) and its B.par, in a folder beside it.
class Database {
public:
    Database() {
        const char* data = std::getenv("MORVANE_BENCH_DATA");
        if (!data || !fs::exists(data)) throw std::runtime_error("MORVANE_BENCH_DATA names no data file");
        folder_ = fs::path(data).parent_path() / "open_bench";
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        std::error_code linkError;
        fs::create_hard_link(data, folder_ / "B.xml", linkError);
        if (linkError) fs::copy_file(data, folder_ / "B.xml");
        WriteParameterFile(folder_ / "B.par");
    }
    ~Database() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    std::string DataFile() const { return (folder_ / "B.xml").string(); }

private:
    // The generator's fields: contacts with three number fields.
    static void WriteParameterFile(const fs::path& path) {
        BinaryFile file;
        if (file.Open(path, BinaryFile::Mode::Create) != FileStatus::Ok ||
            file.Write(std::string(kParameterFileSize, ' ')) != FileStatus::Ok ||
            file.WriteAt(0, kIdentifier) != FileStatus::Ok)
            throw std::runtime_error("cannot write " + path.string());
        FileStatus s = FileStatus::Ok;
        auto keep = [&s](FileStatus step) {
            if (s == FileStatus::Ok) s = step;
        };
        for (int k = 0; k < kFieldCount; ++k) {
            const int field = k + 1;
            keep(WriteType(file, k,
                           field == 9 || field == 10 || field == 14 ? FieldType::Number : FieldType::Text));
            keep(WritePaddedLabel(file, k,
                                  field <= 16 || field == 22 ? "Champ " + std::to_string(field) : ""));
            keep(WriteWidth(file, k, kDefaultWidth));
        }
        keep(WritePaddedLabel(file, kFieldCount - 1, "Photo"));
        keep(file.Close());
        if (s != FileStatus::Ok) throw std::runtime_error("cannot write " + path.string());
    }

    fs::path folder_;
};

void BM_OpenDatabase(benchmark::State& state) {
    Database database;
    SessionState session;
    dataset::Dataset dataset;
    Unattended user;
    NoWindow window;
    DatabaseSession open(session, dataset, user, window);
    for (auto _ : state) {
        if (open.OpenDatabase(database.DataFile()) != OpenOutcome::kOpened) {
            state.SkipWithError(("open refused: " + user.lastMessage).c_str());
            break;
        }
        state.PauseTiming();
        state.counters["records"] = session.RecordCount;
        open.CloseOpenDatabase();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
