#include "storage/data_file.h"

#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "platform/dataset/datapacket_writer.h"

namespace morvane::storage {
namespace {

// The engine's escaping, so that every byte the database can hold comes back
// as it went in. Four rows differ, as the program's writers always wrote them
// and files compared byte for byte expect: a control byte becomes "?", CR and
// LF stay as they are, the backslash is a reference, DEL stays.
struct EscapeTable {
    std::array<std::string, 256> text;
    EscapeTable() {
        for (int b = 0; b < 256; ++b) {
            std::string& t = text[b];
            if (b == 0x0A || b == 0x0D || b == 0x7F)
                t = std::string(1, static_cast<char>(b));
            else if (b < 0x20)
                t = "?";
            else if (b == '\\')
                t = "&#092;";
            else
                t = dataset::EscapedByte(static_cast<unsigned char>(b));
        }
    }
};

const EscapeTable& Escapes() {
    static const EscapeTable table;
    return table;
}

// Field names F01..F23 as two digits.
void AppendFieldNumber(std::string& out, int n) {
    out += static_cast<char>('0' + n / 10);
    out += static_cast<char>('0' + n % 10);
}

}  // namespace

std::string NumericDeclaration(int n) {
    std::string d = "<FIELD attrname=\"F";
    AppendFieldNumber(d, n);
    d += "\" fieldtype=\"r8\"/>";
    d.resize(kNumericDeclarationSize, ' ');
    return d;
}

void EscapeValue(std::string_view value, std::string& out) {
    const auto& table = Escapes().text;
    for (unsigned char c : value) {
        // Most bytes stand for themselves; skip the table's string for them.
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '&' && c != '\'' && c != '<' && c != '>' && c != '\\')
            out += static_cast<char>(c);
        else
            out += table[c];
    }
}

std::string EscapeValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    EscapeValue(value, out);
    return out;
}

// Not the engine's row writer: the program's files have always carried all 23
// attributes, empty ones too, where the engine's save leaves empty values out,
// and files are compared byte for byte.
void AppendRow(std::string& out, const RowValues& values) {
    out += "<ROW F01=\"";
    EscapeValue(values[0], out);
    for (int n = 2; n <= 23; ++n) {
        out += "\" F";
        AppendFieldNumber(out, n);
        out += "=\"";
        EscapeValue(values[n - 1], out);
    }
    out += "\"/>";
}

bool CopyDataTemplate(const std::filesystem::path& templatePath, const std::filesystem::path& target,
                      bool overwrite) {
    const AtomicFileOptions options = overwrite ? AtomicFileOptions() : AtomicFileOptions::CreatingNew();
    return CopyFileAtomically(templatePath, target, options).Ok();
}

FileStatus WriteNumericDeclaration(BinaryFile& file, int n) {
    if (n < 2 || n > 21) return FileStatus::SeekFailed;
    return file.WriteAt(DeclarationSlotOffset(n), NumericDeclaration(n));
}

FileStatus WriteRow(BinaryFile& file, const RowValues& values) {
    std::string row;
    std::size_t estimate = 10 + 22 * 7 + 3;
    for (const auto& v : values) estimate += v.size() + v.size() / 4;
    row.reserve(estimate);
    AppendRow(row, values);
    return file.Write(row);
}

FileStatus WriteClosingTags(BinaryFile& file) {
    return file.Write(kClosingTags);
}

FileStatus PositionForAppend(BinaryFile& file) {
    const auto tagSize = static_cast<std::int64_t>(kClosingTags.size());
    std::int64_t size = file.Size();
    if (size < 0) return FileStatus::SeekFailed;
    if (size < tagSize) return FileStatus::UnexpectedContent;
    std::string tail(kClosingTags.size(), '\0');
    std::size_t got = 0;
    if (FileStatus s = file.ReadAt(size - tagSize, tail.data(), tail.size(), &got); s != FileStatus::Ok)
        return s;
    if (got != tail.size() || tail != kClosingTags) return FileStatus::UnexpectedContent;
    return file.Seek(size - tagSize);
}

FileStatus FindTag(BinaryFile& file, std::string_view tag, std::int64_t first, std::int64_t last,
                   std::optional<std::int64_t>& offset) {
    offset.reset();
    if (last < first) return FileStatus::Ok;
    std::vector<char> window(static_cast<std::size_t>(last - first) + tag.size());
    std::size_t got = 0;
    if (FileStatus s = file.ReadAt(first, window.data(), window.size(), &got); s != FileStatus::Ok) return s;
    std::string_view seen(window.data(), got);
    if (auto pos = seen.find(tag); pos != std::string_view::npos)
        offset = first + static_cast<std::int64_t>(pos);
    return FileStatus::Ok;
}

namespace {

// The rows, then the closing tags, each piece through write (false: a failure).
template <typename Write>
bool WriteRowsAndTags(const RowSource& rows, Write write) {
    // Rows are gathered into large writes: one write per row is slow on big imports.
    std::string buffer;
    RowValues values;
    for (;;) {
        for (auto& v : values) v.clear();
        if (!rows(values)) break;
        AppendRow(buffer, values);
        if (buffer.size() >= (1u << 20)) {
            if (!write(buffer)) return false;
            buffer.clear();
        }
    }
    buffer += kClosingTags;
    return write(buffer);
}

}  // namespace

FileStatus BuildDataFile(const std::filesystem::path& templatePath, const std::filesystem::path& target,
                         const RowSource& rows) {
    std::string header;
    const auto rowsAt = static_cast<std::size_t>(kTemplateRowsOffset);
    if (!ReadSmallFile(templatePath, header) || header.size() < rowsAt) return FileStatus::OpenFailed;
    header.resize(rowsAt);
    AtomicFile file;
    if (!file.Open(target, AtomicFileOptions::CreatingNew()).Ok() || !file.Write(header).Ok())
        return FileStatus::OpenFailed;
    if (!WriteRowsAndTags(rows, [&file](std::string_view bytes) { return file.Write(bytes).Ok(); }))
        return FileStatus::WriteFailed;
    return file.Commit().Ok() ? FileStatus::Ok : FileStatus::WriteFailed;
}

FileStatus AppendRows(const std::filesystem::path& target, const RowSource& rows) {
    BinaryFile file;
    if (FileStatus s = file.Open(target, BinaryFile::Mode::ReadWrite); s != FileStatus::Ok) return s;
    if (FileStatus s = PositionForAppend(file); s != FileStatus::Ok) return s;
    if (!WriteRowsAndTags(rows,
                          [&file](std::string_view bytes) { return file.Write(bytes) == FileStatus::Ok; }))
        return FileStatus::WriteFailed;
    return file.Close();
}

}  // namespace morvane::storage
