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

std::string TsvField(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace morvane
