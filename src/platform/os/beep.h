/*
 * Declares the single entry point for sounding the system beep.
 */
#pragma once

#include "base/interaction.h"

namespace morvane {

void Beep(BeepKind kind);

}  // namespace morvane
