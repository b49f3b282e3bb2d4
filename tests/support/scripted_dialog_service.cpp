/*
 * Answers dialog requests from queues the test fills beforehand, and records each answered request
 * for later checks. Message boxes, file choosers and password boxes draw on separate queues, so
 * the order of queueing matters only within one of them. Open and save choosers share a queue. A
 * request that finds its queue empty throws before it is recorded.
 */
#include "support/scripted_dialog_service.h"

#include <stdexcept>

namespace morvane {
namespace {

const char* KindName(MessageKind kind) {
    switch (kind) {
        case MessageKind::Plain:
            return "plain";
        case MessageKind::Error:
            return "error";
        case MessageKind::Warning:
            return "warning";
        case MessageKind::Information:
            return "information";
        case MessageKind::Confirmation:
            return "confirmation";
    }
    // Reached only by a value outside the listed kinds, so the exception text can still be built.
    return "?";
}

}  // namespace

DialogAnswer ScriptedDialogService::Message(MessageKind kind, const std::string& text,
                                            MessageButtons buttons) {
    DialogAnswer answer;
    if (buttons == MessageButtons::Ok) {
        answer = DialogAnswer::Ok;
    } else if (buttons == MessageButtons::Yes) {
        answer = DialogAnswer::Yes;
    } else {
        if (answers_.empty())
            throw std::logic_error(std::string("scripted dialogs: no answer queued for the ") +
                                   KindName(kind) + " box \"" + text + "\"");
        answer = answers_.front();
        // The answer leaves the queue before it is checked, so a refused one is used up and its
        // box is not recorded.
        answers_.pop_front();
        if (!OffersAnswer(buttons, answer))
            throw std::logic_error(
                std::string("scripted dialogs: the queued answer is not a button of the ") + KindName(kind) +
                " box \"" + text + "\"");
    }
    messages_.push_back({kind, text, buttons, answer});
    return answer;
}

std::optional<std::string> ScriptedDialogService::NextFileName(bool save, const FileChoice& choice) {
    if (fileNames_.empty())
        throw std::logic_error("scripted dialogs: no file name queued for the chooser \"" + choice.Title +
                               "\"");
    // Recorded before the name is taken, so a cancelled chooser also counts as a request.
    files_.push_back({save, choice});
    std::optional<std::string> name = fileNames_.front();
    fileNames_.pop_front();
    return name;
}

std::optional<std::string> ScriptedDialogService::OpenFileName(const FileChoice& choice) {
    return NextFileName(false, choice);
}

std::optional<std::string> ScriptedDialogService::SaveFileName(const FileChoice& choice) {
    return NextFileName(true, choice);
}

std::optional<std::string> ScriptedDialogService::AskPassword(const std::string& prompt, int maxLength) {
    if (passwords_.empty())
        throw std::logic_error("scripted dialogs: no key queued for the password box \"" + prompt + "\"");
    passwordPrompts_.push_back(prompt);
    std::optional<std::string> key = passwords_.front();
    passwords_.pop_front();
    // Cuts the key as a bounded input box would: with maxLength 4, "abcdef" comes back as "abcd".
    // A cancel has no text and passes through.
    if (key && key->size() > static_cast<std::size_t>(maxLength))
        key->resize(static_cast<std::size_t>(maxLength));
    return key;
}

void ScriptedDialogService::ProcessEvents() {
    ++processEventsCount_;
    if (OnProcessEvents) OnProcessEvents();
}

void ScriptedDialogService::Sleep(int milliseconds) {
    // No time passes; the durations are only added up, and the hook runs as in ProcessEvents.
    slept_ += milliseconds;
    if (OnProcessEvents) OnProcessEvents();
}

// Queued answers, file names, passwords and the language stay, so a test can clear between two
// steps.
void ScriptedDialogService::ClearTranscript() {
    messages_.clear();
    files_.clear();
    beeps_.clear();
    passwordPrompts_.clear();
    processEventsCount_ = 0;
    slept_ = 0;
}

}  // namespace morvane
