#pragma once
// Every bilingual text of the program, chosen at the moment it is shown:
// French when the language flag is 'F', English for any other flag.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// moc needs none of the ids and trips over the included tables.
#ifndef Q_MOC_RUN
enum class TextId {
#define MORVANE_TEXT(id, french, english) id,
#include "base/texts.inc"
// Each subsystem keeps its own messages in a file of its own.
// clang-format off
#include "base/texts_shell.inc"
#include "base/texts_view.inc"
#include "base/texts_exchange.inc"
#include "base/texts_reports.inc"
#include "base/texts_converter.inc"
// clang-format on
#undef MORVANE_TEXT
};
#else
enum class TextId;
#endif

// Windows-1252.
const std::string& Text(TextId id, char languageFlag);
// The text with its first "%s" replaced by value and its second, if any, by second.
std::string TextWith(TextId id, char languageFlag, std::string_view value, std::string_view second = {});

// Every "%s" fill of a message goes through these. FillIn replaces the first
// "%s" (texts with several fill them in order); a text without one comes back
// unchanged. FillInAll replaces every "%s" with the same value. FillInPath
// takes a path string and shows it in Windows-1252.
std::string FillIn(std::string text, std::string_view value);
std::string FillInAll(std::string text, std::string_view value);
std::string FillInPath(std::string text, std::string_view path);
// The places of text filled in order, one value each; a place is "%s", or "%d"
// where the value is a count.
std::string FillIn(std::string text, std::initializer_list<std::string_view> values);

// The technical file messages, English only, each carrying the tag of its
// place ("Write error on file :\n\n %s\n\nError 30"); path is a path string.
std::string CannotOpenMessage(std::string_view path, std::string_view tag);
std::string SeekFailureMessage(std::string_view path, std::string_view tag);
std::string ReadErrorMessage(std::string_view path, std::string_view tag);
std::string WriteErrorMessage(std::string_view path, std::string_view tag);

// What the language switch rewrites on a window's controls.
enum class TextProperty {
    Caption,   // label text, button text, group title; the window's title when Control is empty
    Hint,      // tooltip
    ItemText,  // entry Index of a list or radio group; column heading Index of a table
    ItemHint,  // hint of sub-button Index (navigator buttons)
};

struct ControlText {
    std::string Window;   // "TForm1"
    std::string Control;  // object name; empty for the window itself
    TextProperty Property;
    int Index;           // for ItemText and ItemHint, else -1
    std::string French;  // Windows-1252
    std::string English;

    const std::string& For(char languageFlag) const { return languageFlag == 'F' ? French : English; }
};

// The rows of one window, with name ranges ("BitBtn6..BitBtn16") expanded.
const std::vector<ControlText>& ControlTexts(std::string_view window);

}  // namespace morvane
