#pragma once
// The crossings between Qt strings and ours: core text (Windows-1252), and
// path strings (UTF-8, see base/file_path.h).
#include <QString>
#include <string>

namespace morvane {

QString ToQString(const std::string& ansi);
std::string FromQString(const QString& text);

QString PathToQString(const std::string& path);
std::string PathFromQString(const QString& path);

}  // namespace morvane
