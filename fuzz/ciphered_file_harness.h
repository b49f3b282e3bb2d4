#pragma once
// One fuzz input for the reader of ciphered files: the bytes of a ".cip". The
// header is accepted exactly when its magic, algorithm and key derivation cost
// are what the layout allows; a file whose cost is the cheapest is then
// deciphered under the seeds' key, and the three ways of deciphering agree:
// the same status, the same plaintext, nothing left over on failure. Shared by
// the libFuzzer target and the corpus replay test.
#include <sodium.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "storage/cipher.h"

namespace morvane::fuzz {

// The key every seed of the corpus was ciphered under.
inline constexpr std::string_view kFuzzCipherKey = "ab12";

struct CipherRunResult {
    bool headerAccepted = false;
    bool deciphered = false;
    // False when the reader broke one of its promises.
    bool consistent = true;
};

inline std::uint64_t LittleEndian(std::string_view bytes, std::size_t at, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]))
             << (8 * i);
    return v;
}

// The layout, read here on its own: magic (8) | algorithm u32 | opslimit u64 |
// memlimit u64 | salt (16) | stream header (24).
inline bool HeaderFitsLayout(std::string_view bytes) {
    if (bytes.size() < 68 || bytes.substr(0, 8) != storage::kCipheredMagic) return false;
    if (LittleEndian(bytes, 8, 4) != crypto_pwhash_ALG_ARGON2ID13) return false;
    const std::uint64_t ops = LittleEndian(bytes, 12, 8), mem = LittleEndian(bytes, 20, 8);
    return ops >= storage::kMinKdfLimits.opsLimit && ops <= storage::kMaxKdfLimits.opsLimit &&
           mem >= storage::kMinKdfLimits.memLimit && mem <= storage::kMaxKdfLimits.memLimit;
}

inline CipherRunResult RunCipherInput(const std::uint8_t* data, std::size_t size) {
    CipherRunResult result;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    result.headerAccepted = storage::CipheredHeaderAccepted(bytes);
    if (result.headerAccepted != HeaderFitsLayout(bytes)) {
        result.consistent = false;
        return result;
    }
    // Any dearer key derivation would make each run last; the header check
    // above already covered those.
    if (!result.headerAccepted || LittleEndian(bytes, 12, 8) != storage::kMinKdfLimits.opsLimit ||
        LittleEndian(bytes, 20, 8) != storage::kMinKdfLimits.memLimit)
        return result;

    namespace fs = std::filesystem;
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("morvane-fuzz-cip-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    const fs::path cip = dir / "B.cip", plainFile = dir / "B.xml";
    {
        std::ofstream out(cip, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) return result;
    }

    std::string inMemory = "stale";
    const storage::CipherStatus memoryStatus = storage::DecipherToMemory(cip, kFuzzCipherKey, inMemory);
    std::string streamed;
    const storage::CipherStatus streamStatus =
        storage::DecipherStream(cip, kFuzzCipherKey, [&](std::string_view piece) {
            streamed.append(piece);
            return true;
        });
    std::error_code ec;
    fs::remove(plainFile, ec);
    const storage::CipherStatus fileStatus = storage::DecipherFile(cip, plainFile, kFuzzCipherKey);

    result.deciphered = memoryStatus == storage::CipherStatus::kOk;
    if (memoryStatus != streamStatus || memoryStatus != fileStatus) result.consistent = false;
    if (result.deciphered) {
        std::ifstream in(plainFile, std::ios::binary);
        const std::string onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (inMemory != streamed || onDisk != inMemory) result.consistent = false;
    } else if (!inMemory.empty() || fs::exists(plainFile, ec)) {
        // A failed decipher leaves no plaintext, in memory or on disk.
        result.consistent = false;
    }
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.path() != cip && entry.path() != plainFile) result.consistent = false;
    fs::remove(plainFile, ec);
    fs::remove(cip, ec);
    return result;
}

}  // namespace morvane::fuzz
