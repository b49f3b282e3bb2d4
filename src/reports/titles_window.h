#pragma once
// The titles window of the bulletin: two titles, and two OK buttons, the first
// previewing and the second printing. The boxes keep their text for the run.
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace morvane {

class TitlesWindow : public QWidget {
    Q_OBJECT
public:
    explicit TitlesWindow(QWidget* parent = nullptr);

    void PrepareForShow();
    void TitlesEdited();

    QLabel *firstTitleLabel{}, *secondTitleLabel{};
    QLineEdit *firstTitleBox{}, *secondTitleBox{};
    QToolButton *previewButton{}, *printButton{};

signals:
    void PreviewAsked();
    void PrintAsked();

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace morvane
