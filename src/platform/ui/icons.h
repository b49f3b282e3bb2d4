#pragma once
// The program's own pictures for buttons, drawn rather than shipped.
#include <QIcon>
#include <QPixmap>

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

// The emblem the main window shows while no database has been opened yet.
QPixmap MakeWelcomePicture(int width, int height);

}  // namespace morvane
