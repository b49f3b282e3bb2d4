#pragma once
// One fuzz input for a workbook reader: the bytes of an .xls file, or the
// parts of an .xlsx or .ods package, which the harness packs into a zip of
// stored entries so that the fuzzer reaches the XML readers rather than the
// checksums. An input starting with "PK" goes in as a whole archive. Shared by
// the libFuzzer targets and the corpus replay test.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/workbook/workbook.h"

namespace morvane::fuzz {

enum class WorkbookKind { Xlsx, Xls, Ods };

// Parts of a packed input are separated by this line.
inline constexpr std::string_view kPartSeparator = "\n--part--\n";

inline const std::vector<std::string>& PartNames(WorkbookKind kind) {
    static const std::vector<std::string> xlsx = {
        "[Content_Types].xml",  "_rels/.rels",   "xl/workbook.xml",          "xl/_rels/workbook.xml.rels",
        "xl/sharedStrings.xml", "xl/styles.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"};
    static const std::vector<std::string> ods = {"mimetype", "META-INF/manifest.xml", "styles.xml",
                                                 "content.xml"};
    return kind == WorkbookKind::Ods ? ods : xlsx;
}

inline std::uint32_t Crc32(std::string_view bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// A zip archive of stored (uncompressed) entries.
inline std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    auto u16 = [](std::string& s, std::uint32_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    };
    auto u32 = [&](std::string& s, std::uint32_t v) {
        u16(s, v & 0xFFFF);
        u16(s, v >> 16);
    };
    std::string out, central;
    for (const auto& [name, data] : entries) {
        const auto offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = Crc32(data);
        const auto size = static_cast<std::uint32_t>(data.size());
        u32(out, 0x04034b50);
        u16(out, 20);
        u16(out, 0);
        u16(out, 0);
        u16(out, 0);
        u16(out, 0x21);
        u32(out, crc);
        u32(out, size);
        u32(out, size);
        u16(out, static_cast<std::uint32_t>(name.size()));
        u16(out, 0);
        out += name;
        out += data;
        u32(central, 0x02014b50);
        u16(central, 20);
        u16(central, 20);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0x21);
        u32(central, crc);
        u32(central, size);
        u32(central, size);
        u16(central, static_cast<std::uint32_t>(name.size()));
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u32(central, 0);
        u32(central, offset);
        central += name;
    }
    const auto centralOffset = static_cast<std::uint32_t>(out.size());
    out += central;
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, static_cast<std::uint32_t>(entries.size()));
    u16(out, static_cast<std::uint32_t>(entries.size()));
    u32(out, static_cast<std::uint32_t>(central.size()));
    u32(out, centralOffset);
    u16(out, 0);
    return out;
}

// The workbook bytes an input stands for.
inline std::string WorkbookBytes(WorkbookKind kind, std::string_view input) {
    if (kind == WorkbookKind::Xls || input.substr(0, 2) == "PK") return std::string(input);
    const auto& names = PartNames(kind);
    std::vector<std::pair<std::string, std::string>> entries;
    std::size_t start = 0;
    for (std::size_t i = 0; i < names.size() && start <= input.size(); ++i) {
        auto end = input.find(kPartSeparator, start);
        if (end == std::string_view::npos) end = input.size();
        // An empty part is a missing part.
        if (end > start) entries.emplace_back(names[i], std::string(input.substr(start, end - start)));
        start = end + kPartSeparator.size();
    }
    return StoredZip(entries);
}

// A workbook read holds about a row at a time: a run past this many megabytes
// is a fault. Put before the flags given, so that a flag of the command line
// still decides.
inline constexpr const char* kWorkbookRssLimit = "-rss_limit_mb=512";

inline void LimitWorkbookFuzzRss(int* argc, char*** argv) {
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + (args.empty() ? 0 : 1), const_cast<char*>(kWorkbookRssLimit));
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size() - 1);
    *argv = args.data();
}

struct WorkbookRunResult {
    bool opened = false;
    std::size_t sheets = 0;
    std::size_t cells = 0;
};

// Opens the workbook and reads every sheet within limits that keep a run
// small, turning every cell into text in both languages.
inline WorkbookRunResult RunWorkbookInput(WorkbookKind kind, const std::uint8_t* data, std::size_t size) {
    WorkbookRunResult result;
    auto opened = workbook::OpenWorkbookBytes(
        WorkbookBytes(kind, std::string_view(reinterpret_cast<const char*>(data), size)));
    if (!opened.workbook) return result;
    result.opened = true;
    result.sheets = opened.workbook->Sheets().size();
    for (std::size_t i = 0; i < result.sheets && i < 8; ++i) {
        workbook::Sheet sheet;
        if (opened.workbook->ReadSheet(i, workbook::ReadLimits{200, 30, 200000}, sheet) !=
            workbook::ReadError::None)
            continue;
        for (std::uint32_t r = 1; r <= sheet.LastRow(); ++r)
            for (std::uint32_t c = 1; c <= 30; ++c) {
                const auto cell = sheet.At(r, c);
                if (cell.kind == workbook::CellKind::Empty) continue;
                ++result.cells;
                (void)workbook::CellText(cell, 'F');
                (void)workbook::CellText(cell, 'E');
            }
        (void)sheet.FirstEmptyInColumnA(2);
    }
    return result;
}

}  // namespace morvane::fuzz
