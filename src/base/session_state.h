#pragma once
// The main window's one record of the run and of the open database. Texts are
// Windows-1252, paths (folders, files) UTF-8 path strings (base/file_path.h);
// every member starts at the value the program starts with.
#include <array>
#include <cstdint>
#include <string>

namespace morvane {

struct SessionState {
    std::string InstallFolder;
    char LanguageFlag = 'F';
    int SkinIndex = 0;
    bool DatabaseOpen = false;
    bool Modified = false;
    std::string OpenedPath;
    std::string ParameterFilePath;
    std::string DataFilePath;
    std::string DecipheredPath;
    bool CipheredOpen = false;
    bool SaveDone = false;
    bool CipheredSaveDone = false;
    int32_t OpenKeyCheck = 0;
    // A keyed hash of the key the open database was deciphered with, which
    // the save compares with its own key; in memory only.
    std::array<unsigned char, 32> OpenKeyFingerprint{};
    char ReadOnlyMark = '\0';
    char SavePendingMark = '\0';
    int RecordCount = 0;
    std::string FilterText = "F01='";
    bool FilterActive = false;
    bool PicturesOnly = false;
    bool GridExtended = false;
    bool SearchNext = false;
    bool SearchAbandon = false;
    bool ImportAbandon = false;
    bool ExportAbandon = false;
    int SelectedSheetIndex = 0;
    bool SheetChoiceCancelled = false;
    int EditedFieldNumber = 0;
    std::string PreviousPickValue;
    std::string CurrentPicturePath;
    int OutputChoice = 5;
    std::string BulletinTitle1;
    std::string BulletinTitle2;
    std::string LastPeriod;
};

}  // namespace morvane
