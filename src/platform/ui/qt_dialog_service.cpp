/*
 * Shows message boxes, file choosers and a password prompt with Qt, translating between Qt's
 * values and the program's own types. Each dialog takes the active window as its parent and blocks
 * the caller until it is answered. The language flag selects the box titles and, through a
 * translator installed for the whole application, Qt's own texts. Core text and file paths go
 * through different conversions, because they are encoded differently.
 */
#include "platform/ui/qt_dialog_service.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QThread>
#include <QTranslator>
#include <memory>

#include "base/texts.h"
#include "platform/os/beep.h"
#include "platform/ui/file_filter.h"
#include "platform/ui/qt_text.h"

namespace morvane {
namespace {

QMessageBox::StandardButtons ButtonsOf(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::Ok:
            return QMessageBox::Ok;
        case MessageButtons::OkAbort:
            return QMessageBox::Ok | QMessageBox::Abort;
        case MessageButtons::Yes:
            return QMessageBox::Yes;
        case MessageButtons::YesCancel:
            return QMessageBox::Yes | QMessageBox::Cancel;
        case MessageButtons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
    }
    // Each enumerator returns above; this covers only a value outside the enumeration.
    return QMessageBox::Ok;
}

DialogAnswer AnswerOf(int button, MessageButtons buttons) {
    switch (button) {
        case QMessageBox::Ok:
            return DialogAnswer::Ok;
        case QMessageBox::Yes:
            return DialogAnswer::Yes;
        case QMessageBox::Abort:
            return DialogAnswer::Abort;
        case QMessageBox::Cancel:
            return DialogAnswer::Cancel;
        default:
            break;
    }
    // Closed with the window's close box.
    switch (buttons) {
        // The answer is always one that the box offered: a lone Ok or Yes stands for itself,
        // OkAbort gives Abort, and the two sets with a Cancel button reach the default.
        case MessageButtons::Ok:
            return DialogAnswer::Ok;
        case MessageButtons::Yes:
            return DialogAnswer::Yes;
        case MessageButtons::OkAbort:
            return DialogAnswer::Abort;
        default:
            return DialogAnswer::Cancel;
    }
}

QFileDialog::Options OptionsOf(const FileChoice& choice) {
    QFileDialog::Options options;
    // Qt asks before overwriting unless told not to, so the option is the reverse of the field.
    if (!choice.OverwritePrompt) options |= QFileDialog::DontConfirmOverwrite;
    return options;
}

std::optional<std::string> RunChooser(const FileChoice& choice, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(QApplication::activeWindow(), ToQString(choice.Title),
                       PathToQString(choice.InitialFolder), ToQString(QtFileFilter(choice.Filter)));
    dialog.setAcceptMode(mode);
    // Opening needs a file that exists, while saving must also accept a new name.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOptions(OptionsOf(choice));
    if (!choice.DefaultExtension.empty()) dialog.setDefaultSuffix(ToQString(choice.DefaultExtension));
    if (!choice.FileName.empty()) dialog.selectFile(PathToQString(choice.FileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // Qt uses forward slashes on every platform, so the path is changed to the native form before
    // it leaves.
    return PathFromQString(QDir::toNativeSeparators(dialog.selectedFiles().first()));
}

}  // namespace

QtDialogService::QtDialogService(std::string applicationTitle)
    : applicationTitle_(std::move(applicationTitle)) {}

QtDialogService::~QtDialogService() {
    // The translator serves the whole application, so it is withdrawn together with the service
    // that installed it.
    if (translator_) QCoreApplication::removeTranslator(translator_.get());
}

DialogAnswer QtDialogService::Message(MessageKind kind, const std::string& text, MessageButtons buttons) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Stays the title of a plain box; the other kinds replace it with a text in the current
    // language.
    QString title = ToQString(applicationTitle_);
    switch (kind) {
        case MessageKind::Plain:
            break;
        case MessageKind::Error:
            icon = QMessageBox::Critical;
            title = ToQString(Text(TextId::BoxTitleError, language_));
            break;
        case MessageKind::Warning:
            icon = QMessageBox::Warning;
            title = ToQString(Text(TextId::BoxTitleWarning, language_));
            break;
        case MessageKind::Information:
            icon = QMessageBox::Information;
            title = ToQString(Text(TextId::BoxTitleInformation, language_));
            break;
        case MessageKind::Confirmation:
            icon = QMessageBox::Question;
            title = ToQString(Text(TextId::BoxTitleConfirmation, language_));
            break;
    }
    QMessageBox box(icon, title, ToQString(text), ButtonsOf(buttons), QApplication::activeWindow());
    return AnswerOf(box.exec(), buttons);
}

std::optional<std::string> QtDialogService::OpenFileName(const FileChoice& choice) {
    return RunChooser(choice, QFileDialog::AcceptOpen);
}

std::optional<std::string> QtDialogService::SaveFileName(const FileChoice& choice) {
    return RunChooser(choice, QFileDialog::AcceptSave);
}

void QtDialogService::Beep(BeepKind kind) {
    // The qualified name reaches the free function; a bare Beep would find this method and call
    // itself without end.
    morvane::Beep(kind);
}

void QtDialogService::ProcessEvents() {
    // Handlers can run inside this call, so the caller's state must be fit for them.
    QCoreApplication::processEvents();
}

void QtDialogService::Sleep(int milliseconds) {
    // Blocks the calling thread without handling events. The count must not be negative, as the
    // cast would make it huge.
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

std::optional<std::string> QtDialogService::AskPassword(const std::string& prompt, int maxLength) {
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(ToQString(applicationTitle_));
    dialog.setLabelText(ToQString(prompt));
    dialog.setTextEchoMode(QLineEdit::Password);
    // QInputDialog offers no length limit, so its line edit is looked up and limited directly. The
    // edit is made on demand, which is why the echo mode is set first.
    if (auto* box = dialog.findChild<QLineEdit*>()) box->setMaxLength(maxLength);
    // Cancelling gives nullopt, whereas accepting an empty entry gives an empty string, so callers
    // can tell the two apart.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return FromQString(dialog.textValue());
}

void QtDialogService::SetLanguage(char languageFlag) {
    language_ = languageFlag;
    // The old translator goes first, so choosing French twice does not stack two, and another flag
    // falls back to English.
    if (translator_) {
        QCoreApplication::removeTranslator(translator_.get());
        translator_.reset();
    }
    // Qt speaks English by itself.
    if (languageFlag != 'F') return;
    auto loaded = std::make_unique<QTranslator>();
    if (!loaded->load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;  // without the translations package the boxes stay in English
    // The application does not take ownership, so the translator is stored in the member, which
    // keeps it alive while installed.
    translator_ = std::move(loaded);
    QCoreApplication::installTranslator(translator_.get());
}

}  // namespace morvane
