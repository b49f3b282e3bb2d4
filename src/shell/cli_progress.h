#pragma once
// Progress of a long morvane-cli command: one line on stderr, rewritten in
// place, when stderr is a terminal; Ctrl+C, SIGTERM or SIGHUP during the work
// asks it to stop, so that the command ends as an abandon does in the window
// (a second signal ends the program at once).
#include <iosfwd>
#include <string>

#include "base/progress.h"

namespace morvane {

// Outside a piece of work those signals end the program at once, removing
// the temporaries of the writes in progress first. For the program's main.
void EndCleanlyOnSignals();

class TerminalProgress final : public Progress {
public:
    // show: draw the line on err (stderr is a terminal).
    TerminalProgress(std::ostream& err, bool show) : err_(err), show_(show) {}
    ~TerminalProgress() override;
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void Begin(const std::string& caption) override;
    [[nodiscard]] bool Advance(int percent) override;
    void End() override;

private:
    void Draw(int percent);

    std::ostream& err_;
    bool show_;
    bool running_ = false;
    std::string caption_;  // UTF-8
};

}  // namespace morvane
