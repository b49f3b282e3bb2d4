#pragma once
// The two searches under the record grid: the column-1 search, and the
// whole-database search that stops at each matching record and waits, inside
// its click, until the user asks for the next one or gives up.
#include <QObject>
#include <vector>

#include "platform/ui/main_window_context.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace morvane::view {
class RecordViewController;
}

namespace morvane::finding {

struct SearchControls {
    QLabel* columnSearchLabel = nullptr;
    QLineEdit* columnSearchBox = nullptr;  // column-1 search word
    QToolButton* columnSearchButton = nullptr;
    QLabel* databaseSearchLabel = nullptr;
    QLineEdit* databaseSearchBox = nullptr;  // whole-database search word
    QToolButton* databaseSearchButton = nullptr;
    QToolButton* searchNextButton = nullptr;     // next occurrence
    QToolButton* abandonSearchButton = nullptr;  // abandon
};

class SearchController : public QObject {
    Q_OBJECT
public:
    // Connects the search buttons. The toolbar commands that end a waiting
    // search are connected to AbandonWaitingSearch by the main window, before
    // anything else: Qt calls slots in connection order.
    SearchController(const SearchControls& controls, const MainWindowContext& context,
                     const view::RecordViewController& recordView);

    void SearchColumn();    // column-1 search
    void SearchDatabase();  // whole-database search
    void SearchNext();      // next occurrence
    void AbandonSearch();   // abandon

    // What a toolbar command does before its own work: a waiting search stops
    // once the command has finished. showDatabaseSearch brings databaseSearchButton back
    // for the commands that keep the database open.
    void AbandonWaitingSearch(bool showDatabaseSearch);
    // The next-occurrence buttons hidden; with showDatabaseSearch databaseSearchButton is back.
    void HideContinuation(bool showDatabaseSearch);
    // The search boxes and buttons shown for an open database, or hidden and
    // emptied after a close.
    void DatabaseOpened();
    void DatabaseClosed();

private:
    enum class Wake { Next, Abandon, Superseded };

    Wake WaitAtMatch(int generation);
    void EndAbandoned();
    void ShowIdle();

    const SearchControls controls_;
    const MainWindowContext context_;
    const view::RecordViewController& recordView_;
    // Counts the whole-database searches started, so that a search waiting
    // underneath a newer one knows it was replaced.
    int generation_ = 0;
};

}  // namespace morvane::finding
