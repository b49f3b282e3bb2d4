/*
 * Puts a table of texts on the widgets of a window. Each row names a control, a property and
 * perhaps an item index; the control is looked up by object name, the text is taken for the wanted
 * language, and the property picks how it is set. The widget's real type is found by qobject_cast,
 * and a row that fits no case ends in Fail, which throws. Rows are applied in order, so those
 * before a failing one stay applied.
 */
#include "platform/ui/apply_texts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTableWidget>
#include <QWidget>
#include <stdexcept>

#include "platform/ui/db_navigator.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/radio_group.h"

namespace morvane {
namespace {

[[noreturn]] void Fail(const ControlText& row, const char* why) {
    throw std::logic_error(row.Window + "." + (row.Control.empty() ? std::string("caption") : row.Control) +
                           ": " + why);
}

void SetCaption(QWidget* control, const ControlText& row, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(control)) return label->setText(text);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->setText(text);
    if (auto* group = qobject_cast<QGroupBox*>(control)) return group->setTitle(text);
    // Tested last: a control that is none of the types above takes a caption only if it is a
    // window, where the text becomes the title.
    if (control->isWindow()) return control->setWindowTitle(text);
    Fail(row, "has no caption");
}

void SetItemText(QWidget* control, const ControlText& row, const QString& text) {
    if (auto* group = qobject_cast<RadioGroup*>(control); group && row.Index < group->ItemCount())
        return group->SetItemText(row.Index, text);
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && row.Index < combo->count())
        return combo->setItemText(row.Index, text);
    // A table's items are its column headings.
    if (auto* table = qobject_cast<QTableWidget*>(control); table && row.Index < table->columnCount()) {
        // A column may have no heading item yet, and then there is nothing to set the text on. The
        // table takes ownership of the new item.
        if (!table->horizontalHeaderItem(row.Index))
            table->setHorizontalHeaderItem(row.Index, new QTableWidgetItem);
        return table->horizontalHeaderItem(row.Index)->setText(text);
    }
    Fail(row, "has no such item");
}

}  // namespace

void ApplyControlTexts(QWidget* window, const std::vector<ControlText>& rows, char languageFlag) {
    for (const ControlText& row : rows) {
        // An empty name means the window itself, which findChild would not return because it
        // searches descendants only.
        QWidget* control =
            row.Control.empty() ? window : window->findChild<QWidget*>(QString::fromStdString(row.Control));
        if (!control) Fail(row, "no such control");
        const QString text = ToQString(row.For(languageFlag));
        switch (row.Property) {
            case TextProperty::Caption:
                SetCaption(control, row, text);
                break;
            case TextProperty::Hint:
                control->setToolTip(text);
                break;
            case TextProperty::ItemText:
                SetItemText(control, row, text);
                break;
            case TextProperty::ItemHint:
                // Only a navigator has hints for its parts. Another type of control, or an index
                // outside 0 to kButtonCount - 1, falls through to Fail.
                if (auto* navigator = qobject_cast<DBNavigator*>(control);
                    navigator && row.Index >= 0 && row.Index < DBNavigator::kButtonCount) {
                    navigator->SetButtonHint(row.Index, text);
                    break;
                }
                Fail(row, "has no such sub-button");
        }
    }
}

}  // namespace morvane
