/*
 * Connects three buttons of the main window to the about window, the help viewer and the choice of
 * skin. The windows are made once in the constructor and are then only shown, raised or given new
 * texts. Language, skin number and installation folder come from the shared session state, so a
 * change made there is seen at the next click.
 */
#include "shell/auxiliary_controller.h"

#include <QToolButton>

#include "base/configuration.h"
#include "base/dialog_service.h"
#include "base/file_path.h"
#include "base/texts.h"
#include "platform/os/help_viewer.h"
#include "platform/ui/apply_texts.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/skin_engine.h"
#include "shell/about_window.h"
#include "shell/message_window.h"

namespace morvane {

// The callback given to AboutWindow refers to the session state itself, not to a copy of the flag,
// so it returns the language in force at the time of the call.
AuxiliaryController::AuxiliaryController(const AuxiliaryControls& controls, const MainWindowContext& context,
                                         SkinEngine& skins)
    : QObject(&context.Window),
      controls_(controls),
      context_(context),
      skins_(skins),
      about_(std::make_unique<AboutWindow>([&state = context.State] { return state.LanguageFlag; })),
      messageBox_(std::make_unique<MessageWindow>()),
      help_(std::make_unique<HelpViewer>()) {
    connect(controls_.aboutButton, &QToolButton::clicked, this, &AuxiliaryController::ShowAbout);
    connect(controls_.helpButton, &QToolButton::clicked, this, &AuxiliaryController::ShowHelp);
    connect(controls_.skinButton, &QToolButton::clicked, this, &AuxiliaryController::NextSkin);
}

// Defined here because the header only declares the window classes, and unique_ptr needs the
// complete types to delete them.
AuxiliaryController::~AuxiliaryController() = default;

void AuxiliaryController::ShowAbout() {
    about_->setWindowTitle(ToQString(Text(TextId::AboutCaption, context_.State.LanguageFlag)));
    about_->show();
    about_->raise();
}

// The name is appended to InstallFolder as it stands, so the folder must already end with a
// separator. A flag other than 'F' selects the English file.
std::string AuxiliaryController::HelpFilePath(char languageFlag) const {
    return context_.State.InstallFolder + (languageFlag == 'F' ? "Morvane_FR.hlp" : "Morvane_Eng.hlp");
}

void AuxiliaryController::ShowHelp() {
    const char flag = context_.State.LanguageFlag;
    const std::string file = HelpFilePath(flag);
    if (help_->OpenAtContents(PathToQString(file))) {
        help_->show();
        help_->raise();
        help_->activateWindow();
        return;
    }
    context_.Window.showMinimized();
    context_.Dialogs.ShowMessage(FillInPath(Text(TextId::HelpCannotOpen, flag), file));
}

void AuxiliaryController::NextSkin() {
    SessionState& state = context_.State;
    // Steps through 0, 1 and so on up to kNoSkin, which means no skin, then back to 0. A value
    // beyond kNoSkin also restarts at 0.
    state.SkinIndex = state.SkinIndex >= kNoSkin ? 0 : state.SkinIndex + 1;
    const char character = SkinCharacterFromIndex(state.SkinIndex);
    if (state.SkinIndex < kNoSkin) {
        skins_.Load(state.SkinIndex);
        skins_.Activate();
    } else {
        skins_.Deactivate();
    }
    controls_.skinButton->setText(QString(QChar::fromLatin1(character)));
    // A failed write is only reported: the new skin stays active and the button keeps its new
    // character.
    if (!WriteSkinCharacter(FsPath(state.InstallFolder) / kConfigurationFileName, character))
        context_.Dialogs.ShowMessage(Text(TextId::ConfigCannotWrite, state.LanguageFlag));
}

void AuxiliaryController::ApplyLanguage(char languageFlag) {
    ApplyControlTexts(messageBox_.get(), ControlTexts("TForm15"), languageFlag);
    about_->setWindowTitle(ToQString(Text(TextId::AboutCaption, languageFlag)));
    // PrepareForShow reads the flag from the session state, not from this parameter, so the state
    // must hold the new language before this call.
    if (about_->isVisible()) about_->PrepareForShow();
    help_->SetTexts(
        ToQString(Text(TextId::HelpBack, languageFlag)), ToQString(Text(TextId::HelpForward, languageFlag)),
        ToQString(Text(TextId::HelpFind, languageFlag)), ToQString(Text(TextId::HelpContents, languageFlag)));
}

}  // namespace morvane
