// Morvane: the database manager. "Morvane B.xml" opens that database at start,
// as the open command would; "Morvane B.par" (a double click in the file
// manager) opens B.xml, or B.cip asking for its key. Also records its installation folder when run as
// "Morvane --register-install-folder DIR" (no window, no display).
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "base/private_folder.h"
#include "base/texts.h"
#include "platform/os/registry.h"
#include "platform/os/user_install_folder.h"
#include "platform/ui/icons.h"
#include "platform/ui/qt_dialog_service.h"
#include "platform/ui/qt_text.h"
#include "shell/main_window.h"
#include "shell/program_options.h"

namespace {

int RegisterInstallFolder(int argc, char** argv, const std::string& folder) {
    QCoreApplication app(argc, argv);
    const std::string path = morvane::WithTrailingSeparator(
        QDir::toNativeSeparators(QDir(QString::fromLocal8Bit(folder.c_str())).absolutePath()).toStdString());
    if (!morvane::WriteRegistryString(morvane::kAppPathsKey, morvane::kAppPathsValue, path)) {
        std::fprintf(stderr, "Morvane: cannot write %s\n", morvane::RegistryFile().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Help, version and the installation folder need no display: read before Qt.
    const morvane::WindowProgramOptions early = morvane::ParseMorvaneOptions(
        morvane::ArgumentsAfterName(argc, argv), morvane::QtOptions::NotYetTaken, std::cout, std::cerr);
    if (early.exitStatus) return *early.exitStatus;
    if (early.installFolder) return RegisterInstallFolder(argc, argv, *early.installFolder);

    // Plaintext folders that earlier versions left when they were killed.
    (void)morvane::RemoveLeftPrivateFolders(std::filesystem::file_time_type::clock::now());
    QApplication app(argc, argv);
    const morvane::WindowProgramOptions options = morvane::ParseMorvaneOptions(
        morvane::ArgumentsAfterName(argc, argv), morvane::QtOptions::Taken, std::cout, std::cerr);
    if (options.exitStatus) return *options.exitStatus;
    QApplication::setApplicationName(QStringLiteral("Morvane"));
    QApplication::setDesktopFileName(QStringLiteral("org.morvane.Morvane"));
    QApplication::setWindowIcon(morvane::ApplicationIcon());
    // A system-wide installation: the user's own copy of its folder, at the first start.
    const std::string systemFolder = morvane::DefaultInstallFolder();
    (void)morvane::RegisterUserInstallFolder(systemFolder, morvane::FolderWritable(systemFolder),
                                             morvane::UserInstallFolder());
    const std::string& title = morvane::Text(morvane::TextId::ApplicationTitle, 'F');
    try {
        morvane::QtDialogService dialogs(title);
        morvane::MainWindow form(dialogs);
        form.show();
        if (options.database)
            form.OpenDatabaseFile(morvane::PathFromQString(
                QFileInfo(QString::fromLocal8Bit(*options.database)).absoluteFilePath()));
        return app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, morvane::ToQString(title), QString::fromLocal8Bit(e.what()));
        return 1;
    }
}
