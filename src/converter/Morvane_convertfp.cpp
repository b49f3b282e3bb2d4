#include "converter/Morvane_convertfp.h"

#include "base/texts.h"
#include "platform/ui/qt_text.h"

namespace morvane::converter {

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(ToQString(Text(TextId::ConverterCaption, 'E')));
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("Body"));
    QPalette money = body->palette();
    money.setColor(QPalette::Window, QColor(0xC0, 0xDC, 0xC0));
    body->setPalette(money);
    body->setAutoFillBackground(true);
    setCentralWidget(body);
    resize(720, 460);
}

}  // namespace morvane::converter
