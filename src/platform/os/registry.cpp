/*
 * Stores and reads strings under a registry-style key, on Windows in HKEY_LOCAL_MACHINE and
 * elsewhere in an INI file whose nested groups follow the key's path. Each read or write opens its
 * own QSettings, so a path given to SetRegistryFile counts from the next call on. That path is
 * process-wide, so it must not change while another thread reads or writes.
 */
#include "platform/os/registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <memory>

namespace morvane {
namespace {

QString& RegistryFileOverride() {
    static QString path;
    return path;
}

#ifdef Q_OS_WIN
std::unique_ptr<QSettings> OpenKey(const std::string& key) {
    return std::make_unique<QSettings>(QStringLiteral("HKEY_LOCAL_MACHINE\\") + QString::fromStdString(key),
                                       QSettings::NativeFormat);
}
#endif

// QSettings separates groups with '/'; registry keys use '\'.
QString GroupOf(const std::string& key) {
    return QString::fromStdString(key).replace('\\', '/');
}

}  // namespace

void SetRegistryFile(const std::string& iniPath) {
    RegistryFileOverride() = QString::fromStdString(iniPath);
}

std::string RegistryFile() {
    if (!RegistryFileOverride().isEmpty()) return RegistryFileOverride().toStdString();
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return (base + QStringLiteral("/Morvane/registry.ini")).toStdString();
}

std::optional<std::string> ReadRegistryString(const std::string& key, const std::string& valueName) {
#ifdef Q_OS_WIN
    const auto settings = OpenKey(key);
    // QSettings has no test for a key's existence, so having neither values nor subkeys stands for
    // absence. A key that exists but is wholly empty therefore also gives nullopt.
    if (settings->childKeys().isEmpty() && settings->childGroups().isEmpty()) return std::nullopt;
    return settings->value(QString::fromStdString(valueName)).toString().toStdString();
#else
    QSettings settings(QString::fromStdString(RegistryFile()), QSettings::IniFormat);
    settings.beginGroup(GroupOf(key));
    if (settings.childKeys().isEmpty() && settings.childGroups().isEmpty()) return std::nullopt;
    return settings.value(QString::fromStdString(valueName)).toString().toStdString();
#endif
}

bool WriteRegistryString(const std::string& key, const std::string& valueName, const std::string& value) {
#ifdef Q_OS_WIN
    const auto settings = OpenKey(key);
    settings->setValue(QString::fromStdString(valueName), QString::fromStdString(value));
    settings->sync();
    return settings->status() == QSettings::NoError;
#else
    QSettings settings(QString::fromStdString(RegistryFile()), QSettings::IniFormat);
    settings.beginGroup(GroupOf(key));
    settings.setValue(QString::fromStdString(valueName), QString::fromStdString(value));
    settings.endGroup();
    // setValue only changes memory here; sync writes the file, so the status read afterwards
    // covers the write itself.
    settings.sync();
    return settings.status() == QSettings::NoError;
#endif
}

std::string DefaultInstallFolder() {
#ifdef Q_OS_WIN
    return "c:\\Program files\\Morvane_V3.4\\";
#else
    // applicationDirPath needs a live QCoreApplication. cleanPath resolves the ".." and leaves no
    // trailing slash: /opt/m/bin gives /opt/m/share/morvane.
    const QString dir =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/morvane"));
    return WithTrailingSeparator(dir.toStdString());
#endif
}

std::string WithTrailingSeparator(const std::string& folder) {
    // An empty folder stays empty; a separator alone would mean the root.
    if (folder.empty()) return folder;
#ifdef Q_OS_WIN
    if ((folder.back() == '\\' || folder.back() == '/')) return folder;
    return folder + '\\';
#else
    if (folder.back() == '/') return folder;
    return folder + '/';
#endif
}

}  // namespace morvane
