#pragma once
#include <memory>

#include "base/dialog_service.h"

class QTranslator;

namespace morvane {

// The real boxes and choosers, owned by the active window.
class QtDialogService : public DialogService {
public:
    // applicationTitle is the caption of the plain message box.
    explicit QtDialogService(std::string applicationTitle);
    ~QtDialogService() override;
    QtDialogService(const QtDialogService&) = delete;
    QtDialogService& operator=(const QtDialogService&) = delete;

    DialogAnswer Message(MessageKind kind, const std::string& text, MessageButtons buttons) override;
    std::optional<std::string> OpenFileName(const FileChoice& choice) override;
    std::optional<std::string> SaveFileName(const FileChoice& choice) override;
    void Beep(BeepKind kind) override;
    void ProcessEvents() override;
    void Sleep(int milliseconds) override;
    std::optional<std::string> AskPassword(const std::string& prompt, int maxLength) override;
    // Also loads Qt's own translations of that language (standard buttons,
    // file choosers), for the whole application.
    void SetLanguage(char languageFlag) override;

private:
    std::string applicationTitle_;
    char language_ = 'E';
    std::unique_ptr<QTranslator> translator_;  // installed while the language is French
};

}  // namespace morvane
