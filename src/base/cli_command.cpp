#include "base/cli_command.h"

#include <algorithm>

namespace morvane {
namespace {

std::vector<CliCommandAdder>& Registered() {
    static std::vector<CliCommandAdder> adders;
    return adders;
}

}  // namespace

void RegisterCliCommands(CliCommandAdder adder) {
    auto& adders = Registered();
    if (std::find(adders.begin(), adders.end(), adder) == adders.end()) adders.push_back(adder);
}

const std::vector<CliCommandAdder>& RegisteredCliCommands() {
    return Registered();
}

}  // namespace morvane
