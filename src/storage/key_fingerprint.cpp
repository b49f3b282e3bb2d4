/*
 * Hashes a key with libsodium's keyed generic hash under one random key made on first use, so
 * equal inputs give equal fingerprints within a run.
 */
#include "storage/key_fingerprint.h"

#include <sodium.h>

#include <stdexcept>

namespace morvane::storage {
namespace {

const std::array<unsigned char, crypto_generichash_KEYBYTES>& RunKey() {
    static const auto key = [] {
        // A throw here leaves the static uninitialised, so the next call tries again.
        if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
        std::array<unsigned char, crypto_generichash_KEYBYTES> k{};
        crypto_generichash_keygen(k.data());
        return k;
    }();
    return key;
}

}  // namespace

KeyFingerprint FingerprintOfKey(std::string_view key) {
    // The header writes 32 without including libsodium; this stops the build if the two lengths
    // differ.
    static_assert(crypto_generichash_BYTES == std::tuple_size_v<KeyFingerprint>);
    KeyFingerprint out{};
    const auto& runKey = RunKey();
    crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(key.data()), key.size(),
                       runKey.data(), runKey.size());
    return out;
}

}  // namespace morvane::storage
