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

class TForm7 : public QWidget {
    Q_OBJECT
public:
    // The language flag is read when the window is shown.
    explicit TForm7(std::function<char()> languageFlag, QWidget* parent = nullptr);

    void FormShow();
    void BitBtn1Click();

    QLabel* Image1{};
    QTextEdit* RichEdit1{};
    QPushButton* BitBtn1{};

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::function<char()> languageFlag_;
};

}  // namespace morvane
