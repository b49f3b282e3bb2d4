#pragma once
// A drop-down list that tells before it opens and after it closes, so that
// its owner can fill it at the last moment and widen it while it is open.
#include <QComboBox>

namespace morvane {

class PickListBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    void showPopup() override;
    void hidePopup() override;

signals:
    void dropDown();
    void closeUp();
};

}  // namespace morvane
