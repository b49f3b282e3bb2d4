#pragma once
// The key typed for a ciphered database, and the ciphered data file itself.
//
// A ".cip" file is the plain data file under authenticated encryption: a key
// derived from the typed key by Argon2id with a random salt, then
// XChaCha20-Poly1305 in chunks. Layout, integers little-endian:
//   magic "MRVCIP01" (8) | algorithm id u32 | opslimit u64 | memlimit u64 |
//   salt (16) | stream header (24) | chunks of at most 64 KiB + 17 bytes each,
// the last one tagged final. The bytes before the stream header are bound to
// the first chunk as additional data, so none of them can be altered unseen.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace morvane::storage {

// The first bytes of every ".cip" file.
inline constexpr std::string_view kCipheredMagic = "MRVCIP01";

struct KeyCheck {
    int32_t value = 0;
    bool digitSeen = false;
    bool letterSeen = false;
};

// Only the first 6 bytes count; shorter keys are padded with zero bytes, which
// weigh like any byte that is neither a digit nor a letter. The value only
// tells whether the key used to save differs from the one used to open.
KeyCheck ComputeKeyCheck(std::string_view key);

// At least one digit and one letter among the first 6 characters.
bool KeyIsValid(const KeyCheck& check);
bool KeyIsValid(std::string_view key);

enum class [[nodiscard]] CipherStatus{
    kOk,
    kInputUnreadable,    // the input cannot be opened or read
    kOutputUnwritable,   // the output cannot be created or written, or no memory for the key
    kWrongKeyOrDamaged,  // wrong key, or a file cut, extended, altered or not ours
};

// Cost of the key derivation written into a new file. Reading accepts any
// cost within [kMinKdfLimits, kMaxKdfLimits] so a hostile header cannot make
// us allocate gigabytes or spin for minutes.
struct KdfLimits {
    uint64_t opsLimit;
    uint64_t memLimit;  // bytes
};
extern const KdfLimits kDefaultKdfLimits;
extern const KdfLimits kMinKdfLimits;
extern const KdfLimits kMaxKdfLimits;

// The key is the key text; its first 6 bytes are the secret. Callers check
// KeyIsValid first: this layer ciphers under whatever it is given.

// Enciphers what it is handed, piece by piece, into a new ".cip" that takes the
// place of the previous one only at Commit (through the atomic writer), so a
// failed save leaves the previous ".cip" as it was. The first failure sticks.
class CipheredFileWriter {
public:
    CipheredFileWriter();
    ~CipheredFileWriter();
    CipheredFileWriter(CipheredFileWriter&&) noexcept;
    CipheredFileWriter& operator=(CipheredFileWriter&&) noexcept;

    // Limits outside the accepted range give kOutputUnwritable and write nothing.
    CipherStatus Open(const std::filesystem::path& cipheredPath, std::string_view key,
                      const KdfLimits& limits = kDefaultKdfLimits);
    CipherStatus Write(std::string_view plain);
    CipherStatus Commit();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A plain file enciphered whole.
CipherStatus EncipherFile(const std::filesystem::path& plainPath, const std::filesystem::path& cipheredPath,
                          std::string_view key, const KdfLimits& limits = kDefaultKdfLimits);

// Hands each authenticated piece of the plaintext to sink, in order; sink
// returns false to stop (kOutputUnwritable). A failure after some pieces were
// handed over means those pieces belong to no valid file.
CipherStatus DecipherStream(const std::filesystem::path& cipheredPath, std::string_view key,
                            const std::function<bool(std::string_view)>& sink);

// The plain file is created readable and writable by its owner only and
// appears at `plainPath` only once every chunk has been authenticated; on any
// failure nothing of it is left on disk and a file already at `plainPath`
// is untouched.
CipherStatus DecipherFile(const std::filesystem::path& cipheredPath, const std::filesystem::path& plainPath,
                          std::string_view key);

// The plaintext in memory only; on failure plain is left empty.
CipherStatus DecipherToMemory(const std::filesystem::path& cipheredPath, std::string_view key,
                              std::string& plain);

// The fixed header of a ".cip": magic, algorithm and key derivation limits
// within range. Everything after it is judged by authentication.
bool CipheredHeaderAccepted(std::string_view header);

// Overwrites the bytes of a plaintext held in memory before it is dropped.
void WipeBytes(std::string& bytes);

}  // namespace morvane::storage
