/*
 * Builds a column or row of radio buttons in a titled box and addresses them by index. The button
 * group keeps each index as the button's id and makes the choices exclusive, so lookups and the
 * current choice go through it, while the layout only places the buttons.
 */
#include "platform/ui/radio_group.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QRadioButton>

namespace morvane {

RadioGroup::RadioGroup(QWidget* parent, Qt::Orientation orientation)
    : QGroupBox(parent), group_(new QButtonGroup(this)) {
    QBoxLayout* layout = orientation == Qt::Vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(this))
                                                     : static_cast<QBoxLayout*>(new QHBoxLayout(this));
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    connect(group_, &QButtonGroup::idClicked, this, [this](int) { emit Clicked(); });
}

void RadioGroup::SetItems(const QStringList& items) {
    // buttons() returns its own list, so removing from the group does not disturb the loop.
    // Deleting a button also takes it out of the layout.
    for (QAbstractButton* b : group_->buttons()) {
        group_->removeButton(b);
        delete b;
    }
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        group_->addButton(button, i);
        layout()->addWidget(button);
    }
}

void RadioGroup::SetItemText(int index, const QString& text) {
    if (QRadioButton* b = Item(index)) b->setText(text);
}

QString RadioGroup::ItemText(int index) const {
    const QRadioButton* b = Item(index);
    return b ? b->text() : QString();
}

int RadioGroup::ItemCount() const {
    return static_cast<int>(group_->buttons().size());
}

int RadioGroup::ItemIndex() const {
    return group_->checkedId();
}

void RadioGroup::SetItemIndex(int index) {
    // An index without a button changes nothing, so -1 does not clear the choice.
    if (QRadioButton* b = Item(index)) b->setChecked(true);
}

QRadioButton* RadioGroup::Item(int index) const {
    return qobject_cast<QRadioButton*>(group_->button(index));
}

}  // namespace morvane
