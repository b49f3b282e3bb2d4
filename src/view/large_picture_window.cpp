/*
 * Shows one picture in a floating window that scrolls when the picture does not fit. Each show
 * event asks the path callback afresh, then either takes the picture from the decoder's cache or
 * requests a decode and waits for the decoded signal. The ticket of the latest request ties the
 * two halves together, since a reply counts only with this window's slot and that ticket. Both
 * routes end in Show, which sizes the picture box and the window.
 */
#include "view/large_picture_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/file_path.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/qt_text.h"
#include "view/picture_decoder_qt.h"
#include "view/picture_file.h"

namespace morvane {
namespace {

// Room around the picture, as the window was designed: 6 across and 23 down
// with its small title bar; here the title bar is the window manager's.
constexpr int kMargin = 6;

}  // namespace

LargePictureWindow::LargePictureWindow(std::function<std::string()> currentPicturePath,
                                       view::PictureDecoder& decoder, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint),
      currentPicturePath_(std::move(currentPicturePath)),
      decoder_(decoder) {
    setObjectName(QStringLiteral("Form4"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin / 2, kMargin / 2, kMargin / 2, kMargin / 2);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setAlignment(Qt::AlignCenter);
    pictureBox = new PictureBox;
    pictureBox->setObjectName(QStringLiteral("Image_large"));
    scroll_->setWidget(pictureBox);
    layout->addWidget(scroll_);
    resize(300, 200);
    connect(pictureBox, &PictureBox::doubleClicked, this, &LargePictureWindow::HideOnDoubleClick);
    // Slot 200 lies outside the multimedia window's thumbnail slots, 101 to 110, so a decoder
    // serving both windows does not mix up their replies.
    connect(&decoder_, &view::PictureDecoder::decoded, this,
            [this](int slot, int ticket, const QImage& picture) {
                if (slot == kSlot && ticket == ticket_) Show(picture);
            });
}

void LargePictureWindow::PrepareForShow() {
    const std::string path = currentPicturePath_();
    if (path.empty()) {
        // A picture still being decoded for this slot belongs to an earlier path, so its request
        // goes too.
        decoder_.Cancel(kSlot);
        pictureBox->Clear();
        pictureBox->resize(0, 0);
        resize(300, 200);
        return;
    }
    const std::filesystem::path file = FsPath(path);
    std::error_code ec;
    // A file gone since it was shown leaves the window as it was.
    if (!std::filesystem::is_regular_file(file, ec)) return;
    view::PictureRequest request{PathToQString(path),
                                 view::PictureFormatName(view::PictureFormatOfFile(file)), QSize()};
    QImage picture;
    if (decoder_.Cached(request, picture)) {
        decoder_.Cancel(kSlot);
        Show(picture);
        return;
    }
    ticket_ = decoder_.Request(kSlot, request);
}

void LargePictureWindow::Show(const QImage& picture) {
    pictureBox->SetPicture(picture);
    pictureBox->resize(picture.size());
    // At its natural size, but never larger than the screen: the rest scrolls.
    QSize size = picture.size() + QSize(kMargin, kMargin);
    // With 1920 by 1040 available the limit is 1728 by 936: a picture of 3000 by 800 asks for 3006
    // by 806 and gets 1728 by 806.
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    // A 16 by 16 picture asks for 22 by 22 and is raised to 120 by 80.
    resize(size.expandedTo(QSize(120, 80)));
}

void LargePictureWindow::HideOnDoubleClick() {
    hide();
}

void LargePictureWindow::showEvent(QShowEvent* event) {
    PrepareForShow();
    QWidget::showEvent(event);
}

}  // namespace morvane
