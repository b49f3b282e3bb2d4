#pragma once
// The private folders "morvane-" and sixteen hexadecimal digits that earlier
// versions deciphered databases into, in the system's temporary folder. A run
// killed while one existed left it behind, plaintext and all.
#include <filesystem>

namespace morvane {

// Removes those folders of this user that were last changed before since and
// in which no file is locked by a process still at work. Returns how many went.
int RemoveLeftPrivateFolders(std::filesystem::file_time_type since);

// The same in folder instead of the system's temporary folder.
int RemoveLeftPrivateFolders(const std::filesystem::path& folder, std::filesystem::file_time_type since);

}  // namespace morvane
