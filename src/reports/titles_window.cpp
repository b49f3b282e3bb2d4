/*
 * Asks for the two titles and offers preview and print only while both boxes hold text. An edit in
 * either box updates both buttons together, and each showing checks the boxes again. The window
 * does no printing: a click only leaves as a signal, and the window stays open.
 */
#include "reports/titles_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QToolButton>

#include "platform/ui/icons.h"

namespace morvane {

// The Qt::Dialog flag makes this a window of its own even when it has a parent.
TitlesWindow::TitlesWindow(QWidget* parent) : QWidget(parent, Qt::Dialog) {
    setObjectName(QStringLiteral("TForm11"));
    setWindowTitle(QStringLiteral("Titres / Captions"));
    setFixedSize(420, 150);

    firstTitleLabel = new QLabel(QStringLiteral("Titre 1"), this);
    firstTitleLabel->setObjectName(QStringLiteral("Label1"));
    secondTitleLabel = new QLabel(QStringLiteral("Titre 2"), this);
    secondTitleLabel->setObjectName(QStringLiteral("Label2"));
    firstTitleBox = new QLineEdit(this);
    firstTitleBox->setObjectName(QStringLiteral("Edit1"));
    secondTitleBox = new QLineEdit(this);
    secondTitleBox->setObjectName(QStringLiteral("Edit2"));
    firstTitleLabel->setBuddy(firstTitleBox);
    secondTitleLabel->setBuddy(secondTitleBox);
    auto okButton = [this](const char* name, IconKind icon) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(QStringLiteral("OK"));
        button->setIcon(MakeIcon(icon));
        button->setIconSize(QSize(20, 20));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setMinimumWidth(90);
        // Both boxes start empty, so neither button may be pressed yet.
        button->setEnabled(false);
        return button;
    };
    previewButton = okButton("BitBtn1", IconKind::Preview);
    printButton = okButton("BitBtn2", IconKind::Print);

    auto* grid = new QGridLayout(this);
    grid->addWidget(firstTitleLabel, 0, 0);
    grid->addWidget(firstTitleBox, 1, 0);
    grid->addWidget(secondTitleLabel, 0, 1);
    grid->addWidget(secondTitleBox, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(previewButton);
    buttons->addWidget(printButton);
    grid->addLayout(buttons, 2, 0, 1, 2);

    connect(firstTitleBox, &QLineEdit::textChanged, this, &TitlesWindow::TitlesEdited);
    connect(secondTitleBox, &QLineEdit::textChanged, this, &TitlesWindow::TitlesEdited);
    // Signal connected to signal: the click is passed on without a slot in between.
    connect(previewButton, &QToolButton::clicked, this, &TitlesWindow::PreviewAsked);
    connect(printButton, &QToolButton::clicked, this, &TitlesWindow::PrintAsked);
}

// Only enables, never disables; taking the buttons away again is left to TitlesEdited.
void TitlesWindow::PrepareForShow() {
    if (!firstTitleBox->text().isEmpty() && !secondTitleBox->text().isEmpty()) {
        previewButton->setEnabled(true);
        printButton->setEnabled(true);
    }
}

void TitlesWindow::TitlesEdited() {
    // Only an empty text counts as missing; a single space is enough for a title.
    const bool both = !firstTitleBox->text().isEmpty() && !secondTitleBox->text().isEmpty();
    previewButton->setEnabled(both);
    printButton->setEnabled(both);
}

// Also runs when a minimised window comes back, which is harmless because the check can be
// repeated at will.
void TitlesWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    PrepareForShow();
}

}  // namespace morvane
