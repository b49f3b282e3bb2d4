/*
 * Signals just before the list opens and just after it closes.
 */
#include "platform/ui/pick_list_box.h"

namespace morvane {

void PickListBox::showPopup() {
    emit dropDown();
    QComboBox::showPopup();
}

void PickListBox::hidePopup() {
    QComboBox::hidePopup();
    emit closeUp();
}

}  // namespace morvane
