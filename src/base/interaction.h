#pragma once
// What core operations need of the person in front of the program: a message
// box with an answer, a beep, a chance for pending window events to run. The
// windows answer through their dialog service, morvane-cli on the terminal,
// tests from a script. Texts are Windows-1252.
#include <string>

namespace morvane {

enum class MessageKind { Plain, Error, Warning, Information, Confirmation };
enum class MessageButtons { Ok, OkAbort, Yes, YesCancel, OkCancel };
enum class DialogAnswer { Ok, Abort, Yes, Cancel };
enum class BeepKind { Plain, Information, Warning, Error };

class Interaction {
public:
    virtual ~Interaction() = default;

    // Closing the box without a button gives the negative answer (Cancel or Abort).
    virtual DialogAnswer Message(MessageKind kind, const std::string& text,
                                 MessageButtons buttons = MessageButtons::Ok) = 0;
    // The plain box with the application title and one OK button.
    void ShowMessage(const std::string& text) { Message(MessageKind::Plain, text, MessageButtons::Ok); }

    virtual void Beep(BeepKind kind) = 0;
    // Lets pending window events run, which is how a long command sees its
    // abandon button.
    virtual void ProcessEvents() = 0;
};

// The buttons a box offers.
inline bool OffersAnswer(MessageButtons buttons, DialogAnswer answer) {
    switch (buttons) {
        case MessageButtons::Ok:
            return answer == DialogAnswer::Ok;
        case MessageButtons::OkAbort:
            return answer == DialogAnswer::Ok || answer == DialogAnswer::Abort;
        case MessageButtons::Yes:
            return answer == DialogAnswer::Yes;
        case MessageButtons::YesCancel:
            return answer == DialogAnswer::Yes || answer == DialogAnswer::Cancel;
        case MessageButtons::OkCancel:
            return answer == DialogAnswer::Ok || answer == DialogAnswer::Cancel;
    }
    return false;
}

}  // namespace morvane
