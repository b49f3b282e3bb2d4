/*
 * Builds a dialog of stacked labels above an OK and an Annuler button, and lets a caller replace
 * the label texts. The constructor gives every widget the dialog as parent, so Qt destroys them
 * with it. The dialog ends as accepted on OK and rejected on Annuler.
 */
#include "shell/Morvanefs8.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/qt_text.h"

namespace morvane {

TForm15::TForm15(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form15"));
    setWindowTitle(QStringLiteral("Morvane"));
    auto* column = new QVBoxLayout(this);
    for (std::size_t i = 0; i < Label.size(); ++i) {
        Label[i] = new QLabel(this);
        // Object names count from 1, so index 0 becomes Label1.
        Label[i]->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        column->addWidget(Label[i]);
    }
    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Annuler"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    column->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// The loop runs over Label, not over lines, so Label may hold at most four entries unless the
// parameter grows with it.
void TForm15::SetLines(const std::array<std::string, 4>& lines) {
    for (std::size_t i = 0; i < Label.size(); ++i) Label[i]->setText(ToQString(lines[i]));
}

}  // namespace morvane
