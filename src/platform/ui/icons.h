#pragma once
// The program's pictures for buttons: SVG files of our own in the icons
// resource (platform/ui/icons/), or the desktop theme's icon where it means
// the same.
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace morvane {

enum class IconKind {
    Open,
    CloseDatabase,
    NewDatabase,
    DeleteDatabase,
    ImportSheet,
    ImportText,
    ImportDbf,
    Quit,
    Restructure,
    Retype,
    Save,
    Preview,
    Print,
    ExportSheet,
    ExportText,
    ColumnWidths,
    Help,
    AppendSheet,
    PrintChoice,
    NavFirst,
    NavPrior,
    NavNext,
    NavLast,
    NavInsert,
    NavDelete,
    NavEdit,
    NavPost,
    NavCancel,
    NavRefresh,
    Sort,
    Seek,
    SeekNext,
    SeekCancel,
    FilterApply,
    FilterRemove,
    FilterClear,
    PicturesOnly,
    AllRecords,
    About,
    Abandon,
    FlagEnglish,
    FlagFrench,
    OtherPictures,
};

QIcon MakeIcon(IconKind kind);
// Our own picture of kind, whatever the desktop theme.
QString IconResource(IconKind kind);
// The program's icon, as the desktop shows it in its menus and file manager.
QIcon ApplicationIcon();

// The emblem the main window shows while no database has been opened yet.
QPixmap MakeWelcomePicture(int width, int height);

}  // namespace morvane
