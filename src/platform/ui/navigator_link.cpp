/*
 * Runs the action of a pressed navigator button on the data source and keeps the buttons enabled
 * or disabled to match. Press announces the button, has Act do the work and reports success, while
 * changes signalled by the source lead to UpdateButtons, which reads position and state afresh.
 * Moves, posting and cancelling go through the source; inserting, editing and deleting a record
 * call the dataset itself.
 */
#include "platform/ui/navigator_link.h"

#include <QToolButton>

#include "base/dialog_service.h"

namespace morvane {

NavigatorLink::NavigatorLink(DBNavigator& navigator, DataSource& source, QObject* parent)
    : QObject(parent), navigator_(&navigator), source_(source) {
    // The navigator reports BeforeAction and then Clicked for one press; the
    // action runs on the first so that hooks on the navigator's own Clicked
    // come after it.
    connect(&navigator, &DBNavigator::BeforeAction, this, [this](NavigateButton b) { Press(b); });
    connect(&source_, &DataSource::stateChanged, this, &NavigatorLink::UpdateButtons);
    connect(&source_, &DataSource::recordSetChanged, this, &NavigatorLink::UpdateButtons);
    connect(&source_, &DataSource::currentChanged, this, &NavigatorLink::UpdateButtons);
    // Sets the buttons for the present state, since the signals tell only of later changes.
    UpdateButtons();
}

bool NavigatorLink::Press(NavigateButton button) {
    // With no active source the press ends before either signal is sent.
    if (!source_.Active()) return false;
    emit beforeAction(button);
    // A beforeAction is therefore not always followed by clicked, for instance when a deletion is
    // declined.
    if (!Act(button)) return false;
    emit clicked(button);
    return true;
}

bool NavigatorLink::Act(NavigateButton button) {
    dataset::Dataset& ds = source_.Dataset();
    switch (button) {
        case NavigateButton::First:
            return source_.First();
        case NavigateButton::Prior:
            return source_.Prior();
        case NavigateButton::Next:
            return source_.Next();
        case NavigateButton::Last:
            return source_.Last();
        case NavigateButton::Insert:
            // A refusal here stops the insertion before the dataset is touched.
            if (!source_.CheckEdits()) return false;
            try {
                ds.Insert();
            } catch (const dataset::DatasetError& e) {
                source_.Dialogs().Message(MessageKind::Error, e.what(), MessageButtons::Ok);
                return false;
            }
            return true;
        case NavigateButton::Delete:
            if (ds.RecordCount() == 0) return false;
            // With confirmation off, the short circuit skips the box. An answer other than Ok
            // leaves the record, and an edit in progress, as they were.
            if (confirmDelete_ && source_.Dialogs().Message(MessageKind::Confirmation,
                                                            DeleteRecordQuestion(source_.LanguageFlag()),
                                                            MessageButtons::OkCancel) != DialogAnswer::Ok)
                return false;
            {
                // A record being typed goes with it, refused text included; a new
                // one only has to be dropped.
                const bool inserting = ds.State() == dataset::DatasetState::Insert;
                // The state is read before this call because cancelling ends the insertion. Read
                // afterwards, it would no longer tell a new record from a stored one, and the
                // deletion below could hit a stored record.
                source_.Cancel();
                if (inserting) return true;
                try {
                    ds.Delete();
                } catch (const dataset::DatasetError& e) {
                    source_.Dialogs().Message(MessageKind::Error, e.what(), MessageButtons::Ok);
                    return false;
                }
                return true;
            }
        case NavigateButton::Edit:
            if (ds.RecordCount() == 0) return false;
            ds.Edit();
            return true;
        case NavigateButton::Post:
            // With nothing being edited the press counts as not done, so clicked is not sent.
            if (!source_.Editing()) return false;
            return source_.Post();
        case NavigateButton::Cancel:
            if (!source_.Editing()) return false;
            source_.Cancel();
            return true;
        case NavigateButton::Refresh:
            return source_.Refresh();
    }
    return false;
}

void NavigatorLink::UpdateButtons() {
    // The QPointer turns null once the navigator is destroyed, while the source may still signal
    // this link.
    if (!navigator_) return;
    const bool active = source_.Active();
    const dataset::Dataset& ds = source_.Dataset();
    const int count = active ? ds.RecordCount() : 0;
    // The row counts from 0: with 5 records, RecNo 5 gives row 4, which equals count - 1 and
    // disables Next and Last.
    const int row = active ? ds.RecNo() - 1 : -1;
    const bool editing = source_.Editing();
    // An empty dataset counts as being at both ends, so the four moves are disabled together.
    const bool atFirst = count == 0 || row <= 0 || ds.Bof();
    const bool atLast = count == 0 || row >= count - 1 || ds.Eof();
    auto set = [this](NavigateButton b, bool enabled) { navigator_->Button(b)->setEnabled(enabled); };
    set(NavigateButton::First, active && !atFirst);
    set(NavigateButton::Prior, active && !atFirst);
    set(NavigateButton::Next, active && !atLast);
    set(NavigateButton::Last, active && !atLast);
    set(NavigateButton::Insert, active);
    set(NavigateButton::Delete, active && count > 0);
    set(NavigateButton::Edit, active && !editing && count > 0);
    set(NavigateButton::Post, editing);
    set(NavigateButton::Cancel, editing);
    set(NavigateButton::Refresh, active);
}

}  // namespace morvane
