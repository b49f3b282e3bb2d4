/*
 * Builds a fixed-size dialog with two text boxes side by side and two buttons that become usable
 * once both boxes hold text. A text change goes through Edit1et2KeyUp, which switches both buttons
 * on or off together; a show goes through FormShow, which can only switch them on. Clicks leave as
 * signals, and nothing here closes the window or clears the boxes.
 */
#include "reports/Morvanefs6.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QToolButton>

#include "platform/ui/icons.h"

namespace morvane {

TForm11::TForm11(QWidget* parent) : QWidget(parent, Qt::Dialog) {
    setObjectName(QStringLiteral("TForm11"));
    setWindowTitle(QStringLiteral("Titres / Captions"));
    setFixedSize(420, 150);

    Label1 = new QLabel(QStringLiteral("Titre 1"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("Titre 2"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Label1->setBuddy(Edit1);
    Label2->setBuddy(Edit2);
    auto okButton = [this](const char* name, IconKind icon) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(QStringLiteral("OK"));
        button->setIcon(MakeIcon(icon));
        button->setIconSize(QSize(20, 20));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setMinimumWidth(90);
        // Both boxes start empty, so neither button may be used yet.
        button->setEnabled(false);
        return button;
    };
    BitBtn1 = okButton("BitBtn1", IconKind::Preview);
    BitBtn2 = okButton("BitBtn2", IconKind::Print);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Edit1, 1, 0);
    grid->addWidget(Label2, 0, 1);
    grid->addWidget(Edit2, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, 2, 0, 1, 2);

    // textChanged also fires when code sets the text, not just on typing, so the buttons follow
    // either way.
    connect(Edit1, &QLineEdit::textChanged, this, &TForm11::Edit1et2KeyUp);
    connect(Edit2, &QLineEdit::textChanged, this, &TForm11::Edit1et2KeyUp);
    connect(BitBtn1, &QToolButton::clicked, this, &TForm11::PreviewAsked);
    connect(BitBtn2, &QToolButton::clicked, this, &TForm11::PrintAsked);
}

void TForm11::FormShow() {
    if (!Edit1->text().isEmpty() && !Edit2->text().isEmpty()) {
        BitBtn1->setEnabled(true);
        BitBtn2->setEnabled(true);
    }
}

void TForm11::Edit1et2KeyUp() {
    // Nothing is trimmed, so a single space counts as a title: " " and "A" enable both buttons, an
    // empty box and "A" disable both.
    const bool both = !Edit1->text().isEmpty() && !Edit2->text().isEmpty();
    BitBtn1->setEnabled(both);
    BitBtn2->setEnabled(both);
}

void TForm11::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

}  // namespace morvane
