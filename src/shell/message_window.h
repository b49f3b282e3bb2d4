#pragma once
// The message box window: caption "Morvane", four lines of text and two
// buttons. It is made at start-up with the other windows; no command of the
// program shows it today.
#include <QDialog>
#include <array>
#include <string>

class QLabel;
class QPushButton;

namespace morvane {

class MessageWindow : public QDialog {
    Q_OBJECT
public:
    explicit MessageWindow(QWidget* parent = nullptr);

    // Core text, one line per label; the window grows no further lines.
    void SetLines(const std::array<std::string, 4>& lines);

    std::array<QLabel*, 4> lineLabels{};  // object names Label1..Label4
    QPushButton *okButton{}, *cancelButton{};
};

}  // namespace morvane
