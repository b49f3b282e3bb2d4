#pragma once
// Where the file of a picture entry lies, and whether it is a picture. Entries
// come from other machines and older versions (C:\Photos\a.jpg), from the
// file chooser (full paths) and from typing (relative names); the main window,
// the ten-pictures window, its open buttons, the reports and the command line
// all find them here, so that one database shows the same files everywhere.
#include <filesystem>
#include <string>
#include <string_view>

namespace morvane::view {

struct PictureFileLookup {
    // The file found, or when none is found the place the entry names first
    // (as written, or in the database's folder); empty for an empty entry.
    std::filesystem::path Path;
    bool Found = false;
};

// An absolute entry is taken as written, a relative one in the database's
// folder (never the process's current folder); when that finds no file, the
// entry's file name alone (after the last "\" or "/") is looked up in the
// database's folder. Folders are not files.
PictureFileLookup LookUpPictureFile(std::string_view entry, const std::filesystem::path& databaseFolder);

// The folder of a database, from the path of its data file (a path string).
std::filesystem::path DatabaseFolder(const std::string& dataFilePath);

enum class PictureFormat { None, Bmp, Jpeg, Png, Gif, Webp };

// The format the first bytes of a file announce; None for anything else.
PictureFormat PictureFormatOfHeader(std::string_view header);
// Reads the header of the file; None when it cannot be read.
PictureFormat PictureFormatOfFile(const std::filesystem::path& file);
// "bmp", "jpeg", "png", "gif", "webp"; empty for None.
const char* PictureFormatName(PictureFormat format);

// The last characters of an entry after its last "." (lower case, without
// the dot), when they name a picture format; None otherwise.
PictureFormat PictureFormatOfName(std::string_view entry);

// The placeholder shown for a missing file, by its ending compared without
// regard to case: "Smiley.bmp" for bmp, "Smiley.jpg" for jpg and jpeg,
// "Smiley2.bmp" for anything else; also "Smiley2.bmp" for a file that is
// there but is not a picture.
const char* MissingFilePlaceholder(std::string_view entry);
inline constexpr const char* kNotAPicturePlaceholder = "Smiley2.bmp";

// What a reader shows for one entry.
enum class PictureEntryKind {
    Empty,        // nothing to show
    Missing,      // no file found: its placeholder and a warning beep
    Picture,      // a picture file: decode it (a failure leaves the box empty)
    NotAPicture,  // an attached file of another kind: "Smiley2.bmp" and a warning beep
};

struct PictureEntryFile {
    PictureEntryKind Kind = PictureEntryKind::Empty;
    std::filesystem::path Path;  // as LookUpPictureFile gives it
    PictureFormat Format = PictureFormat::None;
    std::string Placeholder;  // file name in the installation folder; empty for none
};

// The decision is made by the file's content; a file whose name says picture
// but whose content does not is taken as a picture that cannot be decoded.
PictureEntryFile ClassifyPictureEntry(std::string_view entry, const std::filesystem::path& databaseFolder);

}  // namespace morvane::view
