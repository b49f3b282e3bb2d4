#include "shell/cli_progress.h"

#include <atomic>
#include <csignal>
#include <ostream>

#include "base/text_codec.h"

namespace morvane {
namespace {

std::atomic<bool> stopAsked{false};
struct sigaction previous {};

extern "C" void AskToStop(int) {
    stopAsked.store(true);
}

}  // namespace

TerminalProgress::~TerminalProgress() {
    if (running_) End();
}

void TerminalProgress::Begin(const std::string& caption) {
    if (running_) End();
    caption_ = AnsiToUtf8(caption);
    stopAsked.store(false);
    struct sigaction action {};
    action.sa_handler = AskToStop;
    action.sa_flags = SA_RESETHAND;  // a second Ctrl+C ends the program
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous);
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
    sigaction(SIGINT, &previous, nullptr);
    if (show_) err_ << "\r\033[K" << std::flush;
}

void TerminalProgress::Draw(int percent) {
    if (!show_) return;
    err_ << '\r' << caption_ << ' ' << percent << " %\033[K" << std::flush;
}

}  // namespace morvane
