#pragma once
// The double click on a text field's editor opens the field text editor with
// the field's value; hiding it writes the text back into the record it came
// from, even when the user has moved to another record meanwhile.
#include <QObject>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/field_rows.h"
#include "platform/ui/main_window_context.h"

class QLabel;

namespace morvane {
class FieldTextWindow;
}

namespace morvane::view {

class RecordViewController;

struct FieldEditorControls {
    std::array<QWidget*, kUserFieldCount> Editors{};  // DBEdit1..DBEdit22 without DBEdit11, and DBMemo1
    std::array<QLabel*, kUserFieldCount> Labels{};
};

class FieldEditorController : public QObject {
    Q_OBJECT
public:
    FieldEditorController(const FieldEditorControls& controls, const MainWindowContext& context,
                          RecordViewController& recordView);
    ~FieldEditorController() override;

    // A double click in the editor of a field: field 0 (F01) .. 21 (F22).
    void EditorDblClick(int field);
    void TextEditorHidden();
    // The database is going away: the window closes without writing.
    void DatabaseClosed();

    FieldTextWindow& Editor() { return *editor_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int FieldOfEditorNumber(int number) const;
    bool WriteIntoRecord(int field, const std::string& text);

    const FieldEditorControls controls_;
    const MainWindowContext context_;
    RecordViewController& recordView_;
    std::unique_ptr<FieldTextWindow> editor_;
    // The record the text came from; none while it was being inserted.
    std::optional<std::uint32_t> recordId_;
    // The field's text when the window was filled.
    std::string shownText_;
    bool discard_ = false;
};

// The number of the editor of a field, as EditedFieldNumber holds it: DBEdit12
// gives 12, DBMemo1 23.
int EditorNumber(int field);

}  // namespace morvane::view
