#pragma once
// The converter's one window: choose a 16-field database, see its records,
// convert it to 22 fields. Its texts carry both languages; it has no switch.
#include <QMainWindow>
#include <filesystem>
#include <memory>

#include "converter/conversion.h"
#include "platform/dataset/dataset.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace morvane {
class DataSource;
class DbGrid;
class DialogService;
}  // namespace morvane

namespace morvane::converter {

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kFirstColumnWidth = 128;
    static constexpr int kColumnWidth = 64;

    // installFolder: where the templates are looked for when the database's
    // folder lacks them.
    TForm1(DialogService& dialogs, std::filesystem::path installFolder, QWidget* parent = nullptr);
    ~TForm1() override;

    void FormShow();
    void BitBtn1Click();  // ChooseSourceDatabase
    void BitBtn2Click();  // ConvertDatabase
    // Chooses this file as the chooser would have returned it (Windows-1252).
    void ChooseFile(const std::string& path);

    // True while a conversion runs.
    bool Converting() const { return converting_; }
    const SourceDatabase& Source() const { return source_; }

    QLabel *Label1{}, *Label2{}, *Label3{}, *Label4{}, *Label5{}, *Label14{};
    QLineEdit *Edit1{}, *Edit14{}, *Edit2{};
    QPushButton *BitBtn1{}, *BitBtn2{};
    dataset::Dataset ClientDataSet1;
    DataSource* DataSource1{};
    DbGrid* DBGrid1{};
    // Shown while the data file is written; the button and Escape stop it.
    QProgressBar* ProgressBar1{};
    QPushButton* AbandonButton{};

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class WindowProgress;
    void ShowAccepted();
    void ShowNothingChosen();

    DialogService& dialogs_;
    std::filesystem::path installFolder_;
    SourceDatabase source_;
    std::unique_ptr<WindowProgress> progress_;
    std::string lastFolder_;
    bool shown_ = false;
    bool converting_ = false;
};

}  // namespace morvane::converter
