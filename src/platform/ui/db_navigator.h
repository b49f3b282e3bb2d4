#pragma once
// The record navigator: ten buttons of which a chosen set is shown. It is
// bound to a dataset by its owner; here it only reports the button pressed.
#include <QWidget>
#include <array>
#include <initializer_list>

class QToolButton;

namespace morvane {

enum class NavigateButton { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };

class DBNavigator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kButtonCount = 10;
    static constexpr int kButtonWidth = 29;
    static constexpr int kButtonHeight = 25;

    explicit DBNavigator(QWidget* parent = nullptr);

    // Shows exactly these buttons, in navigator order, and fits the width to them.
    void SetVisibleButtons(std::initializer_list<NavigateButton> buttons);
    // first, prior, next, last, insert, delete, cancel: 203 pixels.
    void ShowNormalSet();
    // first, prior, next, last: 116 pixels.
    void ShowReadOnlySet();

    QToolButton* Button(NavigateButton button) const;
    void SetButtonHint(int index, const QString& hint);
    QString ButtonHint(int index) const;
    int VisibleButtonCount() const;

signals:
    void BeforeAction(morvane::NavigateButton button);
    void Clicked(morvane::NavigateButton button);

private:
    std::array<QToolButton*, kButtonCount> buttons_{};
};

}  // namespace morvane
