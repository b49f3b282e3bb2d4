#pragma once
// The command lines of the two window programs, read by CLI11 as morvane-cli
// reads its own: --help and --version end the program with status 0, a usage
// error with status 2 and its reason on err.
//
// Qt's own options (-platform offscreen, -style fusion, ...) belong to
// QApplication, which takes them out of argc/argv. A program reads its line
// twice: before QApplication, so that help, version and the installation
// folder need no display, letting through whatever Qt may take; then what
// QApplication left, refusing what nobody took.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace morvane {

enum class QtOptions { NotYetTaken, Taken };

struct WindowProgramOptions {
    // Set when the program ends here, and then nothing else is.
    std::optional<int> exitStatus;
    // The database named on the line, as its bytes were given. Read only once
    // Qt has taken its options, whose values would look like one before.
    std::optional<std::string> database;
    // Morvane --register-install-folder DIR: records DIR and opens no window.
    std::optional<std::string> installFolder;
};

// The arguments after the program's name.
std::vector<std::string> ArgumentsAfterName(int argc, const char* const* argv);

// "Morvane [DATABASE]", "Morvane --register-install-folder DIR".
WindowProgramOptions ParseMorvaneOptions(const std::vector<std::string>& args, QtOptions qt,
                                         std::ostream& out, std::ostream& err);
// "Morvane_Convert [DATABASE]".
WindowProgramOptions ParseConverterOptions(const std::vector<std::string>& args, QtOptions qt,
                                           std::ostream& out, std::ostream& err);

}  // namespace morvane
