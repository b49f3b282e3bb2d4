/*
 * Turns each program's arguments into a WindowProgramOptions. Each entry point binds its options
 * to a local struct and hands it to the shared Parse, which turns CLI11's exceptions into text on
 * out or err and an exit status. A NotYetTaken pass tolerates unknown arguments and withholds the
 * database; a Taken pass refuses them and returns it.
 */
#include "shell/program_options.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "base/version.h"

namespace morvane {
namespace {

// What both programs accept: their database, help and version.
void AddCommonOptions(CLI::App& app, WindowProgramOptions& options, const char* databaseHelp) {
    // As the programs always read their line: the first of a repeated option
    // counts, and a flag takes no value.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeFirst)->disable_flag_override();
    // CLI11 copies the defaults into an option when it is added, so they are set before this and
    // the next call.
    app.set_version_flag("--version", app.get_name() + " " + ProjectVersion(),
                         "print the program's name and version, then end");
    app.add_option("DATABASE", options.database, databaseHelp);
    app.footer(
        "Qt's own options (-platform NAME, -style NAME, ...) are read by Qt.\n"
        "Exit status: 0 after --help or --version, 2 after a usage error.");
}

// options: what app's options write into.
void Parse(CLI::App& app, WindowProgramOptions& options, const std::vector<std::string>& args, QtOptions qt,
           std::ostream& out, std::ostream& err) {
    // Until Qt has taken its options, "-platform offscreen" is one unknown
    // option and one file for us.
    app.allow_extras(qt == QtOptions::NotYetTaken);
    // CLI11 derives its help and version exceptions from ParseError, so their handlers must come
    // first, or --help would end with status 2.
    try {
        // CLI11 takes the arguments last first.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        options.exitStatus = 0;
    } catch (const CLI::CallForVersion& e) {
        out << e.what() << "\n";
        options.exitStatus = 0;
    } catch (const CLI::ParseError& e) {
        err << app.get_name() << ": " << e.what() << "\nRun '" << app.get_name()
            << " --help' for more information.\n";
        options.exitStatus = 2;
    }
    // Values may already be stored when the parse throws; this keeps only the status, as the
    // struct promises.
    if (options.exitStatus) options = {options.exitStatus, {}, {}};
    // With "-platform offscreen", "offscreen" has landed in database. installFolder is kept, since
    // it is wanted before Qt starts.
    if (qt == QtOptions::NotYetTaken) options.database.reset();
}

}  // namespace

std::vector<std::string> ArgumentsAfterName(int argc, const char* const* argv) {
    // With argc 0, argv + 1 would lie beyond argv + argc; argc 1 gives an empty list below.
    if (argc < 1) return {};
    return {argv + 1, argv + argc};
}

WindowProgramOptions ParseMorvaneOptions(const std::vector<std::string>& args, QtOptions qt,
                                         std::ostream& out, std::ostream& err) {
    WindowProgramOptions options;
    CLI::App app("Morvane: the database manager.", "Morvane");
    AddCommonOptions(app, options,
                     "the database to open at start: its data file (.xml), its ciphered one (.cip), or its "
                     "parameter file (.par), which opens whichever of the two is there");
    app.add_option("--register-install-folder", options.installFolder,
                   "record DIR as the installation folder and end, without a window or a display")
        ->type_name("DIR");
    // The app writes into options by reference, so both must be alive until this returns.
    Parse(app, options, args, qt, out, err);
    return options;
}

// installFolder stays unset here: --register-install-folder is unknown to this program and gives
// status 2 in a Taken pass.
WindowProgramOptions ParseConverterOptions(const std::vector<std::string>& args, QtOptions qt,
                                           std::ostream& out, std::ostream& err) {
    WindowProgramOptions options;
    CLI::App app("Morvane_Convert: upgrades databases of the older 16-field format to the 22-field one.",
                 "Morvane_Convert");
    AddCommonOptions(app, options, "the database to choose at start: its data file (.xml)");
    Parse(app, options, args, qt, out, err);
    return options;
}

}  // namespace morvane
