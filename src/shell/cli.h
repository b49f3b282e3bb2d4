#pragma once
// morvane-cli: the program's operations from the command line, for batch work,
// tests and benchmarks. Output text is UTF-8; messages are the program's own.
#include <iosfwd>
#include <string>
#include <vector>

namespace morvane {

// args excludes the program name. Returns the exit status. errIsTerminal:
// long work draws its progress on err.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           bool errIsTerminal = false);

}  // namespace morvane
