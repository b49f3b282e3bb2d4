#pragma once
// Stand-in for the system registry. On Windows it is the registry itself; on
// other systems an INI file in the user's configuration folder, where
// "Morvane --register-install-folder DIR" records the installation.
// Strings here are UTF-8.
#include <optional>
#include <string>

namespace morvane {

inline constexpr const char* kAppPathsKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Morvane_V3.4";
inline constexpr const char* kAppPathsValue = "Path";

// Value under HKEY_LOCAL_MACHINE\key; nullopt when the key does not exist, an
// empty string when the key exists without that value.
std::optional<std::string> ReadRegistryString(const std::string& key, const std::string& valueName);
[[nodiscard]] bool WriteRegistryString(const std::string& key, const std::string& valueName,
                                       const std::string& value);

// The INI file used off Windows; an empty path restores the default
// (<generic config location>/Morvane/registry.ini).
void SetRegistryFile(const std::string& iniPath);
std::string RegistryFile();

// Where the installation is assumed to be when the registry does not say:
// the program's own data folder, ending with a separator.
std::string DefaultInstallFolder();

// Appends the platform separator unless the folder already ends with one.
std::string WithTrailingSeparator(const std::string& folder);

}  // namespace morvane
