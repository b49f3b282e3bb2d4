#include "finding/search_controller.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QToolButton>

#include "base/dialog_service.h"
#include "base/texts.h"
#include "finding/record_search.h"
#include "platform/ui/qt_text.h"
#include "shell/Morvanefp.h"

namespace morvane::finding {
namespace {

// The toolbar commands that stop a waiting search, and whether each brings
// the whole-database search button back (the others close the database, or
// leave it to the open).
constexpr struct {
    int Number;
    bool ShowsDatabaseSearch;
} kStoppingCommands[] = {
    {1, false}, {2, false},  {3, false}, {22, false}, {11, true}, {7, false}, {13, true}, {14, true},
    {9, true},  {10, false}, {5, false}, {21, false}, {6, false}, {16, true}, {17, true},
};

std::string WithWord(TextId id, char languageFlag, const std::string& word) {
    std::string text = Text(id, languageFlag);
    text.replace(text.find("%s"), 2, word);
    return text;
}

}  // namespace

SearchController::SearchController(TForm1& form) : QObject(&form), form_(form) {
    connect(form_.BitBtn18, &QToolButton::clicked, this, &SearchController::BitBtn18Click);
    connect(form_.BitBtn24, &QToolButton::clicked, this, &SearchController::BitBtn24Click);
    connect(form_.BitBtn25, &QToolButton::clicked, this, &SearchController::BitBtn25Click);
    connect(form_.BitBtn26, &QToolButton::clicked, this, &SearchController::BitBtn26Click);
    for (const auto& command : kStoppingCommands) {
        const bool show = command.ShowsDatabaseSearch;
        connect(form_.ToolButton(command.Number), &QToolButton::clicked, this,
                [this, show] { AbandonWaitingSearch(show); });
    }
}

void SearchController::BitBtn18Click() {
    DataSource& source = *form_.DataSource1;
    if (!source.Active() || !source.CheckEdits()) return;
    const std::string word = FromQString(form_.Edit1->text());
    bool found = false;
    try {
        found = form_.ClientDataSet1.Locate("F01", word, {.caseInsensitive = true, .partialKey = true});
    } catch (const dataset::DatasetError& e) {
        form_.Dialogs().Message(MessageKind::Error, e.what(), MessageButtons::Ok);
        return;
    }
    if (!found)
        form_.Dialogs().Message(MessageKind::Information,
                                WithWord(TextId::ColumnOneNotFound, form_.State().LanguageFlag, word),
                                MessageButtons::Ok);
}

void SearchController::BitBtn24Click() {
    SessionState& state = form_.State();
    dataset::Dataset& data = form_.ClientDataSet1;
    DataSource& source = *form_.DataSource1;
    if (!source.Active()) return;
    const std::string word = FromQString(form_.Edit15->text());
    const int generation = ++generation_;
    if (!source.First()) return;
    state.RecordCount = data.RecordCount();
    const RecordSearch search(word, ColumnFields());

    // The bound is read again before each record: a command run while the
    // search waits may change the count.
    int examined = 0;
    while (examined < state.RecordCount) {
        const int row = data.RecNo() - 1;
        if (row < 0) break;
        // The records between matches are skipped without moving through them.
        const int match = search.FindRow(data, row, row + (state.RecordCount - examined));
        if (match < 0) break;
        examined += match - row;
        if (!source.MoveToRow(match)) {
            ShowIdle();
            return;
        }
        const Wake wake = WaitAtMatch(generation);
        if (wake == Wake::Superseded) return;
        if (wake == Wake::Abandon) {
            EndAbandoned();
            return;
        }
        // Each record is reported once; go on after the record that is current now.
        if (++examined >= state.RecordCount) break;
        const int before = data.RecNo();
        if (!source.Next()) {
            ShowIdle();
            return;
        }
        // Past the last record there is nothing left to examine.
        if (data.RecNo() == before) break;
    }

    form_.Dialogs().Beep(BeepKind::Warning);
    form_.Dialogs().Message(MessageKind::Information, WithWord(TextId::SearchEnded, state.LanguageFlag, word),
                            MessageButtons::Yes);
    source.First();
}

SearchController::Wake SearchController::WaitAtMatch(int generation) {
    SessionState& state = form_.State();
    DialogService& dialogs = form_.Dialogs();
    state.SearchNext = false;
    state.SearchAbandon = false;
    form_.BitBtn24->hide();
    form_.BitBtn25->show();
    form_.BitBtn26->show();
    dialogs.Beep(BeepKind::Warning);
    for (;;) {
        dialogs.Sleep(10);
        dialogs.ProcessEvents();
        // A search started meanwhile ran to its end inside the events.
        if (generation != generation_) return Wake::Superseded;
        if (state.SearchAbandon) return Wake::Abandon;
        if (state.SearchNext) return Wake::Next;
        // The window was closed under the search: nothing is left to wait for.
        if (!form_.ClientDataSet1.Active()) return Wake::Abandon;
    }
}

void SearchController::EndAbandoned() {
    form_.Dialogs().Beep(BeepKind::Warning);
    dataset::Dataset& data = form_.ClientDataSet1;
    // Errors of this move are ignored, and text the record refused stays for the user.
    if (data.Active() && !form_.DataSource1->HasRefusedText()) {
        try {
            data.First();
        } catch (const dataset::DatasetError&) {
        }
    }
    ShowIdle();
}

void SearchController::ShowIdle() {
    form_.BitBtn25->hide();
    form_.BitBtn26->hide();
    // A command whose close the user refused leaves the database open: its
    // search must stay reachable.
    if (form_.State().DatabaseOpen) form_.BitBtn24->show();
}

void SearchController::BitBtn25Click() {
    form_.State().SearchNext = true;
    form_.BitBtn24->show();
    form_.BitBtn25->hide();
    form_.BitBtn26->hide();
    form_.Dialogs().ProcessEvents();
}

void SearchController::BitBtn26Click() {
    form_.State().SearchAbandon = true;
    form_.BitBtn24->show();
    form_.BitBtn25->hide();
    form_.BitBtn26->hide();
    form_.Dialogs().ProcessEvents();
}

void SearchController::AbandonWaitingSearch(bool showDatabaseSearch) {
    form_.State().SearchAbandon = true;
    form_.BitBtn25->hide();
    form_.BitBtn26->hide();
    if (showDatabaseSearch) form_.BitBtn24->show();
    form_.Dialogs().ProcessEvents();
}

std::vector<int> SearchController::ColumnFields() const {
    const QHeaderView* header = form_.DBGrid1->horizontalHeader();
    const DbGridModel& model = *form_.GridModel;
    std::vector<int> fields;
    for (int visual = 0; visual < header->count(); ++visual)
        // A column whose field the data file lacks reads as an empty value.
        fields.push_back(form_.ClientDataSet1.FieldIndex(model.ColumnField(header->logicalIndex(visual))));
    return fields;
}

}  // namespace morvane::finding
