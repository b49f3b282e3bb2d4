#include "shell/cli_progress.h"

#include <atomic>
#include <csignal>
#include <ostream>

#include "base/atomic_file.h"
#include "base/text_codec.h"

namespace morvane {
namespace {

// Ctrl+C, a terminal hung up, and the system's polite request to end.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<bool> stopAsked{false};
struct sigaction previous[std::size(kStopSignals)]{};

// Ends the program as the signal would, without leaving our temporaries.
extern "C" void EndNow(int signal) {
    RemoveLiveTemporaries();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

// The first asks the work to stop, as the window's abandon does; a second
// ends the program at once.
extern "C" void AskToStop(int signal) {
    if (stopAsked.exchange(true)) EndNow(signal);
}

void Handle(void (*handler)(int), struct sigaction* saved) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (std::size_t k = 0; k < std::size(kStopSignals); ++k)
        sigaction(kStopSignals[k], &action, saved ? &saved[k] : nullptr);
}

}  // namespace

void EndCleanlyOnSignals() {
    Handle(EndNow, nullptr);
}

TerminalProgress::~TerminalProgress() {
    if (running_) End();
}

void TerminalProgress::Begin(const std::string& caption) {
    if (running_) End();
    caption_ = AnsiToUtf8(caption);
    stopAsked.store(false);
    Handle(AskToStop, previous);
    running_ = true;
    Draw(0);
}

bool TerminalProgress::Advance(int percent) {
    Draw(percent);
    return stopAsked.load();
}

void TerminalProgress::End() {
    if (!running_) return;
    running_ = false;
    for (std::size_t k = 0; k < std::size(kStopSignals); ++k)
        sigaction(kStopSignals[k], &previous[k], nullptr);
    if (show_) err_ << "\r\033[K" << std::flush;
}

void TerminalProgress::Draw(int percent) {
    if (!show_) return;
    err_ << '\r' << caption_ << ' ' << percent << " %\033[K" << std::flush;
}

}  // namespace morvane
