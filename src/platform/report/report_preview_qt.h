#pragma once
// The report engine's preview window: the pages of a report one at a time,
// with page navigation, zoom, printing and saving as PDF. Its owner does the
// printing and the saving, with its own messages.
#include <QDialog>
#include <functional>
#include <vector>

#include "platform/report/pagination.h"

class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;

namespace morvane::report {

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreview(QWidget* parent = nullptr);

    // The pages point into the layout, which must outlive them.
    void SetPages(std::vector<Page> pages, const PageSetup& setup);
    const std::vector<Page>& Pages() const { return pages_; }
    const PageSetup& Setup() const { return setup_; }
    void SetLanguage(char languageFlag);
    void SetPrintAction(std::function<void()> action) { print_ = std::move(action); }
    void SetSavePdfAction(std::function<void()> action) { savePdf_ = std::move(action); }

    int CurrentPage() const { return current_; }  // 0-based
    void ShowPage(int index);
    // Whole page (0), page width (1), or one of the percentages after them.
    void SetZoomIndex(int index);
    // The page as shown now.
    QImage PageImage() const { return image_; }

    QToolButton *FirstButton{}, *PriorButton{}, *NextButton{}, *LastButton{}, *PrintButton{}, *PdfButton{},
        *CloseButton{};
    QLabel* PageLabel{};
    QComboBox* ZoomBox{};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Render();
    double PixelsPerMm() const;

    std::vector<Page> pages_;
    PageSetup setup_;
    char language_ = 'F';
    int current_ = 0;
    QScrollArea* scroll_{};
    QLabel* view_{};
    QImage image_;
    std::function<void()> print_;
    std::function<void()> savePdf_;
};

}  // namespace morvane::report
