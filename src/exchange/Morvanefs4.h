#pragma once
// The sheet chooser of the spreadsheet import and append: the workbook's
// sheets, the import type (Standard: up to the first empty cell of column A;
// Special: up to the row typed in Edit1), Import and Cancel. It stays on top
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

class TForm5 : public QDialog {
    Q_OBJECT
public:
    // Highest row Edit1 takes.
    static constexpr int kMaxLastRow = 65537;

    explicit TForm5(const MainWindowContext& main);

    // Fills the list (UTF-8 names, in workbook order) and Label1, then shows
    // the window; the first sheet starts selected.
    void ShowSheets(const std::vector<std::string>& names, const std::string& countText);

    void FormShow();
    void RadioGroup1Click();
    void Edit1KeyUp();
    void BitBtn1Click();  // Import
    void BitBtn2Click();  // Cancel

    void ApplyLanguage(char languageFlag);

    QLabel *Label1{}, *Label2{};
    QListWidget* ListBox1{};
    RadioGroup* RadioGroup1{};
    QLineEdit* Edit1{};
    QPushButton *BitBtn1{}, *BitBtn2{};

protected:
    void showEvent(QShowEvent* event) override;
    // The close box and Escape cancel, as BitBtn2 does.
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    const MainWindowContext main_;
};

}  // namespace morvane
