#pragma once
// The titles window of the bulletin: two titles, and two OK buttons, the first
// previewing and the second printing. The boxes keep their text for the run.
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace morvane {

class TForm11 : public QWidget {
    Q_OBJECT
public:
    explicit TForm11(QWidget* parent = nullptr);

    void FormShow();
    void Edit1et2KeyUp();

    QLabel *Label1{}, *Label2{};
    QLineEdit *Edit1{}, *Edit2{};
    QToolButton *BitBtn1{}, *BitBtn2{};

signals:
    void PreviewAsked();  // BitBtn1Click
    void PrintAsked();    // BitBtn2Click

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace morvane
