#pragma once
// What a definition operation has to tell the user, ready for the window's
// message box: the kind of box and the text in the language of the moment.
#include <string>
#include <string_view>

#include "base/texts.h"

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

}  // namespace morvane::definition
