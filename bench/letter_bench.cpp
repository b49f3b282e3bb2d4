// Letters over the demo database into a PDF document, with bodies that a
// layout measuring whole words would take time in the square of: one word of
// 500,000 characters (as text and as RTF), and 200,000 paragraph marks. Each
// for one record and for the 36 of the demo database; the time should grow
// with the text and the records, nothing more.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/dataset/dataset.h"
#include "platform/report/report_output_qt.h"
#include "platform/richtext/rtf_reader.h"
#include "reports/report_dispatch.h"
#include "reports/report_layouts.h"

using namespace morvane;

namespace {

const dataset::Dataset& Demo() {
    static dataset::Dataset data;
    if (!data.Active()) {
        data.LoadFromFile(MORVANE_DATA_FOLDER "/Demo.xml");
        data.SetIndexFieldNames("F01;F02");
    }
    return data;
}

// The first records of the demo database only.
class FirstRecords : public report::RecordSource {
public:
    FirstRecords(const report::RecordSource& all, int count) : all_(all), count_(count) {}
    int RecordCount() const override { return std::min(count_, all_.RecordCount()); }
    std::string_view Text(int record, int field) const override { return all_.Text(record, field); }

private:
    const report::RecordSource& all_;
    int count_;
};

std::shared_ptr<const richtext::RichDocument> PlainBody(const std::string& text) {
    auto body = std::make_shared<richtext::RichDocument>();
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        richtext::AppendText(body->Paragraphs.emplace_back(), text.substr(start, end - start),
                             richtext::CharFormat{});
    richtext::AppendText(body->Paragraphs.emplace_back(), text.substr(start), richtext::CharFormat{});
    return body;
}

std::shared_ptr<const richtext::RichDocument> Body(int shape) {
    const std::string word(500000, 'x');
    switch (shape) {
        case 0:
            return PlainBody("Madame, Monsieur,\n" + word + "\nfin");
        case 1:
            return std::make_shared<const richtext::RichDocument>(richtext::ReadRtf(
                "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Madame,\\par " + word + "\\par}"));
        default:
            return PlainBody("Madame," + std::string(200000, '\n') + "fin");
    }
}

void BM_LetterPdf(benchmark::State& state) {
    const int shape = static_cast<int>(state.range(0));
    reports::DatasetRecords all(Demo());
    const FirstRecords records(all, static_cast<int>(state.range(1)));
    report::ReportLayout layout = reports::MailingLetter();
    reports::Captions captions;
    captions.DataFilePath = MORVANE_DATA_FOLDER "/Demo.xml";
    captions.LetterBody = Body(shape);
    reports::ApplyCaptions(layout, reports::LayoutId::Letter, captions);
    int pages = 0;
    for (auto _ : state) {
        QByteArray pdf;
        std::string error;
        if (!report::RenderPdf(layout, records, report::CurrentPaginationContext(), pdf, error,
                               [&](int page) {
                                   pages = page;
                                   return true;
                               }))
            state.SkipWithError(error.c_str());
    }
    state.counters["pages"] = pages;
    state.SetLabel(shape == 0 ? "one word, text" : shape == 1 ? "one word, RTF" : "paragraph marks");
}
BENCHMARK(BM_LetterPdf)
    ->ArgsProduct({{0, 1, 2}, {1, 36}})
    ->ArgNames({"body", "records"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
