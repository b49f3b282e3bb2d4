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
class TForm4;
class TForm12;
}  // namespace morvane

namespace morvane::view {

class PictureDecoder;
class RecordViewController;

struct PictureControls {
    PictureBox* Image1 = nullptr;
    QLabel* Label31 = nullptr;  // the picture counter
    QToolButton* OpenOtherPictures = nullptr;
    DbEdit* DBEdit11 = nullptr;  // hidden editor of F23
};

class PictureController : public QObject {
    Q_OBJECT
public:
    static constexpr int kImage1Slot = 1;

    PictureController(const PictureControls& controls, const MainWindowContext& context,
                      RecordViewController& recordView, FileLauncher& launcher);
    ~PictureController() override;

    void DBEdit11Change();
    void UpdatePictureCounter();
    void Image1DblClick();
    void OpenPicturesClick();

    // The open button shown with an open database; the counter hidden and the
    // picture windows put away after a close.
    void DatabaseOpened();
    void DatabaseClosed();
    void ApplyLanguage(char languageFlag);

    TForm4& LargeView() { return *largeView_; }
    TForm12& TenPictures() { return *tenPictures_; }
    PictureDecoder& Decoder() { return *decoder_; }

private:
    std::string PictureValue() const;
    bool WriteBack(const std::string& value);

    const PictureControls controls_;
    const MainWindowContext context_;
    RecordViewController& recordView_;
    std::unique_ptr<PictureDecoder> decoder_;
    std::unique_ptr<TForm4> largeView_;
    std::unique_ptr<TForm12> tenPictures_;
    int ticket_ = 0;
};

}  // namespace morvane::view
