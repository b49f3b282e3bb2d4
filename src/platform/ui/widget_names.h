#pragma once
// What every window does to the controls it builds: name them as the designer
// did, so that a name in a handler leads to the control, and colour them.
#include <QColor>
#include <QPalette>
#include <QString>
#include <QWidget>

namespace morvane {

// Colours of the design that more than one window uses.
inline const QColor kAqua{0x00, 0xFF, 0xFF};

template <class W>
W* Named(W* widget, const char* designerName) {
    widget->setObjectName(QString::fromLatin1(designerName));
    return widget;
}

inline void SetRole(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette p = widget->palette();
    p.setColor(role, colour);
    widget->setPalette(p);
}

}  // namespace morvane
