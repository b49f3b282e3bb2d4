/*
 * Converts paths between UTF-8 strings, Windows-1252 text and the file system's own type, and
 * finds or changes the folders a run works in.
 */
#include "base/file_path.h"

#include <system_error>

#include "base/text_codec.h"

namespace morvane {

std::filesystem::path FsPath(std::string_view path) {
    // The char8_t string makes the path constructor read UTF-8, whatever the platform's narrow
    // encoding is.
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string PathString(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

std::filesystem::path FsPathFromAnsi(std::string_view ansi) {
    return FsPath(AnsiToUtf8(ansi));
}

std::string PathToAnsi(std::string_view path) {
    return Utf8ToAnsi(path);
}

std::filesystem::path InstallFolderBesideProgram() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return fs::current_path(ec) / "";
    // /opt/x/bin/prog gives /opt/x/share/morvane/; the empty last part leaves the closing slash.
    return (exe.parent_path() / ".." / "share" / "morvane" / "").lexically_normal();
}

void ChangeCurrentFolder(const std::string& folder) {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::current_path(FsPath(folder), ignored);
}

}  // namespace morvane
