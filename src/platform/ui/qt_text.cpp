/*
 * Converts between std::string and QString. Core text passes through the Windows-1252 codec and
 * paths do not, so using the wrong pair garbles accented letters.
 */
#include "platform/ui/qt_text.h"

#include "base/text_codec.h"

namespace morvane {

QString ToQString(const std::string& ansi) {
    return QString::fromStdString(AnsiToUtf8(ansi));
}

std::string FromQString(const QString& text) {
    return Utf8ToAnsi(text.toStdString());
}

QString PathToQString(const std::string& path) {
    return QString::fromStdString(path);
}

std::string PathFromQString(const QString& path) {
    return path.toStdString();
}

}  // namespace morvane
