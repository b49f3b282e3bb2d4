#pragma once
// The one crossing between core text (Windows-1252) and Qt strings.
#include <QString>
#include <string>

namespace morvane {

QString ToQString(const std::string& ansi);
std::string FromQString(const QString& text);

}  // namespace morvane
