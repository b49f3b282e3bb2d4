/*
 * Runs the search for a word in F01 and the search through whole records. The second is one long
 * call: it moves the cursor to a match, then polls in WaitAtMatch, handling events, until a button
 * slot or a toolbar command sets a flag in the session state. Those slots therefore run inside the
 * search they steer. Another search can start there too, and generation_ lets the older one notice
 * and leave.
 */
#include "finding/search_controller.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "base/dialog_service.h"
#include "base/texts.h"
#include "finding/record_search.h"
#include "platform/ui/qt_text.h"
#include "view/record_view_controller.h"

namespace morvane::finding {

// The control pointers are used without a null check, so all must be set. recordView is held by
// reference and must outlive the controller.
SearchController::SearchController(const SearchControls& controls, const MainWindowContext& context,
                                   const view::RecordViewController& recordView)
    : QObject(&context.Window), controls_(controls), context_(context), recordView_(recordView) {
    connect(controls_.columnSearchButton, &QToolButton::clicked, this, &SearchController::SearchColumn);
    connect(controls_.databaseSearchButton, &QToolButton::clicked, this, &SearchController::SearchDatabase);
    connect(controls_.searchNextButton, &QToolButton::clicked, this, &SearchController::SearchNext);
    connect(controls_.abandonSearchButton, &QToolButton::clicked, this, &SearchController::AbandonSearch);
    // Enter in a search box is its button's click (nothing while the button is disabled).
    connect(controls_.columnSearchBox, &QLineEdit::returnPressed, controls_.columnSearchButton,
            &QToolButton::click);
    connect(controls_.databaseSearchBox, &QLineEdit::returnPressed, controls_.databaseSearchButton,
            &QToolButton::click);
}

void SearchController::SearchColumn() {
    DataSource& source = context_.Source;
    // Pending edits are checked before the cursor can move; if the check fails, the search ends
    // here and the cursor stays.
    if (!source.Active() || !source.CheckEdits()) return;
    const std::string word = FromQString(controls_.columnSearchBox->text());
    bool found = false;
    try {
        found = context_.Data.Locate("F01", word, {.caseInsensitive = true, .partialKey = true});
    } catch (const dataset::DatasetError& e) {
        context_.Dialogs.Message(MessageKind::Error, e.what(), MessageButtons::Ok);
        return;
    }
    if (!found)
        context_.Dialogs.Message(MessageKind::Information,
                                 FillIn(Text(TextId::ColumnOneNotFound, context_.State.LanguageFlag), word),
                                 MessageButtons::Ok);
}

// An empty word matches every record, so the search then stops at each one in turn. The word and
// the column order are taken once at the start; changes made during a wait count only for the next
// search.
void SearchController::SearchDatabase() {
    SessionState& state = context_.State;
    dataset::Dataset& data = context_.Data;
    DataSource& source = context_.Source;
    if (!source.Active()) return;
    const std::string word = FromQString(controls_.databaseSearchBox->text());
    // Counted before the first move, so an older waiting search gives way even if this one stops
    // at First().
    const int generation = ++generation_;
    if (!source.First()) return;
    state.RecordCount = data.RecordCount();
    const RecordSearch search(word, recordView_.ColumnFields());

    // The bound is read again before each record: a command run while the
    // search waits may change the count.
    int examined = 0;
    while (examined < state.RecordCount) {
        const int row = data.RecNo() - 1;
        if (row < 0) break;
        // The records between matches are skipped without moving through them.
        const int match = search.FindRow(data, row, row + (state.RecordCount - examined));
        if (match < 0) break;
        // With 100 records and a match at row 7, examined becomes 7 here and 8 after the wait; the
        // next pass then searches rows 8 to 99.
        examined += match - row;
        if (!source.MoveToRow(match)) {
            ShowIdle();
            return;
        }
        const Wake wake = WaitAtMatch(generation);
        // The buttons are left alone, because the newer search has already set them.
        if (wake == Wake::Superseded) return;
        if (wake == Wake::Abandon) {
            EndAbandoned();
            return;
        }
        // Each record is reported once; go on after the record that is current now.
        if (++examined >= state.RecordCount) break;
        // Read after the wait, since a command run meanwhile may have moved the cursor.
        const int before = data.RecNo();
        if (!source.Next()) {
            ShowIdle();
            return;
        }
        // Past the last record there is nothing left to examine.
        if (data.RecNo() == before) break;
    }

    // Reached with or without earlier matches, so the message reports the end of the search in
    // both cases.
    context_.Dialogs.Beep(BeepKind::Warning);
    context_.Dialogs.Message(MessageKind::Information,
                             FillIn(Text(TextId::SearchEnded, state.LanguageFlag), word),
                             MessageButtons::Yes);
    source.First();
}

SearchController::Wake SearchController::WaitAtMatch(int generation) {
    SessionState& state = context_.State;
    DialogService& dialogs = context_.Dialogs;
    // AbandonWaitingSearch sets its flag even when no search waits; without this reset an old flag
    // would end the new wait at once.
    state.SearchNext = false;
    state.SearchAbandon = false;
    controls_.databaseSearchButton->hide();
    controls_.searchNextButton->show();
    controls_.abandonSearchButton->show();
    dialogs.Beep(BeepKind::Warning);
    for (;;) {
        // The pause keeps the loop from spinning, and handling events lets the button slots run
        // while this call is still on the stack.
        dialogs.Sleep(10);
        dialogs.ProcessEvents();
        // A search started meanwhile ran to its end inside the events.
        if (generation != generation_) return Wake::Superseded;
        // Tested before SearchNext, so abandoning wins when both flags are set in one round.
        if (state.SearchAbandon) return Wake::Abandon;
        if (state.SearchNext) return Wake::Next;
        // The window was closed under the search: nothing is left to wait for.
        if (!context_.Data.Active()) return Wake::Abandon;
    }
}

// A command may have closed the dataset during the wait, so the cursor goes back to the first
// record only if it is still active.
void SearchController::EndAbandoned() {
    context_.Dialogs.Beep(BeepKind::Warning);
    dataset::Dataset& data = context_.Data;
    // Errors of this move are ignored, and text the record refused stays for the user.
    if (data.Active() && !context_.Source.HasRefusedText()) {
        try {
            data.First();
        } catch (const dataset::DatasetError&) {
        }
    }
    // Needed even after a button slot has reset the buttons: a wait ended by a closed dataset went
    // through no slot, and a toolbar command may have left the search button hidden.
    ShowIdle();
}

void SearchController::ShowIdle() {
    controls_.searchNextButton->hide();
    controls_.abandonSearchButton->hide();
    // A command whose close the user refused leaves the database open: its
    // search must stay reachable.
    if (context_.State.DatabaseOpen) controls_.databaseSearchButton->show();
}

// Only sets the flag; the search goes on when this slot has returned to the loop in WaitAtMatch.
// The search button is back before that, so a new search can replace the waiting one.
void SearchController::SearchNext() {
    context_.State.SearchNext = true;
    controls_.databaseSearchButton->show();
    controls_.searchNextButton->hide();
    controls_.abandonSearchButton->hide();
    context_.Dialogs.ProcessEvents();
}

void SearchController::AbandonSearch() {
    context_.State.SearchAbandon = true;
    controls_.databaseSearchButton->show();
    controls_.searchNextButton->hide();
    controls_.abandonSearchButton->hide();
    context_.Dialogs.ProcessEvents();
}

// The waiting loop lies beneath the calling command on the stack and sees the flag only after that
// command returns.
void SearchController::AbandonWaitingSearch(bool showDatabaseSearch) {
    context_.State.SearchAbandon = true;
    HideContinuation(showDatabaseSearch);
    context_.Dialogs.ProcessEvents();
}

void SearchController::HideContinuation(bool showDatabaseSearch) {
    controls_.searchNextButton->hide();
    controls_.abandonSearchButton->hide();
    if (showDatabaseSearch) controls_.databaseSearchButton->show();
}

void SearchController::DatabaseOpened() {
    for (QWidget* shown : std::initializer_list<QWidget*>{
             controls_.columnSearchBox, controls_.databaseSearchBox, controls_.columnSearchLabel,
             controls_.databaseSearchLabel, controls_.columnSearchButton, controls_.databaseSearchButton})
        shown->show();
}

// The next and abandon buttons are not touched here; HideContinuation or ShowIdle hides them.
void SearchController::DatabaseClosed() {
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             controls_.columnSearchBox, controls_.databaseSearchBox, controls_.columnSearchLabel,
             controls_.databaseSearchLabel, controls_.columnSearchButton, controls_.databaseSearchButton})
        hidden->hide();
    controls_.columnSearchBox->clear();
    controls_.databaseSearchBox->clear();
}

}  // namespace morvane::finding
