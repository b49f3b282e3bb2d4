#include "platform/dataset/datapacket_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/dataset/dataset_error.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace morvane::dataset {
namespace {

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

class TempFile {
public:
    explicit TempFile(const std::string& target) : target_(target), temp_(target + ".saving") {
#if defined(_WIN32)
        fd_ = ::_open(temp_.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
        struct stat st {};
        mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0666;
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
#endif
        if (fd_ < 0) Fail("cannot create");
    }
    ~TempFile() {
        if (fd_ >= 0) Close();
        if (!done_) std::remove(temp_.c_str());
    }

    void Write(const std::string& bytes) {
        const char* p = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
#if defined(_WIN32)
            auto n = ::_write(fd_, p, static_cast<unsigned>(std::min<std::size_t>(left, 1u << 30)));
#else
            auto n = ::write(fd_, p, left);
#endif
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) Fail("cannot write");
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }

    void Commit() {
#if defined(_WIN32)
        if (::_commit(fd_) != 0) Fail("cannot flush");
#else
        if (::fsync(fd_) != 0) Fail("cannot flush");
#endif
        if (Close() != 0) Fail("cannot close");
        std::error_code ec;
        std::filesystem::rename(temp_, target_, ec);
        if (ec) {
            errno = ec.value();
            Fail("cannot replace");
        }
        done_ = true;
#if !defined(_WIN32)
        // Make the rename itself durable.
        std::string folder = std::filesystem::path(target_).parent_path().string();
        int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
#endif
    }

private:
    int Close() {
#if defined(_WIN32)
        int rc = ::_close(fd_);
#else
        int rc = ::close(fd_);
#endif
        fd_ = -1;
        return rc;
    }
    [[noreturn]] void Fail(const char* what) {
        throw DatasetError(std::string("Write error on file ") + target_ + ": " + what + " (" +
                           std::strerror(errno) + ")");
    }

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    bool done_ = false;
};

}  // namespace

void AppendEscaped(std::string& out, std::string_view value) {
    const char* p = value.data();
    const char* e = p + value.size();
    while (p < e) {
        const char* run = p;
        while (p < e && kEscapes[static_cast<unsigned char>(*p)].size == 1) ++p;
        out.append(run, static_cast<std::size_t>(p - run));
        if (p == e) break;
        const Escape& esc = kEscapes[static_cast<unsigned char>(*p++)];
        out.append(esc.bytes, esc.size);
    }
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
    if (h.size() + tail.size() < kRowDataMinOffset + 9)
        h.append(kRowDataMinOffset + 9 - h.size() - tail.size(), ' ');
    h += tail;
    return h;
}

void WriteDatapacketFile(const std::string& path, const RecordStore& store) {
    const auto& fields = store.Fields();
    std::vector<std::string> prefixes;  // ` F01="` for each field
    for (const FieldDef& f : fields) {
        std::string p = " ";
        AppendEscaped(p, f.name);
        p += "=\"";
        prefixes.push_back(std::move(p));
    }
    TempFile file(path);
    std::string out = DatapacketHeader(fields);
    out.reserve(kFlushBytes + 65536);
    const RecordLayout& layout = store.Layout();
    const int n = layout.FieldCount();
    for (std::uint32_t id = 0; id < store.Slots(); ++id) {
        if (!store.IsLive(id)) continue;
        StoredRecord rec = store.Record(id);
        const char* bytes = rec.Data() + layout.HeaderSize();
        out += "<ROW";
        for (int f = 0; f < n; ++f) {
            std::size_t len = StoredLength(rec.Data(), f);
            if (!len) continue;
            out += prefixes[static_cast<std::size_t>(f)];
            AppendEscaped(out, std::string_view(bytes, len));
            out += '"';
            bytes += len;
        }
        out += "/>";
        if (out.size() >= kFlushBytes) {
            file.Write(out);
            out.clear();
        }
    }
    out += "</ROWDATA></DATAPACKET>";
    file.Write(out);
    file.Commit();
}

}  // namespace morvane::dataset
