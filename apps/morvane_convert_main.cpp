// Morvane_Convert: upgrades databases of the older 16-field format to the
// 22-field one. "Morvane_Convert B.xml" chooses that database at start.
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <exception>
#include <iostream>

#include "base/file_path.h"
#include "base/text_codec.h"
#include "converter/converter_window.h"
#include "platform/os/registry.h"
#include "platform/ui/qt_dialog_service.h"
#include "platform/ui/qt_text.h"
#include "shell/program_options.h"

int main(int argc, char** argv) {
    // Help and version need no display: read before Qt.
    const morvane::WindowProgramOptions early = morvane::ParseConverterOptions(
        morvane::ArgumentsAfterName(argc, argv), morvane::QtOptions::NotYetTaken, std::cout, std::cerr);
    if (early.exitStatus) return *early.exitStatus;
    QApplication app(argc, argv);
    const morvane::WindowProgramOptions options = morvane::ParseConverterOptions(
        morvane::ArgumentsAfterName(argc, argv), morvane::QtOptions::Taken, std::cout, std::cerr);
    if (options.exitStatus) return *options.exitStatus;
    QApplication::setApplicationName(QStringLiteral("Morvane_Convert"));
    try {
        // The installation folder holds the templates a database's folder may lack.
        const auto registered = morvane::ReadRegistryString(morvane::kAppPathsKey, morvane::kAppPathsValue);
        const std::string folder =
            registered && !registered->empty() ? *registered : morvane::DefaultInstallFolder();
        morvane::QtDialogService dialogs("Morvane_Convert");
        morvane::converter::ConverterWindow window(dialogs, morvane::FsPath(folder));
        window.show();
        if (options.database)
            window.ChooseFile(morvane::PathFromQString(
                QFileInfo(QString::fromLocal8Bit(*options.database)).absoluteFilePath()));
        return app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Morvane_Convert"), QString::fromLocal8Bit(e.what()));
        return 1;
    }
}
