#pragma once
// The letter editor: the body of the mailing letters, with its formatting
// toolbar, saved beside the database as rich text, loaded from a text or RTF
// file, printed alone. Hidden and shown, never rebuilt: the body lives for
// the whole run.
#include <QWidget>
#include <array>
#include <memory>
#include <string_view>

#include "platform/richtext/rich_document.h"
#include "platform/ui/main_window_context.h"
#include "reports/report_printer_qt.h"

class QTextCharFormat;
class QTextEdit;
class QToolButton;

namespace morvane {

class LetterEditorWindow : public QWidget {
    Q_OBJECT
public:
    LetterEditorWindow(const MainWindowContext& context, QWidget* parent = nullptr);

    void ApplyLanguage(char languageFlag);
    // The body as the mailing letter prints it.
    std::shared_ptr<const richtext::RichDocument> Body() const;

    void PrepareForShow();
    void BodyChanged();
    void UseStandardFont();
    void ToggleBold();
    void ColourRed();
    void ColourBlue();
    void ColourGreen();
    void ToggleUnderline();
    void ToggleItalic();
    void EraseSelection();
    void UndoOrRedo();
    void CutSelection();
    void CopySelection();
    void PasteClipboard();
    void PrintBody();
    void SaveBody();
    void OpenBody();
    void Done();

    // Where printButton prints: the default printer, or what a test gives.
    void SetPrinterFactory(reports::PrinterFactory factory) { printers_ = std::move(factory); }

    QTextEdit* bodyEditor{};
    QToolButton *standardFontButton{}, *boldButton{}, *redButton{}, *blueButton{}, *greenButton{},
        *underlineButton{}, *italicButton{}, *eraseButton{}, *undoButton{}, *cutButton{}, *copyButton{},
        *pasteButton{}, *printButton{}, *saveButton{}, *openButton{}, *doneButton{};

signals:
    void Shown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ApplyToSelection(const QTextCharFormat& format);
    void LoadBody(std::string_view bytes);
    const MainWindowContext context_;
    bool undoneLast_ = false;
    bool undoing_ = false;
    reports::PrinterFactory printers_;
};

}  // namespace morvane
