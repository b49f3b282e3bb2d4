#pragma once
// Every message box, file chooser, beep, "let pending events run" and sleep of
// the windows goes through this interface, so that tests can answer them.
// Texts and paths are core text (Windows-1252).
#include <optional>
#include <string>

#include "platform/os/beep.h"

namespace morvane {

enum class MessageKind { Plain, Error, Warning, Information, Confirmation };
enum class MessageButtons { Ok, OkAbort, Yes, YesCancel, OkCancel };
enum class DialogAnswer { Ok, Abort, Yes, Cancel };

struct FileChoice {
    std::string Title;
    // Pairs of description and patterns: "*.XML   *.CIP|*.XML;*.CIP|*.XML|*.XML".
    std::string Filter;
    std::string InitialFolder;
    std::string FileName;
    std::string DefaultExtension;  // without the dot; empty for none
    bool OverwritePrompt = false;
};

class DialogService {
public:
    virtual ~DialogService() = default;

    // Closing the box without a button gives the negative answer (Cancel or Abort).
    virtual DialogAnswer Message(MessageKind kind, const std::string& text,
                                 MessageButtons buttons = MessageButtons::Ok) = 0;
    // The plain box with the application title and one OK button.
    void ShowMessage(const std::string& text) { Message(MessageKind::Plain, text, MessageButtons::Ok); }

    // nullopt when the chooser is cancelled.
    virtual std::optional<std::string> OpenFileName(const FileChoice& choice) = 0;
    virtual std::optional<std::string> SaveFileName(const FileChoice& choice) = 0;

    virtual void Beep(BeepKind kind) = 0;
    virtual void ProcessEvents() = 0;
    virtual void Sleep(int milliseconds) = 0;
};

// The buttons a box offers, in the order they are shown.
inline bool OffersAnswer(MessageButtons buttons, DialogAnswer answer) {
    switch (buttons) {
        case MessageButtons::Ok: return answer == DialogAnswer::Ok;
        case MessageButtons::OkAbort: return answer == DialogAnswer::Ok || answer == DialogAnswer::Abort;
        case MessageButtons::Yes: return answer == DialogAnswer::Yes;
        case MessageButtons::YesCancel: return answer == DialogAnswer::Yes || answer == DialogAnswer::Cancel;
        case MessageButtons::OkCancel: return answer == DialogAnswer::Ok || answer == DialogAnswer::Cancel;
    }
    return false;
}

} // namespace morvane
