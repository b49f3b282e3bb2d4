#pragma once
// What a definition operation has to tell the user, ready for the window's
// message box: the kind of box and the text in the language of the moment.
#include <optional>
#include <string>
#include <string_view>

#include "base/database_lock.h"
#include "base/file_path.h"
#include "base/interaction.h"
#include "base/texts.h"

namespace morvane::definition {

struct Report {
    // A Confirmation box has Yes and Cancel; Cancel ends the command silently.
    MessageKind kind = MessageKind::Plain;
    std::string text;  // Windows-1252
};

// Takes the lock of the database one of whose files is path before a window
// changes it; the refusal to show when another program holds it.
inline std::optional<Report> LockForChange(DatabaseLock& lock, const std::string& path, char languageFlag) {
    if (lock.Acquire(FsPath(path)) != LockStatus::kHeldElsewhere) return std::nullopt;
    return Report{MessageKind::Error, FillInPath(Text(TextId::DatabaseInUse, languageFlag), path)};
}

}  // namespace morvane::definition
