#pragma once
// Paths are native text: UTF-8 in a std::string wherever the program passes
// them around (from the file chooser, the command line, the registry), and a
// std::filesystem::path at the system call. They never go through
// Windows-1252, which is for the bytes stored in files; these helpers are the
// only crossings.
#include <filesystem>
#include <string>
#include <string_view>

namespace morvane {

// A path string (UTF-8) for the file system, byte for byte.
std::filesystem::path FsPath(std::string_view path);
// The file system's path as a path string (UTF-8).
std::string PathString(const std::filesystem::path& path);

// A path stored in a file as Windows-1252 bytes (a picture entry).
std::filesystem::path FsPathFromAnsi(std::string_view ansi);
// A path as Windows-1252 text, for a message or a value stored in a file:
// characters that Windows-1252 cannot hold become '?'.
std::string PathToAnsi(std::string_view path);

// The installation folder of a program started from its bin/ folder:
// ../share/morvane/ beside it; the current folder when that cannot be told.
std::filesystem::path InstallFolderBesideProgram();

// Makes folder the process's current folder; an empty folder, or one that does
// not exist, leaves the current one as it is, without a message.
void ChangeCurrentFolder(const std::string& folder);

}  // namespace morvane
