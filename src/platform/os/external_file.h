#pragma once
// Opening an attached file with the program the desktop associates with its
// type. The file is only ever handed to that program as one argument: no
// shell, and the file itself is never run, whatever it holds.
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "base/interaction.h"

namespace morvane {

struct LaunchCommand {
    QString Program;
    QStringList Arguments;
};

// Finds and starts programs; the tests give their own.
class FileLauncher {
public:
    virtual ~FileLauncher() = default;
    // The command of the default application of this MIME type, with the file
    // in place; nullopt when the type has none.
    virtual std::optional<LaunchCommand> DefaultCommand(const QString& mimeType, const QString& file) = 0;
    // Starts the command detached, in this working folder; false when it cannot start.
    virtual bool Start(const LaunchCommand& command, const QString& workingFolder) = 0;
};

// The desktop's associations (mimeapps.list, defaults.list and mimeinfo.cache
// in the XDG folders) and desktop entries; QProcess to start them.
class DesktopFileLauncher : public FileLauncher {
public:
    std::optional<LaunchCommand> DefaultCommand(const QString& mimeType, const QString& file) override;
    bool Start(const LaunchCommand& command, const QString& workingFolder) override;
};

// The outcome, in the codes of the platform's shell service: 0 out of
// resources, 2 file not found, 3 path not found, 5 access denied, 27 the
// associated program cannot start, 31 no association; above 31 success.
inline constexpr int kOpenFileSucceeded = 42;

// The Exec line of a desktop entry split into a command with the file in
// place of its field code (appended when it has none); nullopt when it
// cannot be read.
std::optional<LaunchCommand> CommandFromExec(const QString& exec, const QString& file);

// path is a path string (UTF-8). An empty path beeps twice. A failure shows its message
// (in the language of the flag) and its code is returned.
int OpenExternalFile(const std::string& path, FileLauncher& launcher, Interaction& interaction,
                     char languageFlag);

// The launcher the program uses; tests replace it.
FileLauncher& ExternalFileLauncher();
void SetExternalFileLauncher(FileLauncher* launcher);

}  // namespace morvane
