#pragma once
#include "base/dialog_service.h"

namespace morvane {

// The real boxes and choosers, owned by the active window.
class QtDialogService : public DialogService {
public:
    // applicationTitle is the caption of the plain message box.
    explicit QtDialogService(std::string applicationTitle);

    DialogAnswer Message(MessageKind kind, const std::string& text, MessageButtons buttons) override;
    std::optional<std::string> OpenFileName(const FileChoice& choice) override;
    std::optional<std::string> SaveFileName(const FileChoice& choice) override;
    void Beep(BeepKind kind) override;
    void ProcessEvents() override;
    void Sleep(int milliseconds) override;

private:
    std::string applicationTitle_;
};

}  // namespace morvane
