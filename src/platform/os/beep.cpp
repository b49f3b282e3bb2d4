#include "platform/os/beep.h"

#include <QApplication>

namespace morvane {

// The platform gives one system sound; the kinds stay distinct for the callers
// and for the transcript of the scripted dialogs.
void Beep(BeepKind) {
    QApplication::beep();
}

}  // namespace morvane
