#pragma once
// The sheet chooser of the spreadsheet import and append: the workbook's
// sheets, the import type (Standard: up to the first empty cell of column A;
// Special: up to the row typed in lastRowBox), Import and Cancel. It stays on top
// while the command waits for it to hide.
#include <QDialog>
#include <string>
#include <vector>

#include "platform/ui/main_window_context.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace morvane {

class RadioGroup;

class SheetChooserWindow : public QDialog {
    Q_OBJECT
public:
    // Highest row lastRowBox takes.
    static constexpr int kMaxLastRow = 65537;

    explicit SheetChooserWindow(const MainWindowContext& main);

    // Fills the list (UTF-8 names, in workbook order) and sheetCountLabel, then shows
    // the window; the first sheet starts selected.
    void ShowSheets(const std::vector<std::string>& names, const std::string& countText);

    void PrepareForShow();
    void ImportTypeChosen();
    void LastRowTyped();
    void Import();  // Import
    void Cancel();  // Cancel

    void ApplyLanguage(char languageFlag);

    QLabel *sheetCountLabel{}, *lastRowLabel{};
    QListWidget* sheetList{};
    RadioGroup* importTypeGroup{};
    QLineEdit* lastRowBox{};
    QPushButton *importButton{}, *cancelButton{};

protected:
    void showEvent(QShowEvent* event) override;
    // The close box and Escape cancel, as cancelButton does.
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    const MainWindowContext main_;
};

}  // namespace morvane
