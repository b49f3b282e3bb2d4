/*
 * Turns an output choice into a layout number, a format, captions and file names, and produces the
 * export text itself. ApplyCaptions fills a layout that is already built, so it has to run before
 * pagination for its texts to reach the pages. ExportContent does the whole chain on a table of
 * its own: build, caption, paginate, format; WriteExportFile then puts such a text on disk.
 * Elements are reached by name, so the names used here must match those given in
 * report_layouts.cpp.
 */
#include "reports/report_dispatch.h"

#include "base/atomic_file.h"
#include "platform/report/pagination.h"

namespace morvane::reports {

bool IsExport(OutputChoice choice) {
    // Rests on the order of the enum: the exports come last, so an entry added after ExportText
    // counts as an export too.
    return static_cast<int>(choice) >= static_cast<int>(OutputChoice::ExportText);
}

LayoutId LayoutOf(OutputChoice choice) {
    switch (choice) {
        case OutputChoice::SixteenFields:
            return LayoutId::SixteenFields;
        case OutputChoice::Badges:
            return LayoutId::Badges;
        case OutputChoice::Bulletins:
            return LayoutId::Bulletin;
        case OutputChoice::SmallPicture:
            return LayoutId::SmallPicture;
        case OutputChoice::LargePicture:
            return LayoutId::LargePicture;
        case OutputChoice::TenPictures:
            return LayoutId::TenPictures;
        case OutputChoice::Letter:
            return LayoutId::Letter;
        case OutputChoice::ExportText:
        case OutputChoice::ExportCsv:
        case OutputChoice::ExportHtml:
            break;
    }
    // The exports share one table; only ExportFormatOf tells them apart.
    return LayoutId::ExportTable;
}

report::ExportFormat ExportFormatOf(OutputChoice choice) {
    switch (choice) {
        case OutputChoice::ExportCsv:
            return report::ExportFormat::Csv;
        case OutputChoice::ExportHtml:
            return report::ExportFormat::Html;
        default:
            return report::ExportFormat::Text;
    }
}

void ApplyCaptions(report::ReportLayout& layout, LayoutId id, const Captions& captions) {
    auto set = [&layout](const std::string& name, const std::string& text) {
        // A name the layout lacks is passed over silently, so an element renamed on one side only
        // keeps its old caption.
        if (report::Element* element = layout.FindElement(name)) element->Caption = text;
    };
    auto label = [&captions](int field) { return captions.Labels[static_cast<std::size_t>(field)]; };
    switch (id) {
        case LayoutId::SixteenFields:
            set("QRLabel1", captions.DataFilePath);
            // QRLabel1 holds the file path here, which shifts the labels by one: F01 (k = 0) goes
            // to QRLabel2. From F12 the shift is two, k = 11 giving QRLabel14, so that QRLabel13
            // keeps its fixed "Photo".
            for (int k = 0; k < 11; ++k) set(LabelElementName(k + 1), label(k));   // QRLabel2..12
            for (int k = 11; k < 16; ++k) set(LabelElementName(k + 2), label(k));  // QRLabel14..18
            break;
        case LayoutId::Badges:
            for (int k = 0; k < 5; ++k) set(LabelElementName(k), label(k));
            break;
        case LayoutId::Bulletin:
            set("QRLabel1", captions.BulletinTitle1);
            set("QRLabel2", captions.BulletinTitle2);
            break;
        case LayoutId::SmallPicture:
        case LayoutId::LargePicture:
        case LayoutId::TenPictures:
            set("QRLabel_File", captions.DataFilePath);
            // Stops at QRLabel22: on the ten-picture sheet QRLabel23 to QRLabel32 are the picture
            // captions, set for each record.
            for (int k = 0; k < 22; ++k) set(LabelElementName(k), label(k));
            // The F22 value of the small-picture sheet is built without a frame, so there is
            // nothing to colour.
            if (id != LayoutId::SmallPicture) {
                if (report::Element* memo = layout.FindElement("QRDBText22")) {
                    memo->Border.LineColour = label(21).empty() ? report::kWhite : report::kRed;
                }
            }
            break;
        case LayoutId::Letter:
            set("QRLabel1", label(4));
            set("QRLabel2", label(5));
            if (report::Element* body = layout.FindElement("QRRichText1"))
                body->RichText = captions.LetterBody;
            break;
        case LayoutId::ExportTable:
            for (int k = 0; k < 22; ++k) set(LabelElementName(k), label(k));
            break;
    }
}

std::string ExportFileName(const std::string& dataFilePath, const std::string& openedPath,
                           OutputChoice choice) {
    // The length of ".xml" taken from the opened path, as the program always did.
    const std::size_t cut =
        std::min<std::size_t>(std::min<std::size_t>(4, openedPath.size()), dataFilePath.size());
    // Cannot wrap below zero, as the cut is at most the length of the data path. With no opened
    // path the cut is 0 and the whole data path stays in the name.
    std::string base = dataFilePath.substr(0, dataFilePath.size() - cut);
    switch (choice) {
        case OutputChoice::ExportCsv:
            return base + "_EXPORT.csv";
        case OutputChoice::ExportHtml:
            return base + "_EXPORT.htm";
        default:
            return base + "_EXPORT.txt";
    }
}

std::string LetterFileName(const std::string& openedPath) {
    // Paths under three characters keep nothing, which avoids an unsigned wrap.
    const std::size_t keep = openedPath.size() >= 3 ? openedPath.size() - 3 : 0;
    return openedPath.substr(0, keep) + "_LETTER.rtf";
}

std::string ExportContent(report::ExportFormat format, const report::RecordSource& records,
                          const FieldLabels& labels, const std::string& title, char languageFlag) {
    // A fresh table for each call, so no layout held by the caller is changed.
    report::ReportLayout table = ExportTable();
    Captions captions;
    captions.Labels = labels;
    ApplyCaptions(table, LayoutId::ExportTable, captions);
    std::vector<report::ExportLine> lines;
    // One line for each record, plus the line of column titles.
    lines.reserve(static_cast<std::size_t>(records.RecordCount()) + 1);
    // Lines are gathered page after page into one list, so page breaks do not split the export.
    report::Paginate(table, records, report::CurrentPaginationContext(), [&lines](report::Page&& page) {
        report::AppendExportLines(page, lines);
        return true;
    });
    return report::FormatExport(format, lines, title, languageFlag);
}

bool WriteExportFile(const std::filesystem::path& target, std::string_view content, bool ownerOnly,
                     std::string& error) {
    AtomicFileOptions options;
    if (ownerOnly) options.With(kOwnerOnly);
    const WriteStatus status = WriteFileAtomically(target, content, options);
    if (status.Ok()) return true;
    // The reason is set on failure only; after a success error still holds what the caller had in
    // it.
    error = status.Reason();
    return false;
}

}  // namespace morvane::reports
