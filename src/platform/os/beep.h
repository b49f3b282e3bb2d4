#pragma once

#include "shell/interaction.h"

namespace morvane {



void Beep(BeepKind kind);

} // namespace morvane
