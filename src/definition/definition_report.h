#pragma once
// What a definition operation has to tell the user, ready for the window's
// message box: the kind of box and the text in the language of the moment.
#include <string>
#include <string_view>

#include "base/interaction.h"
#include "base/texts.h"

namespace morvane::definition {

struct Report {
    // A Confirmation box has Yes and Cancel; Cancel ends the command silently.
    MessageKind kind = MessageKind::Plain;
    std::string text;  // Windows-1252
};

}  // namespace morvane::definition
