#include "shell/cli_progress.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

namespace morvane {
namespace {

TEST(TerminalProgress, DrawsOneLineAndCtrlCAsksToStop) {
    std::ostringstream err;
    {
        TerminalProgress progress(err, true);
        ProgressScope scope(progress, "Import en cours \xE9");  // Windows-1252 caption
        EXPECT_FALSE(progress.Advance(40));
        std::raise(SIGINT);
        EXPECT_TRUE(progress.Advance(41));
    }
    // The end of a terminal and the system's request to end stop the work as Ctrl+C does.
    for (const int signal : {SIGTERM, SIGHUP}) {
        std::ostringstream unseen;
        TerminalProgress progress(unseen, false);
        ProgressScope scope(progress, "Export");
        EXPECT_FALSE(progress.Advance(1)) << signal;
        std::raise(signal);
        EXPECT_TRUE(progress.Advance(2)) << signal;
    }
    EXPECT_EQ(err.str(),
              "\rImport en cours \xC3\xA9 0 %\033[K\rImport en cours \xC3\xA9 40 %\033[K"
              "\rImport en cours \xC3\xA9 41 %\033[K\r\033[K");

    // A new piece of work starts without the old request, and nothing is drawn
    // when stderr is not a terminal.
    std::ostringstream quiet;
    TerminalProgress progress(quiet, false);
    progress.Begin("Export");
    EXPECT_FALSE(progress.Advance(10));
    progress.End();
    EXPECT_EQ(quiet.str(), "");
    // The program's own Ctrl+C handling is back once the work ended.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction now {};
        sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << signal;
    }
}

}  // namespace
}  // namespace morvane
