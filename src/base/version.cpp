#include "base/version.h"

namespace morvane {

// Defined for this file only, so that a new version rebuilds one file.
const char* ProjectVersion() {
    return MORVANE_VERSION;
}

}  // namespace morvane
