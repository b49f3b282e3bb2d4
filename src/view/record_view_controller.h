#pragma once
// The grid and field panel of the main window: laying them out from the
// parameter file at open, marking the database modified as the user types,
// the navigator hooks, the extended grid and storing the column widths.
#include <QColor>
#include <QObject>
#include <array>
#include <functional>
#include <vector>

#include "base/field_rows.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/main_window_context.h"
#include "storage/parameter_summary.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace morvane {
class DbEdit;
class DbGrid;
class DbMemo;
class NavigatorLink;
namespace storage {
class DatabaseSession;
}
}  // namespace morvane

namespace morvane::view {

inline const QColor kFieldCyan{0xC3, 0xF4, 0xFD};
inline const QColor kMemoOrange{0xE6, 0x91, 0x52};

// The record view's part of a field row; the sort button and the filter box
// of the row belong to their own controllers.
struct FieldControls {
    QLabel* Label = nullptr;        // null for F23
    DbEdit* Editor = nullptr;       // null for F22
    DbMemo* Memo = nullptr;         // F22 only
    QComboBox* PickList = nullptr;  // null for F22 and F23
    int GridColumn = 0;

    QWidget* EditorWidget() const;
};

struct RecordViewControls {
    DbGrid* grid = nullptr;
    DBNavigator* navigator = nullptr;
    NavigatorLink* navigatorLink = nullptr;
    QLabel* recordCountLabel = nullptr;
    QLineEdit* recordCountBox = nullptr;  // record count
    QLabel* currentRecordLabel = nullptr;
    QLineEdit* currentRecordBox = nullptr;  // current record number
    QLabel* readOnlyLabel = nullptr;        // read-only mark
    QToolButton* columnWidthsButton = nullptr;
    std::array<FieldControls, kFieldCount> Fields{};
};

class RecordViewController : public QObject {
    Q_OBJECT
public:
    static constexpr int kGridNormalWidth = 361;
    static constexpr int kGridExtendedMargin = 30;

    // Connects the editors, the navigator, the data source, the grid and
    // columnWidthsButton; an edit marks the database modified through session.
    RecordViewController(const RecordViewControls& controls, const MainWindowContext& context,
                         storage::DatabaseSession& session);

    // Lays the view out for the database just loaded into records.
    void SetUpRecordView(const storage::ParameterSummary& summary);
    // After an edit; callers check first.
    void MarkModified();
    // After a close: labels, column titles, editors and counters emptied,
    // the read-only mark hidden, fixed cells back to the button face.
    void ClearRecordView();
    // As the window is shown with no database: labels, titles, read-only mark,
    // and the column widths command off.
    void ShowNoDatabase();
    // The grid at the width its state asks for, after the window was resized.
    void FitGridToWindow();
    // Field hints in this language, each keeping its field type.
    void ApplyLanguage(char languageFlag);

    // Whether the field's controls are shown: F01, F02, and fields with a label.
    bool FieldShown(int field) const;
    // The field (dataset index) of each grid column, in display order.
    std::vector<int> ColumnFields() const;
    void ShowRecordCount(int count);
    // The counter red on white while a filter is on.
    void SetCounterFiltered(bool filtered);
    // Yellow fixed cells for a database opened from its ciphered file.
    void SetGridFixedColour(bool ciphered);
    void EnableSaveWidths(bool enabled);

    // Any change the user makes in an editor's text (typing, paste, drop,
    // input method) marks the database modified; a key that changes nothing
    // does not.
    void EditorEdited();
    void BeforeNavigation(NavigateButton button);
    void Navigated(NavigateButton button);
    void CurrentRecordChanged();
    void GridDoubleClicked();
    void GridCellClicked(int column);
    void GridKeyReleased(int key, Qt::KeyboardModifiers shift);
    void ToggleColumnWidths();

    // The picture counter belongs to the picture code; it plugs in here.
    void SetPictureCounterRefresh(std::function<void()> refresh) { pictureCounter_ = std::move(refresh); }

signals:
    // The shown fields were laid out for a database just opened.
    void fieldsLaidOut();
    // The grid was widened over the field panel, or narrowed back.
    void gridExtendedChanged(bool extended);

private:
    const FieldControls& Field(int field) const {
        return controls_.Fields.at(static_cast<std::size_t>(field));
    }
    void ShowFieldControls(int field, bool shown);
    void RefreshPictureCounter();

    const RecordViewControls controls_;
    const MainWindowContext context_;
    storage::DatabaseSession& session_;
    std::function<void()> pictureCounter_;
};

}  // namespace morvane::view
