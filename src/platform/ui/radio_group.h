#pragma once
// A titled group of mutually exclusive choices with an item index.
#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace morvane {

class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroup(QWidget* parent = nullptr, Qt::Orientation orientation = Qt::Vertical);

    void SetItems(const QStringList& items);
    void SetItemText(int index, const QString& text);
    QString ItemText(int index) const;
    int ItemCount() const;
    int ItemIndex() const;  // -1 when nothing is chosen
    void SetItemIndex(int index);
    QRadioButton* Item(int index) const;

signals:
    // A choice made by the user, not by SetItemIndex.
    void Clicked();

private:
    QButtonGroup* group_;
};

}  // namespace morvane
