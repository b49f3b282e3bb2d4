/*
 * Holds one image and paints it centred in the frame's inner area. Setting or clearing it requests
 * a repaint, which works out the target rectangle anew, so resizing needs no extra step.
 */
#include "platform/ui/picture_box.h"

#include <QMouseEvent>
#include <QPainter>

namespace morvane {

PictureBox::PictureBox(QWidget* parent) : QFrame(parent) {}

void PictureBox::SetPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void PictureBox::Clear() {
    picture_ = QImage();
    update();
}

QRect PictureBox::PictureRect() const {
    if (picture_.isNull()) return {};
    const QRect area = contentsRect();
    QSize size = picture_.size();
    // Only shrinks: in a 200x200 area a 400x100 picture becomes 200x50, while a 50x50 one is left
    // alone.
    if (size.width() > area.width() || size.height() > area.height())
        size.scale(area.size(), Qt::KeepAspectRatio);
    QRect r(QPoint(0, 0), size);
    r.moveCenter(area.center());
    return r;
}

void PictureBox::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (picture_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(PictureRect(), picture_);
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    // Letting go outside the box gives no click. The second release of a double click also arrives
    // here, so clicked is emitted twice around doubleClicked.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QFrame::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) emit doubleClicked();
}

}  // namespace morvane
