// The 16-field converter at full size. The generated contacts (MORVANE_BENCH_DATA)
// are turned once into a database of the older format (F01..F16, the pictures
// in F17); each run converts a fresh copy of it. The reference is copying the
// same data file, which is what a conversion cannot beat: it reads and writes
// every byte once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "base/interaction.h"
#include "base/progress.h"
#include "converter/conversion.h"
#include "platform/dataset/dataset.h"
#include "storage/data_file.h"
#include "storage/parameter_file.h"

namespace fs = std::filesystem;
using namespace morvane;

namespace {

// Answers Ok to each message, so nothing waits for a person during a run. The text of the last
// message that is more than information is kept, and a failing case adds it to its error.
class Unattended : public Interaction {
public:
    DialogAnswer Message(MessageKind kind, const std::string& text, MessageButtons) override {
        if (kind != MessageKind::Information) lastMessage = text;
        return DialogAnswer::Ok;
    }
    void Beep(BeepKind) override {}
    void ProcessEvents() override {}
    std::string lastMessage;
};

// Rows as the program writes them: every attribute in order, values without a
// raw double quote. F17..F22 go, F23 becomes F17.
void ToSixteenFields(std::string_view rows, std::string& out) {
    // Everything before this position has been copied to the output or dropped.
    std::size_t at = 0;
    for (;;) {
        // The pattern starts with the quote that closes F16's value. Since values hold no raw
        // quote, it can match only between two attributes, never inside a text.
        const std::size_t from = rows.find("\" F17=\"", at);
        if (from == std::string_view::npos) break;
        // Needs whole rows: each F17 must have its F23 in the same piece of text.
        const std::size_t to = rows.find("\" F23=\"", from);
        out.append(rows.substr(at, from - at));
        out += "\" F17=\"";
        // Skips the 7 characters of the F23 pattern, so its value follows the F17 name just
        // written: F16="a" F17="" ... F23="|x" becomes F16="a" F17="|x".
        at = to + 7;
    }
    out.append(rows.substr(at));
}

// Owns a "convert_bench" folder beside the generated data file. The old-format pair is written
// there once; its "work" subfolder holds the copy that a run may change.
class OldDatabase {
public:
    OldDatabase() {
        const char* data = std::getenv("MORVANE_BENCH_DATA");
        if (!data || !fs::exists(data)) throw std::runtime_error("MORVANE_BENCH_DATA names no data file");
        const fs::path generated(data);
        folder_ = generated.parent_path() / "convert_bench";
        // Clears what a run that ended early may have left, as its destructor did not get to do
        // so.
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "work");
        original_ = folder_ / "Old.xml";
        WriteDataFile(generated, original_);
        WriteParameterFile(folder_ / "Old.par");
    }
    ~OldDatabase() {
        // The overload with an error code does not throw, as a destructor must not.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // A fresh copy to convert: work/B.xml and work/B.par.
    fs::path Fresh() const {
        const fs::path work = folder_ / "work";
        // Also removes what the previous run left beside its copy, so that each run starts from
        // the same two files.
        for (const auto& entry : fs::directory_iterator(work)) fs::remove(entry.path());
        fs::copy_file(original_, work / "B.xml");
        fs::copy_file(folder_ / "Old.par", work / "B.par");
        return work / "B.xml";
    }
    const fs::path& Original() const { return original_; }
    fs::path InstallFolder() const { return fs::path(MORVANE_DATA_FOLDER); }

private:
    // Works through the file in pieces of 4 MiB, so its size does not matter. Text read but not
    // yet convertible waits in carry.
    static void WriteDataFile(const fs::path& from, const fs::path& to) {
        std::ifstream in(from, std::ios::binary);
        std::ofstream out(to, std::ios::binary);
        std::string text(std::size_t{1} << 22, '\0'), carry, converted;
        bool header = true;
        while (in) {
            in.read(text.data(), static_cast<std::streamsize>(text.size()));
            carry.append(text.data(), static_cast<std::size_t>(in.gcount()));
            if (header) {
                const std::size_t f17 = carry.find("<FIELD attrname=\"F17\"");
                const std::size_t end = carry.find(storage::kFieldsEndTag);
                // The field list may not be complete yet; reading goes on until its end tag has
                // arrived.
                if (end == std::string::npos) continue;
                // Keeps the declarations before F17 and puts a single one in place of F17 and
                // those after it. The end tag is not written here: it stays at the front of carry
                // and goes out with the first rows.
                out << carry.substr(0, f17)
                    << "<FIELD attrname=\"F17\" fieldtype=\"string\" WIDTH=\"9000\"/>";
                carry.erase(0, end);
                header = false;
            }
            // Whole rows only; the rest waits for the next read.
            const std::size_t last = in ? carry.rfind("/>") : carry.size();
            if (last == std::string::npos) continue;
            // Cuts just after the last "/>", so a row split between two reads, such as <ROW
            // F01="Du, stays in carry for the next one. After the last read the cut takes
            // everything, closing tags included.
            const std::size_t cut = in ? last + 2 : last;
            converted.clear();
            ToSixteenFields(std::string_view(carry).substr(0, cut), converted);
            out << converted;
            carry.erase(0, cut);
        }
        // A stream that has failed stays failed, so this one test also catches an error in an
        // earlier write.
        if (!out.flush()) throw std::runtime_error("cannot write " + to.string());
    }

    // The generator's contacts: three number fields, labels on F01..F16.
    static void WriteParameterFile(const fs::path& path) {
        std::ifstream in(fs::path(MORVANE_DATA_FOLDER) / "Morvane_par.ref", std::ios::binary);
        std::string par((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        par.replace(0, 12, storage::kSixteenFieldIdentifier);
        // Sixteen fields and, at index 16, the pictures. Each value overwrites its place without
        // changing the length, so later offsets stay right.
        for (int k = 0; k < 17; ++k) {
            std::string label = k == 16 ? "PHOTO" : "Champ " + std::to_string(k + 1);
            label += '\0';
            // "Champ 1" takes 7 characters, then a zero byte, then 7 spaces, to fill the 15.
            label.resize(15, ' ');
            par.replace(static_cast<std::size_t>(storage::LabelOffset(k)), 15, label);
            const int field = k + 1;
            par.replace(static_cast<std::size_t>(storage::TypeOffset(k)), 6,
                        field == 9 || field == 10 || field == 14 ? "integr" : "string");
        }
        // Cuts the template's parameters after index 16, the last one written above.
        par.resize(static_cast<std::size_t>(storage::FieldBlockOffset(17)));
        std::ofstream(path, std::ios::binary) << par;
    }

    fs::path folder_;
    fs::path original_;
};

// Built at the first call, which the cases make while their timer is paused, and destroyed at
// normal exit, which removes the folder.
OldDatabase& Database() {
    static OldDatabase database;
    return database;
}

// The window's choice: checks, load for the grid, backups.
void BM_Convert16Choose(benchmark::State& state) {
    Unattended user;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path chosen = Database().Fresh();
        dataset::Dataset data;
        converter::SourceDatabase source;
        state.ResumeTiming();
        if (converter::ChooseSourceDatabase(chosen, {}, Database().InstallFolder(), data, user, source) !=
            converter::ChooseOutcome::kAccepted) {
            state.SkipWithError(("choice refused: " + user.lastMessage).c_str());
            break;
        }
        state.counters["records"] = data.RecordCount();
    }
}
// Real time is reported because waiting for the disk does not count as processor time.
BENCHMARK(BM_Convert16Choose)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The conversion itself, from an accepted choice.
void BM_Convert16(benchmark::State& state) {
    Unattended user;
    NoProgress progress;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path chosen = Database().Fresh();
        dataset::Dataset data;
        converter::SourceDatabase source;
        const bool accepted =
            converter::ChooseSourceDatabase(chosen, {}, Database().InstallFolder(), data, user, source) ==
            converter::ChooseOutcome::kAccepted;
        // The conversion is given only the source description, so the rows loaded for the choice
        // are released before the clock starts.
        data.Close();
        state.ResumeTiming();
        if (!accepted ||
            converter::ConvertDatabase(source, Database().InstallFolder(), user, progress).outcome !=
                converter::ConvertOutcome::kConverted) {
            state.SkipWithError(("conversion failed: " + user.lastMessage).c_str());
            break;
        }
    }
}
BENCHMARK(BM_Convert16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Reading and writing the same bytes once, flushed to disk as the conversion's are.
void BM_CopyDataFile(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Placed in the work folder, where the next call to Fresh deletes it; copy_file would
        // refuse an existing target.
        const fs::path target = Database().Fresh().parent_path() / "Copy.xml";
        state.ResumeTiming();
        fs::copy_file(Database().Original(), target);
        // copy_file hands back no open file, and fsync needs a descriptor, so the copy is opened
        // again without being truncated.
        std::FILE* f = std::fopen(target.c_str(), "rb+");
        if (!f || std::fflush(f) != 0) {
            state.SkipWithError("cannot copy");
            break;
        }
        fsync(fileno(f));
        std::fclose(f);
    }
}
BENCHMARK(BM_CopyDataFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
