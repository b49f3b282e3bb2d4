/*
 * Turns a record store into XML datapacket text. One table, built at startup, gives the escaped
 * form of each byte value, and the header, the row values and single-byte lookups all draw on it.
 * WriteDatapacket puts the header first, then a ROW for each live record, and hands the text to a
 * sink in large blocks. WriteDatapacketFile supplies a sink that writes to an AtomicFile, and
 * commits only once every block has been written.
 */
#include "platform/dataset/datapacket_writer.h"

#include <array>
#include <cstring>

#include "platform/dataset/dataset_error.h"

namespace morvane::dataset {
namespace {

// The longest forms, such as &quot; and &#233;, take six bytes. There is no terminator to rely on,
// so size must go along with bytes.
struct Escape {
    char bytes[7];
    std::uint8_t size;
};

std::array<Escape, 256> MakeEscapes() {
    std::array<Escape, 256> t{};
    for (int c = 0; c < 256; ++c) {
        Escape& e = t[static_cast<std::size_t>(c)];
        const char* named = nullptr;
        switch (c) {
            case '&':
                named = "&amp;";
                break;
            case '<':
                named = "&lt;";
                break;
            case '>':
                named = "&gt;";
                break;
            case '"':
                named = "&quot;";
                break;
            case '\'':
                named = "&apos;";
                break;
            default:
                break;
        }
        if (named) {
            e.size = static_cast<std::uint8_t>(std::strlen(named));
            std::memcpy(e.bytes, named, e.size);
        } else if (c < 0x20 || c >= 0x7F) {
            // The reference holds the byte's own value, not a Unicode code point, padded to three
            // digits: 10 gives &#010; and 233 gives &#233;.
            e.bytes[0] = '&';
            e.bytes[1] = '#';
            e.bytes[2] = static_cast<char>('0' + c / 100);
            e.bytes[3] = static_cast<char>('0' + c / 10 % 10);
            e.bytes[4] = static_cast<char>('0' + c % 10);
            e.bytes[5] = ';';
            e.size = 6;
        } else {
            e.bytes[0] = static_cast<char>(c);
            e.size = 1;
        }
    }
    return t;
}
const std::array<Escape, 256> kEscapes = MakeEscapes();

constexpr std::size_t kRowDataMinOffset = 600;
constexpr std::size_t kFlushBytes = std::size_t{1} << 22;

}  // namespace

// The program's own row writers escape with this table but for a few bytes
// (control bytes, CR and LF, backslash, DEL) and write empty values too, as
// their files always were; a save of the engine keeps the engine's own form.
void AppendEscaped(std::string& out, std::string_view value) {
    const char* p = value.data();
    const char* e = p + value.size();
    while (p < e) {
        // Size 1 marks a byte that stands for itself, so plain runs are copied in one append: AB&C
        // goes out as AB, &amp; and C.
        const char* run = p;
        while (p < e && kEscapes[static_cast<unsigned char>(*p)].size == 1) ++p;
        out.append(run, static_cast<std::size_t>(p - run));
        if (p == e) break;
        const Escape& esc = kEscapes[static_cast<unsigned char>(*p++)];
        out.append(esc.bytes, esc.size);
    }
}

// The view points into the static table, so it stays valid after the call.
std::string_view EscapedByte(unsigned char c) {
    const Escape& e = kEscapes[c];
    return {e.bytes, e.size};
}

std::string DatapacketHeader(const std::vector<FieldDef>& fields) {
    std::string h =
        "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    for (const FieldDef& f : fields) {
        h += "<FIELD attrname=\"";
        AppendEscaped(h, f.name);
        if (f.kind == FieldKind::Number) {
            h += "\" fieldtype=\"r8\"/>";
        } else {
            h += "\" fieldtype=\"string\" WIDTH=\"" + std::to_string(f.width) + "\"/>";
        }
    }
    h += "</FIELDS><PARAMS";
    // Readers look for <ROWDATA> from byte 600 on; pad inside the tag, where blanks are no node.
    const std::string tail = "/></METADATA><ROWDATA>";
    // The last 9 characters of tail are <ROWDATA>, so a total of 609 puts it at byte 600. With 400
    // characters in h and 22 in tail, 187 blanks are added. A longer header gets none.
    if (h.size() + tail.size() < kRowDataMinOffset + 9)
        h.append(kRowDataMinOffset + 9 - h.size() - tail.size(), ' ');
    h += tail;
    return h;
}

void WriteDatapacket(const RecordStore& store, const std::function<void(std::string_view)>& sink) {
    const auto& fields = store.Fields();
    std::vector<std::string> prefixes;  // ` F01="` for each field
    for (const FieldDef& f : fields) {
        std::string p = " ";
        AppendEscaped(p, f.name);
        p += "=\"";
        prefixes.push_back(std::move(p));
    }
    std::string out = DatapacketHeader(fields);
    out.reserve(kFlushBytes + 65536);
    const RecordLayout& layout = store.Layout();
    const int n = layout.FieldCount();
    for (std::uint32_t id = 0; id < store.Slots(); ++id) {
        if (!store.IsLive(id)) continue;
        StoredRecord rec = store.Record(id);
        const char* bytes = rec.Bytes().data();
        out += "<ROW";
        for (int f = 0; f < n; ++f) {
            const std::size_t len = rec.Length(f);
            // An empty value writes no attribute and takes no room in the record's bytes, so the
            // pointer stays put. Values lie end to end in field order.
            if (!len) continue;
            out += prefixes[static_cast<std::size_t>(f)];
            AppendEscaped(out, std::string_view(bytes, len));
            out += '"';
            bytes += len;
        }
        out += "/>";
        // Checked between records, so a block never splits a row and may exceed the limit. The
        // buffer is reused, so the sink must finish with the view before returning.
        if (out.size() >= kFlushBytes) {
            sink(out);
            out.clear();
        }
    }
    out += "</ROWDATA></DATAPACKET>";
    sink(out);
}

void WriteDatapacketFile(const std::string& path, const RecordStore& store,
                         const AtomicFileOptions& options) {
    AtomicFile file;
    WriteStatus status = file.Open(path, options);
    if (status.Ok())
        WriteDatapacket(store, [&](std::string_view bytes) {
            // The sink cannot stop the walk over the store, so after a failure later blocks are
            // dropped and the first error is kept for the throw.
            if (status.Ok()) status = file.Write(bytes);
        });
    if (status.Ok()) status = file.Commit();
    if (!status.Ok()) throw DatasetError(status.Reason());
}

}  // namespace morvane::dataset
