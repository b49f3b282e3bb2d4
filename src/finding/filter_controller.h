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
    QFrame* filterPanel = nullptr;
    // Edit3 .. Edit28: field 0 is F01.
    std::array<QLineEdit*, kUserFieldCount> FilterBoxes{};
    RadioGroup* filterComparisonGroup = nullptr;    // "=" or "like"
    QToolButton* applyFilterButton = nullptr;       // apply
    QToolButton* removeFilterButton = nullptr;      // remove
    QToolButton* picturesOnlyButton = nullptr;      // pictures only
    QToolButton* allRecordsButton = nullptr;        // all records
    QToolButton* clearFilterBoxesButton = nullptr;  // clear the boxes
    RadioGroup* filterModeGroup = nullptr;          // standard or argument
    QLabel* filterArgumentLabel = nullptr;
    QLineEdit* filterArgumentBox = nullptr;  // the free argument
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

    void ApplyFilter();
    void RemoveFilter();
    void ClearFilterBoxes();
    void ShowPicturesOnly();
    void ShowAllRecords();
    void SelectFilterMode();

    // The dataset's per-record event: true accepts the record.
    bool AcceptsRecord(const dataset::RecordAccess& record) const;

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
