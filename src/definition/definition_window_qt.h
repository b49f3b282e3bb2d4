#pragma once
// What the three definition windows share: each stands in for the main window
// while it is shown, and leaving it by a button or by the close box brings the
// main window back.
#include <QWidget>

#include "base/field_rows.h"
#include "platform/ui/main_window_context.h"
#include "platform/ui/widget_names.h"

namespace morvane {

class DefinitionWindow : public QWidget {
public:
    explicit DefinitionWindow(const MainWindowContext& main);

    // Run each time the window is shown by the program.
    virtual void PrepareForShow() = 0;

protected:
    // A button that ends the window's work.
    void ReturnToMain();
    void showEvent(QShowEvent* event) override;
    // The close box shows the main window again.
    void closeEvent(QCloseEvent* event) override;

    const MainWindowContext main_;
};

}  // namespace morvane
