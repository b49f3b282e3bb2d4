#pragma once
// A surface whose controls sit where the design put them, with no layout. It
// asks for the room its shown controls take now, so that a scroll area around
// it reaches every one of them after an open, a language switch or a
// restructure moved or widened them.
#include <QSize>
#include <QWidget>

namespace morvane {

class DesignCanvas : public QWidget {
public:
    explicit DesignCanvas(QWidget* parent = nullptr);

    QSize sizeHint() const override { return extent_; }
    QSize minimumSizeHint() const override { return extent_; }

protected:
    void childEvent(QChildEvent* event) override;
    // Moves made while hidden send no event: measure again on showing.
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Measure();

    QSize extent_{0, 0};
};

}  // namespace morvane
