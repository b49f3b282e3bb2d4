/*
 * Swaps a definition window with the main window and has the derived class refresh itself through
 * PrepareForShow.
 */
#include "definition/definition_window_qt.h"

#include <QCloseEvent>
#include <QShowEvent>

namespace morvane {

DefinitionWindow::DefinitionWindow(const MainWindowContext& main)
    : QWidget(&main.Window, Qt::Window), main_(main) {}

void DefinitionWindow::ReturnToMain() {
    hide();
    main_.Window.show();
}

void DefinitionWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Restoring a minimised window sends a spontaneous event; skipping it keeps entries already
    // typed.
    if (!event->spontaneous()) PrepareForShow();
}

void DefinitionWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    main_.Window.show();
}

}  // namespace morvane
