#include "finding/sort_controller.h"

#include <QToolButton>

#include "base/dialog_service.h"
#include "finding/filtering.h"
#include "shell/Morvanefp.h"

namespace morvane::finding {

SortController::SortController(TForm1& form) : QObject(&form), form_(form) {
    for (int field = 0; field < kUserFieldCount; ++field)
        connect(form_.FieldRowAt(field).SortButton, &QToolButton::clicked, this,
                [this, field] { SortButtonClick(field); });
}

void SortController::SortButtonClick(int field) {
    dataset::Dataset& data = form_.ClientDataSet1;
    if (data.Active()) {
        // Reordering moves away from the record being typed in; a value the
        // field refused must not be dropped on the way.
        if (!form_.DataSource1->CheckEdits()) return;
        try {
            data.SetIndexFieldNames(SortFieldList(field));
        } catch (const dataset::DatasetError& e) {
            form_.Dialogs().Message(MessageKind::Error, e.what(), MessageButtons::Ok);
            return;
        }
    }
    // Hidden buttons of undefined fields are enabled too, and stay hidden.
    for (int other = 0; other < kUserFieldCount; ++other)
        form_.FieldRowAt(other).SortButton->setEnabled(other != field);
}

}  // namespace morvane::finding
