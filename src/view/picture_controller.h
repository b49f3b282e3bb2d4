#pragma once
// The picture of the current record in the main window's box, the count of
// its attached files, the large view and the ten-pictures window.
#include <QObject>
#include <memory>
#include <string>

#include "platform/ui/main_window_context.h"

class QLabel;
class QToolButton;

namespace morvane {
class DbEdit;
class FileLauncher;
class PictureBox;
class LargePictureWindow;
class MultimediaWindow;
}  // namespace morvane

namespace morvane::view {

class PictureDecoder;
class RecordViewController;

struct PictureControls {
    PictureBox* pictureBox = nullptr;
    QLabel* pictureCountLabel = nullptr;  // the picture counter
    QToolButton* openPicturesButton = nullptr;
    DbEdit* pictureValueEditor = nullptr;  // hidden editor of F23
};

class PictureController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPictureSlot = 1;

    PictureController(const PictureControls& controls, const MainWindowContext& context,
                      RecordViewController& recordView, FileLauncher& launcher);
    ~PictureController() override;

    void PictureValueChanged();
    void UpdatePictureCounter();
    void ShowLargePicture();
    void ShowTenPictures();

    // The open button shown with an open database; the counter hidden and the
    // picture windows put away after a close.
    void DatabaseOpened();
    void DatabaseClosed();
    void ApplyLanguage(char languageFlag);

    LargePictureWindow& LargeView() { return *largeView_; }
    MultimediaWindow& TenPictures() { return *tenPictures_; }
    PictureDecoder& Decoder() { return *decoder_; }

private:
    std::string PictureValue() const;
    bool WriteBack(const std::string& value);

    const PictureControls controls_;
    const MainWindowContext context_;
    RecordViewController& recordView_;
    std::unique_ptr<PictureDecoder> decoder_;
    std::unique_ptr<LargePictureWindow> largeView_;
    std::unique_ptr<MultimediaWindow> tenPictures_;
    int ticket_ = 0;
};

}  // namespace morvane::view
