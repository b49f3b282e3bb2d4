/*
 * Builds the scratch database when an OpenDatabase is constructed and deletes it on destruction;
 * any setup step that fails throws, so a benchmark never starts on a half-made folder.
 */
#include "open_database.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "storage/binary_file.h"
#include "storage/parameter_file.h"

namespace fs = std::filesystem;
using namespace morvane::storage;

namespace morvane::bench {
namespace {

// The generator's fields: contacts with three number fields.
void WriteParameterFile(const fs::path& path) {
    BinaryFile file;
    // Blanks give the file its full size first; the identifier then overwrites its start.
    if (file.Open(path, BinaryFile::Mode::Create) != FileStatus::Ok ||
        file.Write(std::string(kParameterFileSize, ' ')) != FileStatus::Ok ||
        file.WriteAt(0, kIdentifier) != FileStatus::Ok)
        throw std::runtime_error("cannot write " + path.string());
    FileStatus s = FileStatus::Ok;
    // Keeps the first failure only: later writes and the Close still run, and the one check at the
    // end covers them all.
    auto keep = [&s](FileStatus step) {
        if (s == FileStatus::Ok) s = step;
    };
    for (int k = 0; k < kFieldCount; ++k) {
        const int field = k + 1;
        keep(WriteType(file, k,
                       field == 9 || field == 10 || field == 14 ? FieldType::Number : FieldType::Text));
        // Fields 1 to 16 and 22 get "Champ n"; the others start with an empty label.
        keep(WritePaddedLabel(file, k, field <= 16 || field == 22 ? "Champ " + std::to_string(field) : ""));
        keep(WriteWidth(file, k, kDefaultWidth));
    }
    keep(WritePaddedLabel(file, kFieldCount - 1, "Photo"));
    keep(file.Close());
    if (s != FileStatus::Ok) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

OpenDatabase::OpenDatabase() {
    const char* data = std::getenv("MORVANE_BENCH_DATA");
    if (!data || !fs::exists(data)) throw std::runtime_error("MORVANE_BENCH_DATA names no data file");
    const fs::path file = fs::absolute(data);
    folder_ = file.parent_path() / "open_bench";
    // Leftovers of an interrupted run would make both the link and the copy fail on an existing
    // B.xml.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    std::error_code linkError;
    fs::create_hard_link(file, folder_ / "B.xml", linkError);
    if (linkError) fs::copy_file(file, folder_ / "B.xml");
    WriteParameterFile(folder_ / "B.par");
}

OpenDatabase::~OpenDatabase() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

}  // namespace morvane::bench
