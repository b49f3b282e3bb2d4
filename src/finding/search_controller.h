#pragma once
// The two searches under the record grid: the column-1 search, and the
// whole-database search that stops at each matching record and waits, inside
// its click, until the user asks for the next one or gives up.
#include <QObject>
#include <vector>

namespace morvane {
class TForm1;
}

namespace morvane::finding {

class SearchController : public QObject {
    Q_OBJECT
public:
    // Connects the search buttons, and the toolbar commands that end a waiting
    // search. Create it before anything else connects to the toolbar: Qt calls
    // slots in connection order, and the search must stop before a command runs.
    explicit SearchController(TForm1& form);

    void BitBtn18Click();  // column-1 search
    void BitBtn24Click();  // whole-database search
    void BitBtn25Click();  // next occurrence
    void BitBtn26Click();  // abandon

    // What a toolbar command does before its own work: a waiting search stops
    // once the command has finished. showDatabaseSearch brings BitBtn24 back
    // for the commands that keep the database open.
    void AbandonWaitingSearch(bool showDatabaseSearch);

private:
    enum class Wake { Next, Abandon, Superseded };

    // The field of each grid column, in display order.
    std::vector<int> ColumnFields() const;
    Wake WaitAtMatch(int generation);
    void EndAbandoned();
    void ShowIdle();

    TForm1& form_;
    // Counts the whole-database searches started, so that a search waiting
    // underneath a newer one knows it was replaced.
    int generation_ = 0;
};

}  // namespace morvane::finding
