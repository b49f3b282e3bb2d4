#pragma once
#include <vector>

#include "base/texts.h"

class QWidget;

namespace morvane {

// Puts the texts of one language on the window's controls, found by object
// name. A row naming a control the window lacks is a programming error and
// throws std::logic_error.
void ApplyControlTexts(QWidget* window, const std::vector<ControlText>& rows, char languageFlag);

}  // namespace morvane
