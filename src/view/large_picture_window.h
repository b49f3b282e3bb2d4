#pragma once
// The large picture window: the picture of the main window at its natural
// size. A tool window that stays on top; it is computed when shown and does
// not follow the current record while it stays open.
#include <QWidget>
#include <functional>
#include <string>

class QScrollArea;

namespace morvane {
class PictureBox;
namespace view {
class PictureDecoder;
}

class LargePictureWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlot = 200;

    // currentPicturePath gives CurrentPicturePath (a path string) when shown.
    LargePictureWindow(std::function<std::string()> currentPicturePath, view::PictureDecoder& decoder,
                       QWidget* parent = nullptr);

    void PrepareForShow();
    void HideOnDoubleClick();

    PictureBox* pictureBox{};

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Show(const QImage& picture);

    std::function<std::string()> currentPicturePath_;
    view::PictureDecoder& decoder_;
    QScrollArea* scroll_{};
    int ticket_ = 0;
};

}  // namespace morvane
