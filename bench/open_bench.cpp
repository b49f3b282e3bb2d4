// The open command at full size, through the same core session the main window
// drives: the parameter file checked and read, the data file loaded, backed up
// and ordered by F01;F02, on the database of bench/open_database.h.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "base/session_state.h"
#include "open_database.h"
#include "platform/dataset/dataset.h"
#include "storage/database_session.h"

using namespace morvane;
using namespace morvane::storage;

namespace {

// Nobody to ask: every box takes its first answer, and counts as a failure.
class Unattended : public Interaction {
public:
    DialogAnswer Message(MessageKind, const std::string& text, MessageButtons buttons) override {
        lastMessage = text;
        return bench::FirstAnswer(buttons);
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
    void ShowRecordCount(int) override {}
    void ShowOpenedDatabase(const OpenedDatabase&) override {}
    void CloseMainWindow() override {}
};

void BM_OpenDatabase(benchmark::State& state) {
    bench::OpenDatabase database;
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
