#pragma once
// A picture box: the picture scaled down to fit, proportions kept, centred;
// a smaller picture is shown at its size. Clicks and double clicks are
// signals, as the picture windows react to both.
#include <QFrame>
#include <QImage>

namespace morvane {

class PictureBox : public QFrame {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    void SetPicture(const QImage& picture);
    void Clear();
    const QImage& Picture() const { return picture_; }
    bool HasPicture() const { return !picture_.isNull(); }
    // Where the picture lies inside the box, for the tests of the fit.
    QRect PictureRect() const;

signals:
    void clicked();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage picture_;
};

}  // namespace morvane
