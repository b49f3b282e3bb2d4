#pragma once
// What the controllers and secondary windows of the main window share: the
// window itself (parent of their dialogs, owner of caption and palette), the
// session state, the dialogs, and the open database with its data source.
// The controls of each subsystem are not here: each controller is handed its
// own.
#include <QWidget>

#include "base/dialog_service.h"
#include "base/session_state.h"
#include "platform/dataset/dataset.h"
#include "platform/ui/data_source.h"

namespace morvane {

struct MainWindowContext {
    QWidget& Window;
    SessionState& State;
    DialogService& Dialogs;
    dataset::Dataset& Data;  // records
    DataSource& Source;      // dataSource
};

}  // namespace morvane
