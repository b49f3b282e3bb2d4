#pragma once
// The main window's small services: the about window, the help guide and the
// skin button. Each window is made once, with the main window.
#include <QObject>
#include <memory>
#include <string>

#include "platform/ui/main_window_context.h"

class QToolButton;

namespace morvane {

class HelpViewer;
class SkinEngine;
class AboutWindow;
class MessageWindow;

struct AuxiliaryControls {
    QToolButton* aboutButton = nullptr;  // about
    QToolButton* helpButton = nullptr;   // help
    QToolButton* skinButton = nullptr;   // skin number
};

class AuxiliaryController : public QObject {
    Q_OBJECT
public:
    AuxiliaryController(const AuxiliaryControls& controls, const MainWindowContext& context,
                        SkinEngine& skins);
    ~AuxiliaryController() override;

    void ShowAbout();
    void ShowHelp();
    void NextSkin();
    // The windows' texts in the language of the flag.
    void ApplyLanguage(char languageFlag);

    // The help file of the language of the flag, in the installation folder.
    std::string HelpFilePath(char languageFlag) const;

    AboutWindow& About() { return *about_; }
    MessageWindow& MessageBox() { return *messageBox_; }
    HelpViewer& Help() { return *help_; }

private:
    const AuxiliaryControls controls_;
    const MainWindowContext context_;
    SkinEngine& skins_;
    // Owned here rather than by the main window: top-level windows of their own.
    std::unique_ptr<AboutWindow> about_;
    std::unique_ptr<MessageWindow> messageBox_;
    std::unique_ptr<HelpViewer> help_;
};

}  // namespace morvane
