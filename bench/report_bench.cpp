// The sixteen-field list of the records of MORVANE_BENCH_DATA into a PDF
// document, as the print command draws it: pagination page by page, each page
// drawn and let go. The heap held at its fullest while doing so is reported,
// to show that no page is kept, as an image or otherwise. MORVANE_BENCH_CSV,
// when set, receives the same sixteen fields as a CSV table: the reference
// tool's input (bench/report_bench.sh converts it with LibreOffice).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QGuiApplication>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/dataset/dataset.h"
#include "platform/report/export_filters.h"
#include "platform/report/report_output_qt.h"
#include "reports/report_dispatch.h"
#include "reports/report_layouts.h"

using namespace morvane;

namespace {

const char* Env(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) throw std::runtime_error(std::string(name) + " is not set");
    return value;
}

dataset::Dataset& Records() {
    static dataset::Dataset data;
    if (!data.Active()) {
        data.LoadFromFile(Env("MORVANE_BENCH_DATA"));
        data.SetIndexFieldNames("F01;F02");
    }
    return data;
}

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

report::ReportLayout SixteenFields() {
    report::ReportLayout layout = reports::SixteenFieldList();
    reports::Captions captions;
    for (int k = 0; k < 22; ++k)
        captions.Labels[static_cast<std::size_t>(k)] = "Field " + std::to_string(k + 1);
    captions.DataFilePath = Env("MORVANE_BENCH_DATA");
    reports::ApplyCaptions(layout, reports::LayoutId::SixteenFields, captions);
    return layout;
}

void BM_SixteenFieldListPdf(benchmark::State& state) {
    reports::DatasetRecords records(Records());
    report::ReportLayout layout = SixteenFields();
    const report::PaginationContext context = report::CurrentPaginationContext();
    QByteArray pdf;
    int pages = 0;
    std::size_t peak = 0;
    for (auto _ : state) {
        pdf.clear();
        pdf.squeeze();
        const std::size_t before = HeapInUse();
        std::string error;
        const bool ok = report::RenderPdf(layout, records, context, pdf, error, [&](int page) {
            pages = page;
            const std::size_t now = HeapInUse();
            // What the document's bytes take is not held pages: leave it out.
            const std::size_t held = now > before + static_cast<std::size_t>(pdf.capacity())
                                         ? now - before - static_cast<std::size_t>(pdf.capacity())
                                         : 0;
            if (held > peak) peak = held;
            return true;
        });
        if (!ok) state.SkipWithError(error.c_str());
    }
    state.counters["records"] = records.RecordCount();
    state.counters["pages"] = pages;
    state.counters["pdf_bytes"] = static_cast<double>(pdf.size());
    state.counters["heap_held_bytes"] = static_cast<double>(peak);
    if (const char* out = std::getenv("MORVANE_BENCH_PDF")) {
        std::ofstream(out, std::ios::binary).write(pdf.constData(), pdf.size());
    }
}
BENCHMARK(BM_SixteenFieldListPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The export table's sixteen first columns, for the reference conversion.
void WriteReferenceCsv() {
    const char* path = std::getenv("MORVANE_BENCH_CSV");
    if (!path) return;
    reports::DatasetRecords records(Records());
    reports::FieldLabels labels;
    for (int k = 0; k < 16; ++k) labels[static_cast<std::size_t>(k)] = "Field " + std::to_string(k + 1);
    std::vector<report::ExportLine> lines;
    lines.push_back(report::ExportLine(labels.begin(), labels.begin() + 16));
    for (int row = 0; row < records.RecordCount(); ++row) {
        report::ExportLine& line = lines.emplace_back();
        for (int k = 0; k < 16; ++k) line.emplace_back(records.Text(row, k));
    }
    const std::string csv = report::FormatCsv(lines);
    std::ofstream(path, std::ios::binary).write(csv.data(), static_cast<std::streamsize>(csv.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    WriteReferenceCsv();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
