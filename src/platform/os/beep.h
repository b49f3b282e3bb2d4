#pragma once

namespace morvane {

enum class BeepKind { Plain, Information, Warning, Error };

void Beep(BeepKind kind);

} // namespace morvane
