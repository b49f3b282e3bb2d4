#pragma once
// The filter panel of the main window: the standard filter from the per-field
// boxes, the free argument, the pictures-only view, and the red look of a
// filtered record set.
#include <QColor>
#include <QObject>

#include "platform/dataset/record_access.h"

namespace morvane {
class TForm1;
}

namespace morvane::finding {

class FilterController : public QObject {
    Q_OBJECT
public:
    // Counter red on white and the window in the filter colour, or both back to normal.
    void SetFilteredLook(bool filtered);
    // The background of the main window while a filter is on.
    static inline const QColor kFilterColour{240, 80, 64};

    // Connects the filter buttons and the mode group, and installs the
    // per-record test on the window's dataset.
    explicit FilterController(TForm1& form);
    ~FilterController() override;

    void ApplyFilter();       // BitBtn19Click
    void RemoveFilter();      // BitBtn21Click
    void ClearFilterBoxes();  // BitBtn22Click
    void ShowPicturesOnly();  // BitBtn17Click
    void ShowAllRecords();    // BitBtn23Click
    void SelectFilterMode();  // RadioGroup1Click

    // The dataset's per-record event: true accepts the record.
    bool ClientDataSet1FilterRecord(const dataset::RecordAccess& record) const;

private:
    // Empty expression, filtering off; false when an editor holds a refused value.
    bool FilteringOff();
    // Mode group back at Standard, however it got there.
    void StandardModeChosen();
    void ShowFilterBoxes();
    void ShowRecordCount();

    TForm1& form_;
    int pictureField_ = 22;
};

}  // namespace morvane::finding
