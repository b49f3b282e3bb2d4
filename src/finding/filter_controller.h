#pragma once
// The filter panel of the main window: the standard filter from the per-field
// boxes, the free argument, the pictures-only view, and the red look of a
// filtered record set.
#include <QColor>
#include <QObject>
#include <array>

#include "base/field_rows.h"
#include "platform/dataset/record_access.h"
#include "platform/ui/main_window_context.h"

class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;

namespace morvane {
class RadioGroup;
namespace view {
class RecordViewController;
}
}  // namespace morvane

namespace morvane::finding {

struct FilterControls {
    QFrame* Panel1 = nullptr;
    // Edit3 .. Edit28: field 0 is F01.
    std::array<QLineEdit*, kUserFieldCount> FilterBoxes{};
    RadioGroup* RadioGroup2 = nullptr;  // "=" or "like"
    QToolButton* BitBtn19 = nullptr;    // apply
    QToolButton* BitBtn21 = nullptr;    // remove
    QToolButton* BitBtn17 = nullptr;    // pictures only
    QToolButton* BitBtn23 = nullptr;    // all records
    QToolButton* BitBtn22 = nullptr;    // clear the boxes
    RadioGroup* RadioGroup1 = nullptr;  // standard or argument
    QLabel* Label23 = nullptr;
    QLineEdit* Edit21 = nullptr;  // the free argument
};

class FilterController : public QObject {
    Q_OBJECT
public:
    // The background of the main window while a filter is on.
    static inline const QColor kFilterColour{240, 80, 64};

    // Connects the filter buttons and the mode group, and installs the
    // per-record test on the window's dataset.
    FilterController(const FilterControls& controls, const MainWindowContext& context,
                     view::RecordViewController& recordView);
    ~FilterController() override;

    void ApplyFilter();       // BitBtn19Click
    void RemoveFilter();      // BitBtn21Click
    void ClearFilterBoxes();  // BitBtn22Click
    void ShowPicturesOnly();  // BitBtn17Click
    void ShowAllRecords();    // BitBtn23Click
    void SelectFilterMode();  // RadioGroup1Click

    // The dataset's per-record event: true accepts the record.
    bool ClientDataSet1FilterRecord(const dataset::RecordAccess& record) const;

    // Counter red on white and the window in the filter colour, or both back to normal.
    void SetFilteredLook(bool filtered);
    // The mode group back at Standard and disabled, as a close leaves it.
    void ResetMode();
    // The mode group usable, for an open database.
    void EnableMode();
    // Filter buttons, counter and window as with no filter.
    void ResetLook();
    // The boxes emptied too.
    void Reset();
    // The free argument emptied, as the window is shown.
    void ClearArgument();

private:
    QLineEdit* Box(int field) const { return controls_.FilterBoxes.at(static_cast<std::size_t>(field)); }
    // Empty expression, filtering off; false when an editor holds a refused value.
    bool FilteringOff();
    // Mode group back at Standard, however it got there.
    void StandardModeChosen();
    void ShowFilterBoxes();
    void ShowRecordCount();
    void FieldsLaidOut();
    void GridExtendedChanged(bool extended);

    const FilterControls controls_;
    const MainWindowContext context_;
    view::RecordViewController& recordView_;
    int pictureField_ = 22;
};

}  // namespace morvane::finding
