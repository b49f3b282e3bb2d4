/*
 * Fills a ParameterSummary through a single opening of the file, keeping the first error met, and
 * derives the path of a companion file.
 */
#include "storage/parameter_summary.h"

namespace morvane::storage {

FileStatus ReadParameterSummary(const std::filesystem::path& path, ParameterSummary& summary) {
    BinaryFile file;
    if (FileStatus s = file.Open(path, BinaryFile::Mode::Read); s != FileStatus::Ok) return s;
    FileStatus status = ReadIdentifier(file, summary.identifier);
    if (status == FileStatus::Ok) status = CheckParameterFileSize(file);
    // Only a short file stops the reading here. After another failure the reads below still run,
    // because the argument of step is evaluated before the call, while status keeps the first
    // error.
    if (status == FileStatus::UnexpectedContent) return status;
    auto step = [&status](FileStatus s) {
        if (status == FileStatus::Ok) status = s;
    };
    step(ReadMark(file, Mark::ReadOnly, summary.readOnlyMark));
    step(ReadMark(file, Mark::Cipher, summary.cipherMark));
    step(ReadMark(file, Mark::SavePending, summary.savePendingMark));
    for (int k = 0; k < kFieldCount; ++k) {
        step(ReadLabel(file, k, summary.labels[k]));
        step(ReadWidth(file, k, summary.widths[k]));
        // Set for each field, so a summary used before keeps no old type; the last field stays
        // Text and its type is not read.
        summary.types[k] = FieldType::Text;
        if (k < kFieldCount - 1) step(ReadType(file, k, summary.types[k]));
    }
    return status;
}

std::string CompanionPath(const std::string& chosen, const char* extension) {
    // A name under 3 characters is kept whole, since the unsigned subtraction below would wrap
    // around. The extension comes without a dot: "B.xml" keeps "B." and gets "par".
    if (chosen.size() < 3) return chosen + extension;
    return chosen.substr(0, chosen.size() - 3) + extension;
}

}  // namespace morvane::storage
