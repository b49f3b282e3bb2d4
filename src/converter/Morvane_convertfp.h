#pragma once
// The converter's one window.
#include <QMainWindow>

namespace morvane::converter {

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
};

}  // namespace morvane::converter
