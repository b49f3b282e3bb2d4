#pragma once
// The program writes into its installation folder (the language and skin
// bytes, the databases some imports make), which a system-wide installation
// does not let its users do. So at a user's first start, with nothing in the
// registry and a folder the user cannot write, the installation folder is
// copied into the user's own data folder and that copy is registered.
// Paths are UTF-8.
#include <optional>
#include <string>

namespace morvane {

// Copies what is missing of systemFolder into userFolder (never replacing a
// file the user already has) and registers userFolder; nullopt, with nothing
// done, when the registry already names a folder, systemFolder is writable or
// holds no installation, or the copy fails.
std::optional<std::string> RegisterUserInstallFolder(const std::string& systemFolder,
                                                     bool systemFolderWritable,
                                                     const std::string& userFolder);

// The folder of the user's own copy: <XDG data home>/morvane/.
std::string UserInstallFolder();

// Whether this user can write into folder.
bool FolderWritable(const std::string& folder);

}  // namespace morvane
