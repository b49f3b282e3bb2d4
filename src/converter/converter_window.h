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
class QVBoxLayout;

namespace morvane {
class DataSource;
class DbGrid;
class DialogService;
}  // namespace morvane

namespace morvane::converter {

class ConverterWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kFirstColumnWidth = 128;
    static constexpr int kColumnWidth = 64;

    // installFolder: where the templates are looked for when the database's
    // folder lacks them.
    ConverterWindow(DialogService& dialogs, std::filesystem::path installFolder, QWidget* parent = nullptr);
    ~ConverterWindow() override;

    void PrepareForShow();
    void ChooseSourceDatabase();  // ChooseSourceDatabase
    void ConvertDatabase();       // ConvertDatabase
    // Chooses this file as the chooser would have returned it (Windows-1252).
    void ChooseFile(const std::string& path);

    // True while a conversion runs.
    bool Converting() const { return converting_; }
    const SourceDatabase& Source() const { return source_; }

    QLabel *fileLabel{}, *passwordLabel{}, *recordCountLabel{}, *waitLabel{}, *pathLabel{}, *protectedLabel{};
    QLineEdit *fileBox{}, *passwordBox{}, *recordCountBox{};
    QPushButton *chooseButton{}, *convertButton{};
    dataset::Dataset records;
    DataSource* dataSource{};
    DbGrid* grid{};
    // Shown while the data file is written; the button and Escape stop it.
    QProgressBar* progressBar{};
    QPushButton* abandonButton{};

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class WindowProgress;
    void BuildFileChoice(QWidget* body, QVBoxLayout* column);
    void BuildPathLabel(QWidget* body, QVBoxLayout* column);
    void BuildRecordGrid(QWidget* body, QVBoxLayout* column);
    void BuildConvertRow(QWidget* body, QVBoxLayout* column);
    void ConnectButtons();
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
