#pragma once
// The values a field's pick list offers: every distinct non-empty value of
// the field in the data file as last saved (not the unsaved edits, not the
// filter), in the field's sort order, numbers by value. Reading a large file
// costs a noticeable moment, so the values are kept while the file on disk
// stays the same file.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dataset/datapacket_column.h"
#include "platform/dataset/dataset.h"

namespace morvane::view {

// What tells one state of a file from another: a save of ours gives a new
// file (new inode) and bumps the generation; an outside change moves the
// size or the time stamp.
struct DataFileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::uint64_t Size = 0;
    std::int64_t ModifiedNanoseconds = 0;
    std::uint64_t Generation = 0;

    bool operator==(const DataFileIdentity&) const = default;
};

// nullopt when the file cannot be examined.
std::optional<DataFileIdentity> IdentityOfDataFile(const std::filesystem::path& file);

// Sorted, each value once (exact bytes, case and blanks counting): text by
// the collation of the record order, numbers by value in their text form.
std::vector<std::string> PickListValues(dataset::DistinctColumn column);

// Each non-empty value of field once, from records in memory: what a file
// would give for a database whose plaintext is never written.
dataset::DistinctColumn DistinctValues(const dataset::Dataset& data, std::string_view field);

class PickListCache {
public:
    // The values of field ("F05") in the data file (a path string). A file
    // that cannot be read gives an empty list, and is tried again next time.
    const std::vector<std::string>& Values(const std::string& dataFilePath, std::string_view field);
    void Clear();

    // How many times a file was read, for the tests of the cache.
    int FileReads() const { return fileReads_; }

private:
    std::filesystem::path file_;
    std::optional<DataFileIdentity> identity_;
    std::map<std::string, std::vector<std::string>, std::less<>> byField_;
    const std::vector<std::string> none_;
    std::vector<std::string> transient_;  // values of a file that changed while it was read
    int fileReads_ = 0;
};

}  // namespace morvane::view
