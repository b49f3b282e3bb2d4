// The main window's open of MORVANE_BENCH_DATA, from the call of
// OpenDatabaseFile to the end of the first paint of the grid with rows in it,
// under the offscreen platform. Beside it, BM_OpenDatabase (open_bench.cpp) is
// the core open alone: the difference is the window's own work.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "base/configuration.h"
#include "open_database.h"
#include "platform/os/registry.h"
#include "platform/ui/db_grid.h"
#include "shell/main_window.h"
#include "support/scripted_dialog_service.h"

namespace fs = std::filesystem;
using namespace morvane;

namespace {

// No box is expected; one that comes takes its first answer and is reported.
// Pending events run as they do under the program's own dialog service.
class Unattended : public ScriptedDialogService {
public:
    DialogAnswer Message(MessageKind, const std::string& text, MessageButtons buttons) override {
        lastMessage = text;
        return bench::FirstAnswer(buttons);
    }
    void ProcessEvents() override { QCoreApplication::processEvents(); }
    std::string lastMessage;
};

// Notes the first paint of the grid's cells while the model has rows.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(DbGrid& grid) : grid_(grid) { grid_.viewport()->installEventFilter(this); }
    ~PaintWatch() override { grid_.viewport()->removeEventFilter(this); }
    bool Painted() const { return painted_; }
    void Reset() { painted_ = false; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == grid_.viewport() && event->type() == QEvent::Paint && grid_.Model().rowCount() > 0) {
            // Paint first, so that the time includes drawing the rows.
            grid_.viewport()->removeEventFilter(this);
            QCoreApplication::sendEvent(watched, event);
            grid_.viewport()->installEventFilter(this);
            painted_ = true;
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    DbGrid& grid_;
    bool painted_ = false;
};

// The installation folder the window reads at start, as installed.
fs::path InstallFolder(const fs::path& scratch) {
    const fs::path folder = scratch / "install";
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(MORVANE_DATA_FOLDER))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), folder / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
    return folder;
}

void BM_FirstPaint(benchmark::State& state) {
    bench::OpenDatabase database;
    const fs::path scratch = database.Folder() / "window";
    SetRegistryFile((scratch / "registry.ini").string());
    if (!WriteRegistryString(kAppPathsKey, kAppPathsValue, InstallFolder(scratch).string() + "/"))
        throw std::runtime_error("cannot write the registry stand-in");
    const fs::path startFolder = fs::current_path();

    Unattended dialogs;
    {
        MainWindow form(dialogs);
        form.show();
        QCoreApplication::processEvents();
        PaintWatch watch(*form.grid);
        double afterOpenMs = 0;
        for (auto _ : state) {
            watch.Reset();
            form.OpenDatabaseFile(database.DataFile());
            if (!form.State().DatabaseOpen) {
                state.SkipWithError(("open refused: " + dialogs.lastMessage).c_str());
                break;
            }
            QElapsedTimer waited;
            waited.start();
            while (!watch.Painted() && waited.elapsed() < 60000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            if (!watch.Painted()) {
                state.SkipWithError("the grid was not painted within a minute");
                break;
            }
            state.PauseTiming();
            afterOpenMs += static_cast<double>(waited.nsecsElapsed()) / 1e6;
            state.counters["records"] = form.State().RecordCount;
            if (!form.CloseOpenDatabase()) {
                state.SkipWithError("close refused");
                break;
            }
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        // From the return of OpenDatabaseFile to the end of the first paint.
        state.counters["paint_ms"] = benchmark::Counter(afterOpenMs, benchmark::Counter::kAvgIterations);
    }
    SetRegistryFile("");
    fs::current_path(startFolder);
}
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
