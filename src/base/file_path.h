#pragma once
// Paths are core text (Windows-1252); the file system wants its own encoding.
#include <filesystem>
#include <string>

namespace morvane {

std::filesystem::path ToFsPath(const std::string& ansiPath);
std::string FromFsPath(const std::filesystem::path& path);

// The installation folder of a program started from its bin/ folder:
// ../share/morvane/ beside it; the current folder when that cannot be told.
std::filesystem::path InstallFolderBesideProgram();

}  // namespace morvane
