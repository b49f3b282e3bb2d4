#pragma once
// Paths are core text (Windows-1252); the file system wants its own encoding.
#include <filesystem>
#include <string>

namespace morvane {

std::filesystem::path ToFsPath(const std::string& ansiPath);
std::string FromFsPath(const std::filesystem::path& path);

}  // namespace morvane
