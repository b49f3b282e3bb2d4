#pragma once
// A keyed hash of a cipher key, kept in memory only: it tells whether the key
// typed at a save is the one the database was opened with, whatever the two
// keys' 32-bit key check values say. The hash key is drawn afresh for each run
// of the program, so a fingerprint means nothing outside it.
#include <array>
#include <string_view>

namespace morvane::storage {

using KeyFingerprint = std::array<unsigned char, 32>;

KeyFingerprint FingerprintOfKey(std::string_view key);

}  // namespace morvane::storage
