/*
 * Shows the pages of a report one at a time in a dialog. Buttons and shortcuts end in ShowPage,
 * which limits the index, updates the controls and calls Render; a change of zoom calls Render
 * through the combo box's signal, and a resize of the viewport does so for the fitting zooms.
 * Render draws the current page into an image at the resolution PixelsPerMm yields and puts it on
 * a label inside the scroll area. Printing and saving are handed to callbacks.
 */
#include "platform/report/report_preview_qt.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>

#include "base/text_codec.h"
#include "base/texts.h"
#include "platform/report/report_painter_qt.h"

namespace morvane::report {
namespace {

// These follow the two fitting entries in the zoom box, so entry i of this array is box index i +
// 2, and the indexes run from 0 to 8.
constexpr std::array<int, 7> kPercentages = {50, 75, 100, 125, 150, 200, 300};
constexpr int kFixedZoomStart = 2;  // after "whole page" and "page width"

QToolButton* Button(QWidget* parent, const char* name, const QIcon& icon) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(icon);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

QIcon Themed(const char* name, QStyle::StandardPixmap fallback, const QWidget* widget) {
    return QIcon::fromTheme(QString::fromLatin1(name), widget->style()->standardIcon(fallback));
}

QString FromAnsi(const std::string& text) {
    return QString::fromStdString(AnsiToUtf8(text));
}

}  // namespace

ReportPreview::ReportPreview(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    resize(900, 860);

    auto* bar = new QHBoxLayout;
    FirstButton = Button(this, "FirstButton", Themed("go-first", QStyle::SP_MediaSkipBackward, this));
    PriorButton = Button(this, "PriorButton", Themed("go-previous", QStyle::SP_ArrowLeft, this));
    NextButton = Button(this, "NextButton", Themed("go-next", QStyle::SP_ArrowRight, this));
    LastButton = Button(this, "LastButton", Themed("go-last", QStyle::SP_MediaSkipForward, this));
    for (QToolButton* navigation : {FirstButton, PriorButton, NextButton, LastButton})
        navigation->setToolButtonStyle(Qt::ToolButtonIconOnly);
    PageLabel = new QLabel(this);
    PageLabel->setObjectName(QStringLiteral("PageLabel"));
    PageLabel->setMinimumWidth(110);
    PageLabel->setAlignment(Qt::AlignCenter);
    ZoomBox = new QComboBox(this);
    ZoomBox->setObjectName(QStringLiteral("ZoomBox"));
    // Two blank entries keep the places of the fitting zooms until SetLanguage names them. The
    // first one added becomes the current entry, so the preview starts with the whole page.
    ZoomBox->addItem(QString());
    ZoomBox->addItem(QString());
    for (int percent : kPercentages) ZoomBox->addItem(QStringLiteral("%1 %").arg(percent));
    PrintButton = Button(this, "PrintButton", Themed("document-print", QStyle::SP_DialogYesButton, this));
    PdfButton = Button(this, "PdfButton", Themed("document-save-as", QStyle::SP_DialogSaveButton, this));
    CloseButton = Button(this, "CloseButton", Themed("window-close", QStyle::SP_DialogCloseButton, this));
    bar->addWidget(FirstButton);
    bar->addWidget(PriorButton);
    bar->addWidget(PageLabel);
    bar->addWidget(NextButton);
    bar->addWidget(LastButton);
    bar->addSpacing(12);
    bar->addWidget(ZoomBox);
    bar->addStretch();
    bar->addWidget(PrintButton);
    bar->addWidget(PdfButton);
    bar->addWidget(CloseButton);

    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new QLabel(scroll_);
    view_->setObjectName(QStringLiteral("PageView"));
    scroll_->setWidget(view_);
    // The scroll area must not stretch the label, because Render gives it the size of the image.
    scroll_->setWidgetResizable(false);
    scroll_->viewport()->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(scroll_, 1);

    connect(FirstButton, &QToolButton::clicked, this, [this] { ShowPage(0); });
    connect(PriorButton, &QToolButton::clicked, this, [this] { ShowPage(current_ - 1); });
    connect(NextButton, &QToolButton::clicked, this, [this] { ShowPage(current_ + 1); });
    connect(LastButton, &QToolButton::clicked, this,
            [this] { ShowPage(static_cast<int>(pages_.size()) - 1); });
    // Connected after the box is filled, so that filling it does not render while the dialog is
    // half built.
    connect(ZoomBox, &QComboBox::currentIndexChanged, this, [this] { Render(); });
    connect(PrintButton, &QToolButton::clicked, this, [this] {
        // The action may not have been set, and calling an empty std::function throws.
        if (print_) print_();
    });
    connect(PdfButton, &QToolButton::clicked, this, [this] {
        if (savePdf_) savePdf_();
    });
    connect(CloseButton, &QToolButton::clicked, this, &QDialog::accept);

    auto shortcut = [this](QKeySequence keys, auto action) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, action);
    };
    shortcut(QKeySequence(Qt::Key_PageDown), [this] { ShowPage(current_ + 1); });
    shortcut(QKeySequence(Qt::Key_PageUp), [this] { ShowPage(current_ - 1); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { ShowPage(0); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_End), [this] { ShowPage(static_cast<int>(pages_.size()) - 1); });
    // Goes through the button, so the shortcut does nothing while the button is disabled.
    shortcut(QKeySequence::Print, [this] { PrintButton->click(); });
    shortcut(QKeySequence::Save, [this] { PdfButton->click(); });
    shortcut(QKeySequence::ZoomIn, [this] {
        // From either fitting zoom this goes to index 2, which is 50 %; at the last entry it stays
        // there.
        SetZoomIndex(std::clamp(std::max(ZoomBox->currentIndex() + 1, kFixedZoomStart), kFixedZoomStart,
                                ZoomBox->count() - 1));
    });
    shortcut(QKeySequence::ZoomOut, [this] {
        // Stops at 50 % and does not step back into the fitting zooms; from one of those it also
        // lands on 50 %.
        SetZoomIndex(std::clamp(ZoomBox->currentIndex() - 1, kFixedZoomStart, ZoomBox->count() - 1));
    });
    // Comes last, because it writes to the buttons and the zoom box and then calls ShowPage, which
    // needs the label and the view.
    SetLanguage('F');
}

void ReportPreview::SetLanguage(char languageFlag) {
    language_ = languageFlag;
    setWindowTitle(FromAnsi(Text(TextId::PreviewCaption, languageFlag)));
    FirstButton->setToolTip(FromAnsi(Text(TextId::PreviewFirstPage, languageFlag)));
    PriorButton->setToolTip(FromAnsi(Text(TextId::PreviewPriorPage, languageFlag)));
    NextButton->setToolTip(FromAnsi(Text(TextId::PreviewNextPage, languageFlag)));
    LastButton->setToolTip(FromAnsi(Text(TextId::PreviewLastPage, languageFlag)));
    ZoomBox->setItemText(0, FromAnsi(Text(TextId::PreviewWholePage, languageFlag)));
    ZoomBox->setItemText(1, FromAnsi(Text(TextId::PreviewPageWidth, languageFlag)));
    ZoomBox->setToolTip(FromAnsi(Text(TextId::PreviewZoom, languageFlag)));
    PrintButton->setText(FromAnsi(Text(TextId::PreviewPrint, languageFlag)));
    PdfButton->setText(FromAnsi(Text(TextId::PreviewSavePdf, languageFlag)));
    CloseButton->setText(FromAnsi(Text(TextId::PreviewClose, languageFlag)));
    // The page label is built from a text in the current language, so the page is shown again to
    // refresh it.
    ShowPage(current_);
}

// The paper size is stored before ShowPage, because rendering reads it.
void ReportPreview::SetPages(std::vector<Page> pages, const PageSetup& setup) {
    pages_ = std::move(pages);
    setup_ = setup;
    current_ = 0;
    ShowPage(0);
}

// Accepts any index, so callers may pass current_ - 1 or current_ + 1 unchecked. With three pages,
// index 3 becomes 2; with none, current_ is 0 and both navigation directions are disabled.
void ReportPreview::ShowPage(int index) {
    const int count = static_cast<int>(pages_.size());
    current_ = std::clamp(index, 0, std::max(count - 1, 0));
    FirstButton->setEnabled(current_ > 0);
    PriorButton->setEnabled(current_ > 0);
    NextButton->setEnabled(current_ + 1 < count);
    LastButton->setEnabled(current_ + 1 < count);
    std::string text = Text(TextId::PreviewPageOf, language_);
    // arg fills the lowest numbered marker first, so the page number goes into the first place and
    // the count into the second. Without pages both are 0.
    QString label = FromAnsi(text).arg(count == 0 ? 0 : current_ + 1).arg(count);
    PageLabel->setText(label);
    Render();
}

void ReportPreview::SetZoomIndex(int index) {
    if (ZoomBox->currentIndex() == index) return;
    ZoomBox->setCurrentIndex(index);  // renders through the signal
}

double ReportPreview::PixelsPerMm() const {
    const int zoom = ZoomBox->currentIndex();
    // Leaves 24 pixels free in each direction around a fitted page.
    const QSizeF available = scroll_->viewport()->size() - QSizeF(24, 24);
    if (zoom == 0) {
        // The tighter direction decides. A viewport of 824 by 884 leaves 800 by 860, and for 210
        // by 297 mm the ratios are 3.81 and 2.90, so 2.90 is taken. The lower bound keeps the
        // scale positive in a tiny window.
        return std::max(
            0.5, std::min(available.width() / setup_.PaperWidth, available.height() / setup_.PaperHeight));
    }
    if (zoom == 1) return std::max(0.5, available.width() / setup_.PaperWidth);
    // Index 4 gives entry 2, which is 100 %; on a 96 dpi screen that is 96 / 25.4, about 3.78
    // pixels per millimetre. The bound 6 is the last index of kPercentages and must change with
    // it.
    const double percent = kPercentages[static_cast<std::size_t>(std::clamp(zoom - kFixedZoomStart, 0, 6))];
    return percent / 100.0 * logicalDpiX() / 25.4;
}

void ReportPreview::Render() {
    // A paper side of zero would also make PixelsPerMm divide by zero, so this check comes before
    // it is called.
    if (pages_.empty() || setup_.PaperWidth <= 0 || setup_.PaperHeight <= 0) {
        view_->clear();
        image_ = QImage();
        return;
    }
    // The image's resolution is what the page is drawn at, fonts included.
    const int dpi = std::max(1, static_cast<int>(std::lround(PixelsPerMm() * 25.4)));
    // Taken again from the rounded dpi so that image and drawing agree. A fit of 2.90 gives 73.55,
    // rounded to 74 dpi or 2.913 per millimetre; 297 mm then needs 866 pixels, a little over the
    // 860 aimed at but still within a viewport of 884.
    const double pixelsPerMm = dpi / 25.4;
    QImage image(static_cast<int>(std::ceil(setup_.PaperWidth * pixelsPerMm)),
                 static_cast<int>(std::ceil(setup_.PaperHeight * pixelsPerMm)), QImage::Format_RGB32);
    // PagePainter reads its scale from the image's resolution, which QImage stores in dots per
    // metre: 74 dpi becomes 2913.
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    {
        // The block ends the painter before the image is copied and turned into a pixmap.
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                               QPainter::SmoothPixmapTransform);
        // A new painter each time, since its kept rich text belongs to one device and the image is
        // new on every call.
        PagePainter pagePainter;
        pagePainter.Draw(painter, pages_[static_cast<std::size_t>(current_)]);
    }
    image_ = image;
    view_->setPixmap(QPixmap::fromImage(image_));
    view_->resize(image_.size());
}

// The fitting zooms follow the room the page has, once the layout gave it.
bool ReportPreview::eventFilter(QObject* watched, QEvent* event) {
    // Fixed percentages do not depend on the viewport, so a resize leaves their image alone. The
    // event is passed on in either case.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize &&
        ZoomBox->currentIndex() < kFixedZoomStart)
        Render();
    return QDialog::eventFilter(watched, event);
}

}  // namespace morvane::report
