#pragma once
// The output choice and what it starts: which layout, its captions, the names
// of the export and letter files, and the export itself. The windows, the
// command line and the tests share these steps.
#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/dataset/dataset.h"
#include "platform/report/export_filters.h"
#include "platform/report/report_model.h"
#include "platform/richtext/rich_document.h"
#include "reports/report_layouts.h"

namespace morvane::reports {

// The entries of the output choice list, in its order.
enum class OutputChoice {
    SixteenFields = 0,
    Badges,
    Bulletins,
    SmallPicture,
    LargePicture,
    TenPictures,
    Letter,
    ExportText,
    ExportCsv,
    ExportHtml,
};
inline constexpr int kOutputChoiceCount = 10;

bool IsExport(OutputChoice choice);
LayoutId LayoutOf(OutputChoice choice);
report::ExportFormat ExportFormatOf(OutputChoice choice);

// Labels of F01..F22 as the record view shows them (Windows-1252).
using FieldLabels = std::array<std::string, 22>;

// What the dispatch sets on a layout before a run.
struct Captions {
    FieldLabels Labels;
    std::string DataFilePath;  // Windows-1252, as the session holds it
    std::string BulletinTitle1;
    std::string BulletinTitle2;
    std::shared_ptr<const richtext::RichDocument> LetterBody;
};

// Captions, the F22 frame colour (white when its label is empty, red
// otherwise) and the letter body, as each layout takes them.
void ApplyCaptions(report::ReportLayout& layout, LayoutId id, const Captions& captions);

// "Clients.xml" -> "Clients_EXPORT.csv": the data file path without as many
// final characters as the extension of the opened path has with its dot.
std::string ExportFileName(const std::string& dataFilePath, const std::string& openedPath,
                           OutputChoice choice);
// "C:\Data\Clients.xml" -> "C:\Data\Clients._LETTER.rtf" (three characters
// removed, the dot kept); "_LETTER.rtf" before any database was opened.
std::string LetterFileName(const std::string& openedPath);

// The current record set of the open database (its filter and order).
class DatasetRecords : public report::RecordSource {
public:
    explicit DatasetRecords(const dataset::Dataset& data) : data_(data) {}
    int RecordCount() const override { return data_.Active() ? data_.RecordCount() : 0; }
    std::string_view Text(int record, int field) const override {
        return field < data_.FieldCount() ? data_.DisplayText(record, field) : std::string_view();
    }

private:
    const dataset::Dataset& data_;
};

// The export table over these records in one of the three formats (UTF-8).
std::string ExportContent(report::ExportFormat format, const report::RecordSource& records,
                          const FieldLabels& labels, const std::string& title, char languageFlag);

// Writes the export to path without ever leaving a partial file, readable by
// its owner only when ownerOnly (what comes from a ciphered database); false
// with a reason (UTF-8) when it could not be written.
[[nodiscard]] bool WriteExportFile(const std::filesystem::path& path, std::string_view content,
                                   bool ownerOnly, std::string& error);

}  // namespace morvane::reports
