#pragma once
// The ten-pictures window ("Multimedia"): the ten entries of the current
// record's picture field as file names and thumbnails, a button to open each
// with its program and one to choose its file, and OK to write the list back
// into the record. Filled from the record current when it is shown.
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "platform/ui/main_window_context.h"
#include "view/picture_list.h"

class QFrame;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace morvane {
class FileLauncher;
class PictureBox;
namespace view {
class PictureDecoder;
}

// What the window needs of the main window's record.
struct TenPicturesLink {
    // The picture field of the current record, as its hidden editor holds it.
    std::function<std::string()> PictureValue;
    // Writes the value into the current record and marks the database
    // modified; false, after telling the user, when the record cannot take it.
    std::function<bool(const std::string&)> WriteBack;
};

class MultimediaWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThumbnailSlot = 100;  // + k

    MultimediaWindow(const MainWindowContext& main, TenPicturesLink link, view::PictureDecoder& decoder,
                     FileLauncher& launcher);

    void PrepareForShow();
    // Entry k = 1..10.
    void OpenEntry(int k);
    void ChooseEntry(int k);
    void ThumbnailDblClick(int k);
    void WriteBackEntries();     // write back
    void CloseWithoutWriting();  // close without writing
    void ApplyLanguage(char languageFlag);

    // The text of the cell of row k.
    std::string Entry(int k) const;
    void SetEntry(int k, const std::string& text);
    PictureBox* Thumbnail(int k) const { return images_.at(static_cast<std::size_t>(k - 1)); }
    QToolButton* OpenButton(int k) const { return openButtons_.at(static_cast<std::size_t>(k - 1)); }
    QToolButton* ChooseButton(int k) const { return chooseButtons_.at(static_cast<std::size_t>(k - 1)); }
    // Where thumbnail k lies when not enlarged.
    static QRect HomeGeometry(int k);

    QTableWidget* entryTable{};
    QPushButton *okButton{}, *closeButton{};

protected:
    void showEvent(QShowEvent* event) override;
    // Closed other than by its two buttons, the window asks first.
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildEntryTable();
    void BuildEntryRows();
    void BuildBevels();
    void BuildOkAndCloseButtons();
    void ConnectEntryRows();
    void ConnectOkAndClose();
    void ConnectDecoder();
    void ShowThumbnail(int k, const std::string& entry);
    void ShowPlaceholder(int k, const std::string& fileName);
    void ShowBevels(bool shown);

    const MainWindowContext main_;
    TenPicturesLink link_;
    view::PictureDecoder& decoder_;
    FileLauncher& launcher_;
    std::array<PictureBox*, view::kPictureEntryCount> images_{};
    std::array<int, view::kPictureEntryCount> tickets_{};
    std::array<QToolButton*, view::kPictureEntryCount> openButtons_{};
    std::array<QToolButton*, view::kPictureEntryCount> chooseButtons_{};
    std::array<QFrame*, 6> bevels_{};
};

}  // namespace morvane
