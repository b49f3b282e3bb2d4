/*
 * Keeps the canvas's size hint equal to the extent of its shown direct children. Adding, removing,
 * moving, resizing, showing or hiding a child leads to Measure, which tells the surrounding layout
 * only when the extent changes.
 */
#include "platform/ui/design_canvas.h"

#include <QChildEvent>
#include <QEvent>
#include <QRect>
#include <algorithm>

namespace morvane {

DesignCanvas::DesignCanvas(QWidget* parent) : QWidget(parent) {}

void DesignCanvas::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    // A widget being deleted no longer says it is one.
    if (event->removed()) {
        Measure();
    } else if (event->added() && event->child()->isWidgetType()) {
        event->child()->installEventFilter(this);
        Measure();
    }
}

void DesignCanvas::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Measure();
}

bool DesignCanvas::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            // A child moved to another parent can still have this filter, so its parent is
            // checked.
            if (watched->parent() == this) Measure();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void DesignCanvas::Measure() {
    QRect content;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && child->isVisibleTo(this)) content |= child->geometry();
    // right() is left + width - 1: a child at x 10, 50 wide, has right() 59 and needs 60. With no
    // child shown, right() is -1 and the extent 0.
    const QSize extent(std::max(0, content.right() + 1), std::max(0, content.bottom() + 1));
    if (extent == extent_) return;
    extent_ = extent;
    updateGeometry();
}

}  // namespace morvane
