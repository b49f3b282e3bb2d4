#pragma once
// The grid and field panel of the main window: laying them out from the
// parameter file at open, marking the database modified as the user types,
// the navigator hooks, the extended grid and storing the column widths.
#include <QObject>
#include <functional>

#include "platform/ui/db_navigator.h"
#include "storage/parameter_summary.h"

namespace morvane {
class TForm1;
}

namespace morvane::view {

class RecordViewController : public QObject {
    Q_OBJECT
public:
    static constexpr int kGridNormalWidth = 361;

    // Connects the editors, the navigator, the data source, the grid and
    // ToolButton19 of the window.
    explicit RecordViewController(TForm1& form);

    // Lays the view out for the database just loaded into ClientDataSet1.
    void SetUpRecordView(const storage::ParameterSummary& summary);
    // Sets Modified, enables Save, disables the type conversion; callers check first.
    void MarkModified();
    // Labels, column titles and editors emptied, fixed cells back to the button face.
    void ClearRecordView();

    void DBEdit_1_a_12_KeyUp(int key, Qt::KeyboardModifiers shift);
    void DBNavigator1BeforeAction(NavigateButton button);
    void DBNavigator1Click(NavigateButton button);
    void DataSource1DataChange();
    void DBGrid1DblClick();
    void DBGrid1CellClick(int column);
    void DBGrid1KeyUp(int key, Qt::KeyboardModifiers shift);
    void ToolButton19Click();

    // The picture counter belongs to the picture code; it plugs in here.
    void SetPictureCounterRefresh(std::function<void()> refresh) { pictureCounter_ = std::move(refresh); }

private:
    bool FieldShown(int field) const;
    void ShowFieldControls(int field, bool shown);
    void RefreshPictureCounter();

    TForm1& form_;
    std::function<void()> pictureCounter_;
};

}  // namespace morvane::view
