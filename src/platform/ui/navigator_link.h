#pragma once
// Drives the record navigator from a data source: each button acts on the
// dataset, and the buttons are enabled as the dataset's position and state
// allow.
#include <QObject>
#include <QPointer>

#include "platform/ui/data_source.h"
#include "platform/ui/db_navigator.h"

namespace morvane {

class NavigatorLink : public QObject {
    Q_OBJECT
public:
    NavigatorLink(DBNavigator& navigator, DataSource& source, QObject* parent = nullptr);

    // Asks before deleting; on by default.
    void SetConfirmDelete(bool confirm) { confirmDelete_ = confirm; }
    bool ConfirmDelete() const { return confirmDelete_; }

    // What pressing the button does, hooks included; false when nothing was done
    // (no open dataset, the user declined, an edit could not be posted).
    bool Press(NavigateButton button);
    void UpdateButtons();

signals:
    // Before a button acts on an open dataset.
    void beforeAction(morvane::NavigateButton button);
    // After a button acted; not when it was refused or declined.
    void clicked(morvane::NavigateButton button);

private:
    bool Act(NavigateButton button);

    QPointer<DBNavigator> navigator_;
    DataSource& source_;
    bool confirmDelete_ = true;
};

}  // namespace morvane
