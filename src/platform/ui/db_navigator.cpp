/*
 * Builds a row of fixed-size tool buttons once and afterwards only shows or hides them. A button's
 * place in buttons_, its icon, its name and its NavigateButton value share one index, so the
 * tables and the enum must keep the same order. A click is passed on as signals and moves no
 * record here.
 */
#include "platform/ui/db_navigator.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "platform/ui/icons.h"

namespace morvane {

namespace {
constexpr IconKind kIcons[DBNavigator::kButtonCount] = {
    IconKind::NavFirst,  IconKind::NavPrior, IconKind::NavNext, IconKind::NavLast,   IconKind::NavInsert,
    IconKind::NavDelete, IconKind::NavEdit,  IconKind::NavPost, IconKind::NavCancel, IconKind::NavRefresh};
constexpr const char* kNames[DBNavigator::kButtonCount] = {"nbFirst",  "nbPrior",  "nbNext", "nbLast",
                                                           "nbInsert", "nbDelete", "nbEdit", "nbPost",
                                                           "nbCancel", "nbRefresh"};
}  // namespace

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < kButtonCount; ++i) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(kNames[i]));
        button->setIcon(MakeIcon(kIcons[i]));
        button->setIconSize(QSize(18, 18));
        button->setFixedSize(kButtonWidth, kButtonHeight);
        const auto which = static_cast<NavigateButton>(i);
        connect(button, &QToolButton::clicked, this, [this, which] {
            // Sent first, so that directly connected slots have run before Clicked is handled.
            emit BeforeAction(which);
            emit Clicked(which);
        });
        layout->addWidget(button);
        buttons_[static_cast<std::size_t>(i)] = button;
    }
    ShowNormalSet();
}

// Hides everything first, so the earlier set leaves nothing behind. The width comes from the
// buttons shown, not from the list's length: a button named twice counts once, so {First, First}
// gives 29 pixels.
void DBNavigator::SetVisibleButtons(std::initializer_list<NavigateButton> buttons) {
    for (QToolButton* b : buttons_) b->setVisible(false);
    for (NavigateButton b : buttons) Button(b)->setVisible(true);
    const int count = VisibleButtonCount();
    setFixedSize(count * kButtonWidth, kButtonHeight);
}

void DBNavigator::ShowNormalSet() {
    SetVisibleButtons({NavigateButton::First, NavigateButton::Prior, NavigateButton::Next,
                       NavigateButton::Last, NavigateButton::Insert, NavigateButton::Delete,
                       NavigateButton::Cancel});
}

void DBNavigator::ShowReadOnlySet() {
    SetVisibleButtons(
        {NavigateButton::First, NavigateButton::Prior, NavigateButton::Next, NavigateButton::Last});
}

QToolButton* DBNavigator::Button(NavigateButton button) const {
    return buttons_[static_cast<std::size_t>(button)];
}

void DBNavigator::SetButtonHint(int index, const QString& hint) {
    // at() throws for an index outside 0 to 9, a negative one included, since the cast makes it
    // huge.
    buttons_.at(static_cast<std::size_t>(index))->setToolTip(hint);
}

QString DBNavigator::ButtonHint(int index) const {
    return buttons_.at(static_cast<std::size_t>(index))->toolTip();
}

int DBNavigator::VisibleButtonCount() const {
    int count = 0;
    // isVisibleTo also counts while the navigator itself is hidden; isVisible would give 0 then,
    // and with it a zero width.
    for (QToolButton* b : buttons_) count += b->isVisibleTo(this) ? 1 : 0;
    return count;
}

}  // namespace morvane
