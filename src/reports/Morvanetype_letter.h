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

class TForm14 : public QWidget {
    Q_OBJECT
public:
    TForm14(const MainWindowContext& context, QWidget* parent = nullptr);

    void ApplyLanguage(char languageFlag);
    // The body as the mailing letter prints it.
    std::shared_ptr<const richtext::RichDocument> Body() const;

    void FormShow();
    void RichEdit6Change();
    void ToolButton1Click();
    void ToolButton2Click();
    void ToolButton3Click();
    void ToolButton4Click();
    void ToolButton5Click();
    void ToolButton6Click();
    void ToolButton8Click();
    void ToolButton10Click();
    void ToolButton11Click();
    void ToolButton13Click();
    void ToolButton14Click();
    void ToolButton15Click();
    void ToolButton17Click();
    void ToolButton18Click();
    void ToolButton19Click();
    void ToolButton21Click();

    // Where ToolButton17 prints: the default printer, or what a test gives.
    void SetPrinterFactory(reports::PrinterFactory factory) { printers_ = std::move(factory); }

    QTextEdit* RichEdit6{};
    QToolButton *ToolButton1{}, *ToolButton2{}, *ToolButton3{}, *ToolButton4{}, *ToolButton5{},
        *ToolButton6{}, *ToolButton8{}, *ToolButton10{}, *ToolButton11{}, *ToolButton13{}, *ToolButton14{},
        *ToolButton15{}, *ToolButton17{}, *ToolButton18{}, *ToolButton19{}, *ToolButton21{};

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
