#pragma once
// Delimited text files: a 370-byte header line of labels, then one line per
// record, 23 values of which the first 22 end with "|", and CR LF. Written
// from the saved data file, read into a new database.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/interaction.h"
#include "base/progress.h"
#include "exchange/exchange_result.h"
#include "exchange/saved_database.h"
#include "storage/data_file.h"

namespace morvane::exchange {

inline constexpr std::size_t kTextHeaderSize = 370;

// The 22 labels at the start of a header: each at most 15 bytes and ended by
// "|". False when one of them has no "|" within its first 16 bytes.
bool ReadHeaderLabels(std::string_view head, std::vector<std::string>& labels);

// The data lines, fed in pieces of any size. A value ends at "|" (except the
// 23rd, which keeps its "|"), a line at CR or LF; a line with fewer values
// leaves the rest empty, and bytes from its CR up to and including the next LF
// are skipped. A file that ends inside a line ends its last record there.
class TextRowReader {
public:
    using Sink = std::function<bool(storage::RowValues&)>;

    // sink takes each record; returning false stops the reading.
    explicit TextRowReader(Sink sink) : sink_(std::move(sink)) {}

    // False once the sink said stop.
    bool Feed(std::string_view bytes);
    // The end of the file.
    bool Finish();

private:
    bool EndRecord();

    Sink sink_;
    storage::RowValues values_;
    int field_ = 0;
    bool started_ = false;
    bool skippingToLineFeed_ = false;
};

// The header line: the labels of F01..F23, each of the first 22 followed by
// "|", cut at 368 bytes and padded with zero bytes, then CR LF.
std::string TextHeaderLine(const std::array<std::string, 23>& labels);

// importTextButton: a new database in the target folder from a delimited text file.
ImportResult ImportDelimitedText(const ImportRequest& request, Interaction& ui, Progress& progress);

using TextExportRequest = ExportRequest;

enum class ExportStatus : std::uint8_t {
    Exported,
    Exists,      // the text file is there already, or cannot be created
    Unreadable,  // the data file cannot be read (or deciphered)
    WriteFailed,
    Abandoned,
};

struct ExportResult {
    ExportStatus status = ExportStatus::Exported;
    std::uint64_t lines = 0;
    std::string outputPath;
    // Values that cannot come back through the format ("|" in F01..F22, a line
    // break anywhere), and the fields (0..22) they are in.
    std::uint64_t lossyValues = 0;
    std::vector<int> lossyFields;
};

// exportTextButton: the saved data file as DataFilePath with "txt" in place of
// its last three characters, never over an existing file.
ExportResult ExportDelimitedText(const TextExportRequest& request, Interaction& ui, Progress& progress);

}  // namespace morvane::exchange
