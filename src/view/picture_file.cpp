/*
 * Finds the file a picture entry means and decides how it is to be shown. ClassifyPictureEntry
 * leads: it looks the file up, reads the format from the first bytes, and turns to the entry's
 * ending only when the bytes match no known format. A missing file or one of another kind gets the
 * name of a placeholder instead of a format. The functions share no state, so they can be called
 * in any order.
 */
#include "view/picture_file.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>

#include "base/file_path.h"

namespace morvane::view {
namespace {

namespace fs = std::filesystem;

// The error code keeps an unreachable drive or a denied folder from throwing; it simply counts as
// no file.
bool IsFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Changes A to Z only, whatever the locale, so accented Windows-1252 bytes pass through untouched.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// "photo.JPG" gives "jpg"; "C:\a.b\photo" gives nothing, because what follows the last dot
// contains a separator.
std::string Ending(std::string_view entry) {
    const std::size_t dot = entry.rfind('.');
    if (dot == std::string_view::npos) return {};
    const std::string_view ending = entry.substr(dot + 1);
    // A dot in a folder name is not an ending.
    if (ending.find_first_of("\\/") != std::string_view::npos) return {};
    return Lower(ending);
}

}  // namespace

// For C:\Photos\a.jpg with the database in D:\Data, Windows tries the path as written and then
// D:\Data\a.jpg. If both fail, Path keeps the first place tried.
PictureFileLookup LookUpPictureFile(std::string_view entry, const fs::path& databaseFolder) {
    PictureFileLookup lookup;
    if (entry.empty()) return lookup;
    // Entries are stored in the data file as Windows-1252 bytes.
    const fs::path written = FsPathFromAnsi(entry);
    if (written.is_absolute())
        lookup.Path = written;
    else if (!databaseFolder.empty())
        lookup.Path = databaseFolder / written;
    if (!lookup.Path.empty() && IsFile(lookup.Path)) {
        lookup.Found = true;
        return lookup;
    }
    if (databaseFolder.empty()) return lookup;
    // Cut by hand at both separators, because std::filesystem treats "\" as an ordinary character
    // outside Windows.
    const std::size_t cut = entry.find_last_of("\\/");
    const std::string_view name = cut == std::string_view::npos ? entry : entry.substr(cut + 1);
    if (name.empty() || name == "." || name == "..") return lookup;
    fs::path beside = databaseFolder / FsPathFromAnsi(name);
    if (IsFile(beside)) {
        lookup.Path = std::move(beside);
        lookup.Found = true;
    }
    return lookup;
}

fs::path DatabaseFolder(const std::string& dataFilePath) {
    if (dataFilePath.empty()) return {};
    std::error_code ec;
    // Made absolute first: a bare file name has an empty parent path, which callers would take for
    // no folder.
    fs::path folder = fs::absolute(FsPath(dataFilePath), ec).parent_path();
    return ec ? fs::path() : folder;
}

// A header shorter than a signature just fails to match, since substr stops at the end of the
// text.
PictureFormat PictureFormatOfHeader(std::string_view h) {
    auto starts = [&](std::string_view magic) { return h.substr(0, magic.size()) == magic; };
    if (starts("\xFF\xD8\xFF")) return PictureFormat::Jpeg;
    if (starts("\x89PNG\r\n\x1A\n")) return PictureFormat::Png;
    if (starts("GIF87a") || starts("GIF89a")) return PictureFormat::Gif;
    // Bytes 4 to 7 hold the length of the data and differ from file to file, so they are passed
    // over.
    if (starts("RIFF") && h.size() >= 12 && h.substr(8, 4) == "WEBP") return PictureFormat::Webp;
    // "BM", then the file size and two reserved words; the size of the info
    // header after the offset tells a bitmap from a text that starts with BM.
    if (starts("BM") && h.size() >= 18) {
        // Through unsigned char, as a plain char of 0x80 or more could turn negative and spoil the
        // sum.
        const auto b = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(h[i])); };
        // Lowest byte first: 28 00 00 00 in hexadecimal is 40.
        const unsigned info = b(14) | b(15) << 8 | b(16) << 16 | b(17) << 24;
        if (info == 12 || info == 40 || info == 52 || info == 56 || info == 64 || info == 108 || info == 124)
            return PictureFormat::Bmp;
    }
    return PictureFormat::None;
}

PictureFormat PictureFormatOfFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return PictureFormat::None;
    std::array<char, 32> header{};
    in.read(header.data(), header.size());
    // Only the bytes really read are passed on, so a file shorter than 32 bytes is not judged by
    // the zeros behind it.
    return PictureFormatOfHeader(std::string_view(header.data(), static_cast<std::size_t>(in.gcount())));
}

// These are the names Qt's image reader knows the formats by.
const char* PictureFormatName(PictureFormat format) {
    switch (format) {
        case PictureFormat::Bmp:
            return "bmp";
        case PictureFormat::Jpeg:
            return "jpeg";
        case PictureFormat::Png:
            return "png";
        case PictureFormat::Gif:
            return "gif";
        case PictureFormat::Webp:
            return "webp";
        case PictureFormat::None:
            break;
    }
    return "";
}

PictureFormat PictureFormatOfName(std::string_view entry) {
    const std::string ending = Ending(entry);
    if (ending == "bmp") return PictureFormat::Bmp;
    if (ending == "jpg" || ending == "jpeg") return PictureFormat::Jpeg;
    if (ending == "png") return PictureFormat::Png;
    if (ending == "gif") return PictureFormat::Gif;
    if (ending == "webp") return PictureFormat::Webp;
    return PictureFormat::None;
}

// Not every picture ending has its own placeholder: a missing png, gif or webp gets the general
// one.
const char* MissingFilePlaceholder(std::string_view entry) {
    const std::string ending = Ending(entry);
    if (ending == "bmp") return "Smiley.bmp";
    if (ending == "jpg" || ending == "jpeg") return "Smiley.jpg";
    return kNotAPicturePlaceholder;
}

PictureEntryFile ClassifyPictureEntry(std::string_view entry, const fs::path& databaseFolder) {
    PictureEntryFile file;
    if (entry.empty()) return file;
    PictureFileLookup lookup = LookUpPictureFile(entry, databaseFolder);
    file.Path = std::move(lookup.Path);
    if (!lookup.Found) {
        file.Kind = PictureEntryKind::Missing;
        file.Placeholder = MissingFilePlaceholder(entry);
        return file;
    }
    file.Format = PictureFormatOfFile(file.Path);
    // So a PNG file named "scan" is a picture by its bytes, and a text named "a.jpg" is one by its
    // name.
    if (file.Format == PictureFormat::None) file.Format = PictureFormatOfName(entry);
    if (file.Format == PictureFormat::None) {
        file.Kind = PictureEntryKind::NotAPicture;
        file.Placeholder = kNotAPicturePlaceholder;
        return file;
    }
    file.Kind = PictureEntryKind::Picture;
    return file;
}

}  // namespace morvane::view
