#include "finding/sort_controller.h"

#include <QToolButton>

#include "finding/filtering.h"
#include "view/record_view_controller.h"

namespace morvane::finding {

SortController::SortController(const SortControls& controls, const MainWindowContext& context,
                               view::RecordViewController& recordView)
    : QObject(&context.Window), controls_(controls), context_(context), recordView_(recordView) {
    for (int field = 0; field < kUserFieldCount; ++field)
        connect(Button(field), &QToolButton::clicked, this, [this, field] { SortByField(field); });
    connect(&recordView_, &view::RecordViewController::fieldsLaidOut, this, &SortController::FieldsLaidOut);
    connect(&recordView_, &view::RecordViewController::gridExtendedChanged, this,
            &SortController::GridExtendedChanged);
}

void SortController::SortByField(int field) {
    dataset::Dataset& data = context_.Data;
    if (data.Active()) {
        // Reordering moves away from the record being typed in; a value the
        // field refused must not be dropped on the way.
        if (!context_.Source.CheckEdits()) return;
        try {
            data.SetIndexFieldNames(SortFieldList(field));
        } catch (const dataset::DatasetError& e) {
            context_.Dialogs.Message(MessageKind::Error, e.what(), MessageButtons::Ok);
            return;
        }
    }
    // Hidden buttons of undefined fields are enabled too, and stay hidden.
    for (int other = 0; other < kUserFieldCount; ++other) Button(other)->setEnabled(other != field);
}

void SortController::FieldsLaidOut() {
    Button(0)->setEnabled(false);
    Button(1)->setEnabled(true);
    for (int field = 0; field < kUserFieldCount; ++field) {
        const bool shown = recordView_.FieldShown(field);
        Button(field)->setVisible(shown);
        if (shown && field >= 2) Button(field)->setEnabled(true);
    }
}

void SortController::GridExtendedChanged(bool extended) {
    for (int field = 0; field < kUserFieldCount; ++field) {
        if (extended) {
            Button(field)->hide();
            continue;
        }
        if (!recordView_.FieldShown(field)) continue;
        Button(field)->show();
        // The buttons of F01 and F02 keep their state: it marks the current order.
        if (field >= 2) Button(field)->setEnabled(true);
    }
}

}  // namespace morvane::finding
