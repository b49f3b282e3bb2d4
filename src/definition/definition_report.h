#pragma once
// What a definition operation has to tell the user, ready for the window's
// message box: the kind of box and the text in the language of the moment.
#include <string>
#include <string_view>

namespace morvane::definition {

enum class BoxKind {
    Plain,  // the plain box with the application title
    Error,
    Warning,
    Information,
    Confirmation  // Yes and Cancel; Cancel ends the command silently
};

struct Report {
    BoxKind kind = BoxKind::Plain;
    std::string text;  // Windows-1252
};

// The first "%s" of text replaced by value.
std::string FillIn(std::string text, std::string_view value);
// The same with a path string, shown in Windows-1252.
std::string FillInPath(std::string text, std::string_view path);

// The technical file messages, English only, each carrying the tag of its
// place; path is a path string.
std::string CannotOpenMessage(std::string_view path, std::string_view tag);
std::string SeekFailureMessage(std::string_view path, std::string_view tag);
std::string ReadErrorMessage(std::string_view path, std::string_view tag);
std::string WriteErrorMessage(std::string_view path, std::string_view tag);

}  // namespace morvane::definition
