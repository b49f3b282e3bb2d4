#pragma once
// The about window: a picture, the program's notice and an OK button. A tool
// window that stays on top; its text is filled in the current language each
// time it is shown.
#include <QWidget>
#include <functional>

class QLabel;
class QTextEdit;
class QPushButton;

namespace morvane {

class AboutWindow : public QWidget {
    Q_OBJECT
public:
    // The language flag is read when the window is shown.
    explicit AboutWindow(std::function<char()> languageFlag, QWidget* parent = nullptr);

    void PrepareForShow();
    void Dismiss();

    QLabel* picture{};
    QTextEdit* notice{};
    QPushButton* okButton{};

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::function<char()> languageFlag_;
};

}  // namespace morvane
