/*
 * Produces the sorted distinct values of one field and keeps them per field for one data file. The
 * cache takes the file's identity on each call and reuses its lists only while path and identity
 * both match; otherwise it reads the column and passes it through PickListValues. DistinctValues
 * gathers the same kind of column from records in memory, for callers that bypass the file. The
 * cache returns references to its own lists, so a caller must not hold one across a later call
 * that may clear them.
 */
#include "view/pick_list.h"

#include <algorithm>
#include <system_error>
#include <unordered_set>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/stat.h>
#endif

#include "base/data_file_generation.h"
#include "base/file_path.h"
#include "platform/dataset/collation.h"
#include "platform/dataset/dataset_error.h"
#include "platform/dataset/number_text.h"

namespace morvane::view {

namespace fs = std::filesystem;

std::optional<DataFileIdentity> IdentityOfDataFile(const fs::path& file) {
    DataFileIdentity id;
    // Taken before the file is examined: a save in between leaves an older generation here, and
    // the identity then fails to match the next one.
    id.Generation = DataFileGeneration();
#if defined(__unix__) || defined(__APPLE__)
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    id.Device = static_cast<std::uint64_t>(st.st_dev);
    id.Inode = static_cast<std::uint64_t>(st.st_ino);
    id.Size = static_cast<std::uint64_t>(st.st_size);
#if defined(__APPLE__)
    id.ModifiedNanoseconds =
        static_cast<std::int64_t>(st.st_mtimespec.tv_sec) * 1000000000 + st.st_mtimespec.tv_nsec;
#else
    id.ModifiedNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
#endif
#else
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    id.Size = static_cast<std::uint64_t>(fs::file_size(file, ec));
    id.ModifiedNanoseconds =
        static_cast<std::int64_t>(fs::last_write_time(file, ec).time_since_epoch().count());
    if (ec) return std::nullopt;
#endif
    return id;
}

std::vector<std::string> PickListValues(dataset::DistinctColumn column) {
    std::vector<std::string>& values = column.Values;
    // Texts that read as the same number, such as 1.5 and 1.50, become one entry, and text that
    // gives no number is left out. Sorting comes first because unique removes only neighbours.
    if (column.Kind == dataset::FieldKind::Number) {
        // The loader's reading of a number, shown as the grid shows it.
        std::vector<double> numbers;
        numbers.reserve(values.size());
        for (const std::string& v : values) {
            bool isNull = false;
            if (const auto n = dataset::ParseTypedNumber(v, &isNull)) numbers.push_back(*n);
        }
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        std::vector<std::string> out;
        out.reserve(numbers.size());
        for (double n : numbers) out.push_back(dataset::FormatNumber(n));
        return out;
    }
    std::sort(values.begin(), values.end(),
              [](const std::string& a, const std::string& b) { return dataset::CompareCollated(a, b) < 0; });
    values.erase(std::unique(values.begin(), values.end()), values.end());
    // values is a reference into the parameter, so without the move the whole list would be
    // copied.
    return std::move(values);
}

const std::vector<std::string>& PickListCache::Values(const std::string& dataFilePath,
                                                      std::string_view field) {
    const fs::path file = FsPath(dataFilePath);
    const std::optional<DataFileIdentity> identity = IdentityOfDataFile(file);
    if (!identity) {
        Clear();
        return none_;
    }
    // The lists held all belong to one state of one file, so a change drops every field's list,
    // not just the one asked for.
    if (file != file_ || identity != identity_) {
        byField_.clear();
        file_ = file;
        identity_ = identity;
    }
    if (const auto it = byField_.find(field); it != byField_.end()) return it->second;
    std::vector<std::string> values;
    try {
        // Counted before the read, so a failed attempt counts too. PickListController compares
        // this number to tell whether its filled list is still current.
        ++fileReads_;
        values = PickListValues(dataset::ReadDistinctColumnFile(file, field));
    } catch (const dataset::DatasetError&) {
        // As the list has always done with a file it cannot read: nothing to offer.
        Clear();
        return none_;
    }
    // A file replaced while it was read is read again next time.
    if (IdentityOfDataFile(file) != identity_) {
        Clear();
        // Kept outside byField_, so the caller still gets values this once, while the cleared
        // identity makes the next call read again.
        transient_ = std::move(values);
        return transient_;
    }
    // Adding to a map does not move its other elements, so references to other fields' lists stay
    // valid.
    return byField_.emplace(std::string(field), std::move(values)).first->second;
}

void PickListCache::Clear() {
    file_.clear();
    identity_.reset();
    byField_.clear();
}

dataset::DistinctColumn DistinctValues(const dataset::Dataset& data, std::string_view field) {
    dataset::DistinctColumn column;
    const int index = data.FieldIndex(field);
    if (index < 0) return column;
    column.FieldDeclared = true;
    column.Kind = data.Field(index).kind;
    // The set holds views rather than copies, so the text behind them must stay in place until the
    // loop ends.
    std::unordered_set<std::string_view> seen;
    for (int row = 0; row < data.RecordCount(); ++row) {
        const std::string_view text = data.DisplayText(row, index);
        if (!text.empty() && seen.insert(text).second) column.Values.emplace_back(text);
    }
    return column;
}

}  // namespace morvane::view
