#pragma once
// The database the open benchmarks open: B.xml (a link to the data file named
// by MORVANE_BENCH_DATA, a copy where no link can be made) and a B.par of its
// own for the generator's fields, in a scratch folder beside the data file.
#include <filesystem>
#include <string>

#include "base/interaction.h"

namespace morvane::bench {

// Nobody is there to answer: a box takes its first answer.
inline DialogAnswer FirstAnswer(MessageButtons buttons) {
    return buttons == MessageButtons::Yes || buttons == MessageButtons::YesCancel ? DialogAnswer::Yes
                                                                                  : DialogAnswer::Ok;
}

class OpenDatabase {
public:
    OpenDatabase();
    ~OpenDatabase();
    OpenDatabase(const OpenDatabase&) = delete;
    OpenDatabase& operator=(const OpenDatabase&) = delete;

    // Absolute: the main window changes the current folder.
    std::string DataFile() const { return (folder_ / "B.xml").string(); }
    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

}  // namespace morvane::bench
