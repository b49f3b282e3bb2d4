#pragma once
// Every message box, file chooser, beep, "let pending events run" and sleep of
// the windows goes through this interface, so that tests can answer them.
// Texts are core text (Windows-1252); paths are path strings (UTF-8,
// base/file_path.h).
#include <optional>
#include <string>

#include "base/interaction.h"

namespace morvane {

struct FileChoice {
    std::string Title;
    // Pairs of description and patterns: "*.XML   *.CIP|*.XML;*.CIP|*.XML|*.XML".
    std::string Filter;
    std::string InitialFolder;
    std::string FileName;
    std::string DefaultExtension;  // without the dot; empty for none
    bool OverwritePrompt = false;
};

class DialogService : public Interaction {
public:
    // nullopt when the chooser is cancelled.
    virtual std::optional<std::string> OpenFileName(const FileChoice& choice) = 0;
    virtual std::optional<std::string> SaveFileName(const FileChoice& choice) = 0;

    virtual void Sleep(int milliseconds) = 0;

    // The key of a ciphered database typed in a small masked box; nullopt
    // when the box is cancelled.
    virtual std::optional<std::string> AskPassword(const std::string& prompt, int maxLength) = 0;
    // The language of the boxes' own texts (titles, standard buttons): 'F' or 'E'.
    virtual void SetLanguage(char languageFlag) = 0;
};

}  // namespace morvane
