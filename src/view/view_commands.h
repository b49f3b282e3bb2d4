#pragma once
// The morvane-cli commands of the record view:
//   pictures DB.xml [--record N]   the entries of the picture field of each
//                                  record (or of record N, from 1 in the order
//                                  F01;F02), with the file each one finds
//   values DB.xml FIELD            the values the pick list of FIELD offers
// A ciphered database is read as FILE.cip with --key KEY. Messages are the
// program's own, in the language of --lang.
namespace CLI {
class App;
}

namespace morvane {
struct CliContext;
}

namespace morvane::view {

void AddViewCommands(CLI::App& app, CliContext& cli);

}  // namespace morvane::view
