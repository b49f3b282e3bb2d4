#pragma once
// The picture field F23 holds nothing, one file path, or a list of ten entries
// after a leading "|". Every reader (main window, ten-pictures window,
// reports, command line) takes the entries from here, and the one writer
// puts them back in the fixed shape, so that files written by older versions
// and by us read the same way. Text is Windows-1252.
#include <array>
#include <string>
#include <string_view>

namespace morvane::view {

inline constexpr int kPictureEntryCount = 10;
using PictureEntries = std::array<std::string, kPictureEntryCount>;

// Entries 1..10 (index 0..9). A value not beginning with "|" is entry 1,
// whole, whatever its length. In a list, parts past the tenth are ignored,
// missing parts are empty, and an entry of exactly one character is empty.
PictureEntries ReadPictureList(std::string_view value);

// The empty text when every entry is empty; otherwise "|" e1 "|" e2 ... "|"
// e10: exactly ten "|", none at the end, empty entries written as nothing.
std::string WritePictureList(const PictureEntries& entries);

// Entries that hold something: what the picture counter shows.
int CountPictureEntries(std::string_view value);

// Entry 1 as the readers take it: the picture of the main window and of the
// one-picture layouts.
std::string FirstPictureEntry(std::string_view value);

}  // namespace morvane::view
