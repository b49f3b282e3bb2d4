#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "converter/Morvane_convertfp.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morvane_Convert"));
    try {
        morvane::converter::TForm1 window;
        window.show();
        return app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Morvane_Convert"), QString::fromLocal8Bit(e.what()));
        return 1;
    }
}
