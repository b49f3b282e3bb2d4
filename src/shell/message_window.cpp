/*
 * Stacks four labels above a row with an OK and a cancel button. The buttons end the dialog
 * through QDialog's accept and reject, so its result code tells which was clicked.
 */
#include "shell/message_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/qt_text.h"

namespace morvane {

MessageWindow::MessageWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form15"));
    setWindowTitle(QStringLiteral("Morvane"));
    auto* column = new QVBoxLayout(this);
    for (std::size_t i = 0; i < lineLabels.size(); ++i) {
        lineLabels[i] = new QLabel(this);
        // The index counts from 0 and the object names from 1, so lineLabels[0] is Label1.
        lineLabels[i]->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        column->addWidget(lineLabels[i]);
    }
    auto* buttons = new QHBoxLayout;
    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("BitBtn1"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Annuler"), this);
    cancelButton->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    column->addLayout(buttons);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void MessageWindow::SetLines(const std::array<std::string, 4>& lines) {
    // All four labels are overwritten together, so an empty string clears its line and no text
    // from an earlier call remains.
    for (std::size_t i = 0; i < lineLabels.size(); ++i) lineLabels[i]->setText(ToQString(lines[i]));
}

}  // namespace morvane
