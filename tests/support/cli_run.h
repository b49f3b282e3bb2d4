#pragma once
// Runs morvane-cli in-process and keeps what it printed.
#include <sstream>
#include <string>
#include <vector>

#include "shell/cli.h"

namespace morvane::test {

struct CliResult {
    int status;
    std::string out;
    std::string err;
};

inline CliResult Cli(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = RunCli(args, out, err);
    return {status, out.str(), err.str()};
}

}  // namespace morvane::test
