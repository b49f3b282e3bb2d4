#pragma once
// The pick lists of F01..F21: opening one lists the field's values of the
// saved data file, choosing one writes it into the current record.
#include <QObject>
#include <array>
#include <vector>

#include "platform/ui/main_window_context.h"
#include "view/pick_list.h"

namespace morvane {
class DbEdit;
class PickListBox;
}  // namespace morvane

namespace morvane::view {

class RecordViewController;

inline constexpr int kPickListCount = 21;

struct PickListControls {
    std::array<PickListBox*, kPickListCount> PickLists{};  // ComboBox1..ComboBox21, by field
    std::array<DbEdit*, kPickListCount> Editors{};         // the editor each one writes into
};

class PickListController : public QObject {
    Q_OBJECT
public:
    PickListController(const PickListControls& controls, const MainWindowContext& context,
                       RecordViewController& recordView);

    // Field 0 (F01) .. 20 (F21).
    void DropDown(int field);
    void Select(int field, int index);
    void CloseUp(int field);

    PickListCache& Cache() { return cache_; }

protected:
    // Alt+Down in a field's editor opens its pick list.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const PickListControls controls_;
    const MainWindowContext context_;
    RecordViewController& recordView_;
    PickListCache cache_;
    // What each list was last filled from, so that an unchanged list is not rebuilt.
    std::array<const std::vector<std::string>*, kPickListCount> filledFrom_{};
    std::array<std::vector<std::string>, kPickListCount> deciphered_;
    std::array<int, kPickListCount> filledAtRead_{};
    std::array<QRect, kPickListCount> closedGeometry_{};
};

}  // namespace morvane::view
