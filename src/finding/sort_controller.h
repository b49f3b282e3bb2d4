#pragma once
// The sort buttons of the field rows: one handler for all 22, each button
// naming its field.
#include <QObject>
#include <array>

#include "base/field_rows.h"
#include "platform/ui/main_window_context.h"

class QToolButton;

namespace morvane::view {
class RecordViewController;
}

namespace morvane::finding {

struct SortControls {
    // Object names BitBtn6 .. BitBtn16, BitBtn31 .. BitBtn41: field 0 is F01.
    std::array<QToolButton*, kUserFieldCount> SortButtons{};
};

class SortController : public QObject {
    Q_OBJECT
public:
    // Connects the sort buttons; they follow the fields the record view shows.
    SortController(const SortControls& controls, const MainWindowContext& context,
                   view::RecordViewController& recordView);

    // Field 0 is F01.
    // With no database open only the enabled states change; the next open sets
    // its own order.
    void SortByField(int field);

private:
    QToolButton* Button(int field) const { return controls_.SortButtons.at(static_cast<std::size_t>(field)); }
    // A database just opened is in F01;F02 order: every shown button but F01's is enabled.
    void FieldsLaidOut();
    void GridExtendedChanged(bool extended);

    const SortControls controls_;
    const MainWindowContext context_;
    view::RecordViewController& recordView_;
};

}  // namespace morvane::finding
