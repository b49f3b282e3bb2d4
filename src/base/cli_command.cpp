/*
 * Holds the list of functions that add further commands to the parser, runs database-writing
 * commands under a lock, and escapes text for tab-separated and JSON output. A writing command is
 * only wrapped when it is set up; the lock is taken when its action runs.
 */
#include "base/cli_command.h"

#include <algorithm>
#include <cstdio>

#include "base/file_path.h"
#include "base/texts.h"

namespace morvane {
namespace {

std::vector<CliCommandAdder>& Registered() {
    // Built on the first call, so registering from another file's static initialiser works in
    // whatever order those run.
    static std::vector<CliCommandAdder> adders;
    return adders;
}

}  // namespace

void RegisterCliCommands(CliCommandAdder adder) {
    auto& adders = Registered();
    // A function registered twice is kept once, so its commands are not added twice.
    if (std::find(adders.begin(), adders.end(), adder) == adders.end()) adders.push_back(adder);
}

const std::vector<CliCommandAdder>& RegisteredCliCommands() {
    return Registered();
}

DatabaseLock LockDatabaseOrFail(const std::string& path, char language) {
    DatabaseLock lock;
    // Only kHeldElsewhere stops the command; any other status returns the lock object to the
    // caller.
    if (lock.Acquire(FsPath(path)) == LockStatus::kHeldElsewhere)
        throw CliFailure{FillInPath(Text(TextId::DatabaseInUse, language), path)};
    return lock;
}

void OnWritingCommand(CLI::App& command, CliContext& cli, const std::string& database,
                      std::function<int()> action) {
    // cli and database are captured by reference, so both must outlive the parser's callback. The
    // lock is released when action returns or throws.
    OnCommand(command, cli, [&cli, &database, action = std::move(action)] {
        const DatabaseLock lock = LockDatabaseOrFail(database, cli.language);
        return action();
    });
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
            // Doubled so that a backslash followed by t differs from an escaped tab.
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string JsonString(std::string_view utf8) {
    std::string out = "\"";
    // Unsigned, since as a negative char a UTF-8 byte such as 0xC3 would pass the c < 0x20 test.
    for (const unsigned char c : utf8) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + '"';
}

}  // namespace morvane
