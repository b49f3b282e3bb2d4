#include "base/file_path.h"

#include "base/text_codec.h"

namespace morvane {

std::filesystem::path ToFsPath(const std::string& ansiPath) {
    const std::string utf8 = AnsiToUtf8(ansiPath);
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string FromFsPath(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return Utf8ToAnsi(std::string(utf8.begin(), utf8.end()));
}

}  // namespace morvane
