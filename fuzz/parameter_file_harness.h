#pragma once
// One fuzz input for the parameter file reader: the bytes of a parameter file.
// A file shorter than the template must be refused; for a whole one, what the
// one-pass reader gives must be what the bytes say at their fixed places, and
// writing every item back over the same file must read back the same. Shared
// by the libFuzzer target and the corpus replay test.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "storage/parameter_file.h"
#include "storage/parameter_summary.h"

namespace morvane::fuzz {

struct ParameterRunResult {
    bool full = false;  // the file holds every field block
    // False when the reader or the writers broke one of their promises.
    bool consistent = true;
};

// What the file says, decoded from the bytes here, independently of the reader.
inline storage::ParameterSummary ExpectedSummary(std::string_view bytes,
                                                 const storage::ParameterSummary& start) {
    storage::ParameterSummary s = start;
    auto has = [&](std::int64_t at, std::int64_t n) {
        return at + n <= static_cast<std::int64_t>(bytes.size());
    };
    auto byte = [&](std::int64_t at) { return bytes[static_cast<std::size_t>(at)]; };
    s.identifier = std::string(bytes.substr(0, storage::kIdentifierSize));
    if (has(13, 1)) s.readOnlyMark = byte(13);
    if (has(14, 1)) s.cipherMark = byte(14);
    if (has(15, 1)) s.savePendingMark = byte(15);
    for (int k = 0; k < storage::kFieldCount; ++k) {
        const std::int64_t label = storage::LabelOffset(k);
        // Bytes past the end read as the zeros the reader's buffer starts with.
        std::string raw;
        if (label < static_cast<std::int64_t>(bytes.size()))
            raw = bytes.substr(static_cast<std::size_t>(label), storage::kLabelSize);
        raw.resize(storage::kLabelSize, '\0');
        s.labels[k] = raw.substr(0, raw.find('\0'));
        auto bits = static_cast<std::uint32_t>(s.widths[k]);
        for (int i = 0; i < 4; ++i) {
            const std::int64_t at = storage::WidthOffset(k) + i;
            if (!has(at, 1)) continue;
            bits &= ~(0xFFu << (8 * i));
            bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(byte(at))) << (8 * i);
        }
        s.widths[k] = static_cast<std::int32_t>(bits);
        s.types[k] = storage::FieldType::Text;
        if (k < storage::kFieldCount - 1 && has(storage::TypeOffset(k), 1) &&
            byte(storage::TypeOffset(k)) == 'i')
            s.types[k] = storage::FieldType::Number;
    }
    return s;
}

inline bool SameSummary(const storage::ParameterSummary& a, const storage::ParameterSummary& b) {
    return a.identifier == b.identifier && a.readOnlyMark == b.readOnlyMark && a.cipherMark == b.cipherMark &&
           a.savePendingMark == b.savePendingMark && a.labels == b.labels && a.types == b.types &&
           a.widths == b.widths;
}

inline ParameterRunResult RunParameterInput(const std::uint8_t* data, std::size_t size) {
    ParameterRunResult result;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("morvane-fuzz-par-" + std::to_string(::getpid()));
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) return result;
    }
    result.full = static_cast<std::int64_t>(size) >= storage::kParameterFileSize;

    // Start from values no file gives, so that one left as it was shows.
    storage::ParameterSummary start;
    start.readOnlyMark = start.cipherMark = start.savePendingMark = '\x7F';
    start.widths.fill(-12345);
    storage::ParameterSummary read = start;
    const storage::FileStatus status = storage::ReadParameterSummary(path, read);
    std::error_code ec;
    if (!result.full) {
        // A file shorter than the template is refused whole: a restructure of
        // what it lacks would write over the lost labels.
        result.consistent = status != storage::FileStatus::Ok;
        std::filesystem::remove(path, ec);
        return result;
    }
    if (status != storage::FileStatus::Ok || !SameSummary(read, ExpectedSummary(bytes, start))) {
        result.consistent = false;
        return result;
    }

    {
        // The writers patch in place: every item written back reads back the same.
        storage::BinaryFile file;
        bool written = file.Open(path, storage::BinaryFile::Mode::ReadWrite) == storage::FileStatus::Ok;
        for (int k = 0; written && k < storage::kFieldCount; ++k) {
            written = storage::WritePaddedLabel(file, k, read.labels[k]) == storage::FileStatus::Ok &&
                      storage::WriteWidth(file, k, read.widths[k]) == storage::FileStatus::Ok &&
                      (k == storage::kFieldCount - 1 ||
                       storage::WriteType(file, k, read.types[k]) == storage::FileStatus::Ok);
        }
        written =
            written &&
            storage::WriteMark(file, storage::Mark::Cipher, read.cipherMark) == storage::FileStatus::Ok &&
            file.Close() == storage::FileStatus::Ok;
        storage::ParameterSummary again;
        if (!written || storage::ReadParameterSummary(path, again) != storage::FileStatus::Ok ||
            !SameSummary(again, read))
            result.consistent = false;
    }
    std::filesystem::remove(path, ec);
    return result;
}

}  // namespace morvane::fuzz
