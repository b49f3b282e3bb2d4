#include "view/pick_list_controller.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QListView>

#include "base/field_rows.h"
#include "platform/ui/db_edit.h"
#include "platform/ui/pick_list_box.h"
#include "platform/ui/qt_text.h"
#include "view/record_view_controller.h"

namespace morvane::view {
namespace {

// Open, a list covers most of its field's editor, its right edge staying put.
constexpr int kOpenWidth = 273;

std::string FieldName(int field) {
    return kFieldRows.at(static_cast<std::size_t>(field)).Field;
}

}  // namespace

PickListController::PickListController(const PickListControls& controls, const MainWindowContext& context,
                                       RecordViewController& recordView)
    : QObject(&context.Window), controls_(controls), context_(context), recordView_(recordView) {
    for (int field = 0; field < kPickListCount; ++field) {
        PickListBox* list = controls_.PickLists.at(static_cast<std::size_t>(field));
        // Tens of thousands of values stay quick to show.
        if (auto* view = qobject_cast<QListView*>(list->view())) view->setUniformItemSizes(true);
        list->setMaxVisibleItems(20);
        connect(list, &PickListBox::dropDown, this, [this, field] { DropDown(field); });
        connect(list, &PickListBox::closeUp, this, [this, field] { CloseUp(field); });
        connect(list, &QComboBox::activated, this, [this, field](int index) { Select(field, index); });
        if (DbEdit* editor = controls_.Editors.at(static_cast<std::size_t>(field)))
            editor->installEventFilter(this);
    }
}

void PickListController::DropDown(int field) {
    const SessionState& state = context_.State;
    if (!state.DatabaseOpen) return;
    const std::size_t f = static_cast<std::size_t>(field);
    PickListBox* list = controls_.PickLists.at(f);
    closedGeometry_[f] = list->geometry();
    QRect open = list->geometry();
    open.setLeft(open.right() + 1 - kOpenWidth);
    list->setGeometry(open);
    list->raise();

    // A ciphered database is never written in the clear: its values come from
    // the records in memory, unless a plain save made the plain file the database.
    const bool savedPlain = state.SaveDone && !state.CipheredSaveDone;
    const bool fromMemory = (state.CipheredOpen || state.CipheredSaveDone) && !savedPlain;
    if (fromMemory) deciphered_[f] = PickListValues(DistinctValues(context_.Data, FieldName(field)));
    const std::vector<std::string>& values =
        fromMemory ? deciphered_[f] : cache_.Values(state.DataFilePath, FieldName(field));
    if (!fromMemory && filledFrom_[f] == &values && filledAtRead_[f] == cache_.FileReads() &&
        list->count() == int(values.size()))
        return;
    QStringList items;
    items.reserve(static_cast<qsizetype>(values.size()));
    for (const std::string& value : values) items << ToQString(value);
    list->clear();
    list->addItems(items);
    list->setCurrentIndex(-1);
    filledFrom_[f] = &values;
    filledAtRead_[f] = cache_.FileReads();
}

void PickListController::Select(int field, int index) {
    const SessionState& state = context_.State;
    if (state.ReadOnlyMark == 'P' || !state.DatabaseOpen) return;
    PickListBox* list = controls_.PickLists.at(static_cast<std::size_t>(field));
    DbEdit* editor = controls_.Editors.at(static_cast<std::size_t>(field));
    if (index < 0 || index >= list->count() || !editor) return;
    editor->setText(list->itemText(index));
    editor->Link().Typed();
    // The record is written at once, so that the grid shows the value, and
    // stays in edit mode as the user left it.
    if (!context_.Source.Post()) return;
    if (context_.Data.Active() && context_.Data.RecordCount() > 0) {
        try {
            context_.Data.Edit();
        } catch (const dataset::DatasetError&) {
        }
    }
    recordView_.MarkModified();
}

void PickListController::CloseUp(int field) {
    const std::size_t f = static_cast<std::size_t>(field);
    PickListBox* list = controls_.PickLists.at(f);
    if (closedGeometry_[f].isValid()) list->setGeometry(closedGeometry_[f]);
    // Closed, the list is only its arrow: no value of another record shows there.
    list->setCurrentIndex(-1);
}

bool PickListController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier)) {
            for (int field = 0; field < kPickListCount; ++field) {
                if (controls_.Editors.at(static_cast<std::size_t>(field)) != watched) continue;
                PickListBox* list = controls_.PickLists.at(static_cast<std::size_t>(field));
                if (!list->isVisible()) return false;
                list->setFocus();
                list->showPopup();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace morvane::view
