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
#include "shell/Morvaneabout.h"
#include "shell/Morvanefs8.h"

namespace morvane {

AuxiliaryController::AuxiliaryController(const AuxiliaryControls& controls, const MainWindowContext& context,
                                         SkinEngine& skins)
    : QObject(&context.Window),
      controls_(controls),
      context_(context),
      skins_(skins),
      about_(std::make_unique<TForm7>([&state = context.State] { return state.LanguageFlag; })),
      messageBox_(std::make_unique<TForm15>()),
      help_(std::make_unique<HelpViewer>()) {
    connect(controls_.BitBtn1, &QToolButton::clicked, this, &AuxiliaryController::About_click);
    connect(controls_.ToolButton20, &QToolButton::clicked, this, &AuxiliaryController::ToolButton20Click);
    connect(controls_.BitBtn2, &QToolButton::clicked, this, &AuxiliaryController::Skin_click);
}

AuxiliaryController::~AuxiliaryController() = default;

void AuxiliaryController::About_click() {
    about_->setWindowTitle(ToQString(Text(TextId::AboutCaption, context_.State.LanguageFlag)));
    about_->show();
    about_->raise();
}

std::string AuxiliaryController::HelpFilePath(char languageFlag) const {
    return context_.State.InstallFolder + (languageFlag == 'F' ? "Morvane_FR.hlp" : "Morvane_Eng.hlp");
}

void AuxiliaryController::ToolButton20Click() {
    const char flag = context_.State.LanguageFlag;
    const std::string file = HelpFilePath(flag);
    if (help_->OpenAtContents(PathToQString(file))) {
        help_->show();
        help_->raise();
        help_->activateWindow();
        return;
    }
    context_.Window.showMinimized();
    std::string message = Text(TextId::HelpCannotOpen, flag);
    message.replace(message.find("%s"), 2, PathToAnsi(file));
    context_.Dialogs.ShowMessage(message);
}

void AuxiliaryController::Skin_click() {
    SessionState& state = context_.State;
    state.SkinIndex = state.SkinIndex >= kNoSkin ? 0 : state.SkinIndex + 1;
    const char character = SkinCharacterFromIndex(state.SkinIndex);
    if (state.SkinIndex < kNoSkin) {
        skins_.Load(state.SkinIndex);
        skins_.Activate();
    } else {
        skins_.Deactivate();
    }
    controls_.BitBtn2->setText(QString(QChar::fromLatin1(character)));
    if (!WriteSkinCharacter(FsPath(state.InstallFolder) / kConfigurationFileName, character))
        context_.Dialogs.ShowMessage(Text(TextId::ConfigCannotWrite, state.LanguageFlag));
}

void AuxiliaryController::ApplyLanguage(char languageFlag) {
    ApplyControlTexts(messageBox_.get(), ControlTexts("TForm15"), languageFlag);
    about_->setWindowTitle(ToQString(Text(TextId::AboutCaption, languageFlag)));
    if (about_->isVisible()) about_->FormShow();
    help_->SetTexts(
        ToQString(Text(TextId::HelpBack, languageFlag)), ToQString(Text(TextId::HelpForward, languageFlag)),
        ToQString(Text(TextId::HelpFind, languageFlag)), ToQString(Text(TextId::HelpContents, languageFlag)));
}

}  // namespace morvane
