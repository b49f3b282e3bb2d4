#pragma once
// The field text editor: a large multi-line editor for the long value of one
// text field. A tool window that stays on top and leaves the main window
// usable; hiding it hands the text back (TextEditorHidden).
#include <QWidget>
#include <string>

class QPlainTextEdit;

namespace morvane {

class FieldTextWindow : public QWidget {
    Q_OBJECT
public:
    explicit FieldTextWindow(QWidget* parent = nullptr);

    // Caption and text (core text, line breaks as CR LF); the memo's
    // modified mark is cleared.
    void Fill(const std::string& caption, const std::string& text, int maxLength);
    // The text in its stored form.
    std::string Text() const;
    bool Modified() const;
    int MaxLength() const { return maxLength_; }

    void FinishOnDoubleClick();

    QPlainTextEdit* textEditor{};

signals:
    // TextEditorHidden: the window was hidden, by a double click in the memo or its close button.
    void hidden();

protected:
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int maxLength_ = 4000;
    bool filling_ = false;
};

}  // namespace morvane
