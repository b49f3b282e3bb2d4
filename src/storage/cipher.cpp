#include "storage/cipher.h"

#include <sodium.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace morvane::storage {

const KdfLimits kDefaultKdfLimits = {crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE,
                                     crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE};
const KdfLimits kMinKdfLimits = {crypto_pwhash_argon2id_OPSLIMIT_MIN, crypto_pwhash_argon2id_MEMLIMIT_MIN};
// Four times the default memory and passes: room for stronger files later,
// while a forged header costs at most a few seconds.
const KdfLimits kMaxKdfLimits = {8, 256ull * 1024 * 1024};

namespace {

// ---- key check ---------------------------------------------------------------

struct KeyPair {
    uint32_t multiplier;
    uint32_t addend;
};

// Part of every stored key check: these values must never change.
constexpr uint32_t kInitialValue = 0x4E249026u;
constexpr KeyPair kDefaultPair = {1643141952u, 1564242860u};
constexpr std::array<KeyPair, 62> kPairs = {{
    {1073411721u, 1316214958u},  // 0
    {1614620599u, 2144754192u},  // 1
    {708075687u, 1083932092u},   // 2
    {23307302u, 1878928069u},    // 3
    {357149637u, 794567077u},    // 4
    {1798858988u, 1826434548u},  // 5
    {1255171697u, 1238380153u},  // 6
    {23914255u, 1102399829u},    // 7
    {1482020345u, 2116590327u},  // 8
    {1747441394u, 1318554430u},  // 9
    {2034403960u, 545073275u},   // A
    {341349062u, 895506231u},    // B
    {1376989578u, 1932352354u},  // C
    {1845545524u, 1358470306u},  // D
    {875127065u, 345478195u},    // E
    {542821004u, 1005184339u},   // F
    {1479011111u, 923716130u},   // G
    {44609750u, 650204203u},     // H
    {1923824877u, 1472189287u},  // I
    {1084715692u, 960850783u},   // J
    {1062758788u, 218708743u},   // K
    {80937939u, 1460088453u},    // L
    {110889409u, 1889471841u},   // M
    {1040127384u, 469424491u},   // N
    {431056379u, 1835332195u},   // O
    {1000045404u, 540154762u},   // P
    {63175023u, 1010757425u},    // Q
    {2002627229u, 913748954u},   // R
    {1765953328u, 1576853885u},  // S
    {478255822u, 234211570u},    // T
    {1025411099u, 1189744106u},  // U
    {1358561832u, 1424254684u},  // V
    {1674850846u, 2016156453u},  // W
    {844678791u, 1184418504u},   // X
    {1085911187u, 847325669u},   // Y
    {1251500840u, 818769452u},   // Z
    {546827904u, 1781473773u},   // a
    {1849003105u, 1651715881u},  // b
    {232760506u, 119005830u},    // c
    {2070454903u, 1604027504u},  // d
    {492380226u, 544052456u},    // e
    {263073047u, 1393432971u},   // f
    {1493222669u, 2136306942u},  // g
    {442402598u, 118247927u},    // h
    {973525400u, 598463925u},    // i
    {973855466u, 541414655u},    // j
    {1991771720u, 2079736753u},  // k
    {1149959645u, 989814037u},   // l
    {412177259u, 832003698u},    // m
    {458429116u, 730401116u},    // n
    {415922079u, 68142832u},     // o
    {1518753887u, 262728297u},   // p
    {1960253528u, 1102686060u},  // q
    {1886602833u, 92755734u},    // r
    {1578726866u, 2127574324u},  // s
    {1723206817u, 1470829486u},  // t
    {2116072012u, 240635654u},   // u
    {1874431848u, 1546106765u},  // v
    {2017305882u, 1339942772u},  // w
    {128494745u, 335376827u},    // x
    {1739592357u, 285121642u},   // y
    {1961123012u, 96469294u},    // z
}};

constexpr std::size_t kKeyBytes = 6;

// ---- file format -------------------------------------------------------------

constexpr std::string_view kMagic = kCipheredMagic;
constexpr uint32_t kAlgorithm = crypto_pwhash_ALG_ARGON2ID13;
constexpr std::size_t kSaltBytes = crypto_pwhash_argon2id_SALTBYTES;
constexpr std::size_t kAlgorithmAt = kMagic.size();
constexpr std::size_t kOpsAt = kAlgorithmAt + 4;
constexpr std::size_t kMemAt = kOpsAt + 8;
constexpr std::size_t kSaltAt = kMemAt + 8;
constexpr std::size_t kPrefixBytes = kSaltAt + kSaltBytes;  // authenticated with the first chunk
constexpr std::size_t kHeaderBytes = kPrefixBytes + crypto_secretstream_xchacha20poly1305_HEADERBYTES;
constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr std::size_t kSealedChunkBytes = kChunkBytes + crypto_secretstream_xchacha20poly1305_ABYTES;
constexpr unsigned char kTagMessage = crypto_secretstream_xchacha20poly1305_TAG_MESSAGE;
constexpr unsigned char kTagFinal = crypto_secretstream_xchacha20poly1305_TAG_FINAL;

void PutLe(unsigned char* at, uint64_t v, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint64_t GetLe(const unsigned char* at, std::size_t bytes) {
    uint64_t v = 0;
    for (std::size_t i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(at[i]) << (8 * i);
    return v;
}

bool LimitsAccepted(const KdfLimits& l) {
    return l.opsLimit >= kMinKdfLimits.opsLimit && l.opsLimit <= kMaxKdfLimits.opsLimit &&
           l.memLimit >= kMinKdfLimits.memLimit && l.memLimit <= kMaxKdfLimits.memLimit;
}

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// ---- secrets that wipe themselves ---------------------------------------------

struct StreamKey {
    unsigned char bytes[crypto_secretstream_xchacha20poly1305_KEYBYTES];
    ~StreamKey() { sodium_memzero(bytes, sizeof bytes); }
};

struct StreamState {
    crypto_secretstream_xchacha20poly1305_state state;
    ~StreamState() { sodium_memzero(&state, sizeof state); }
};

class WipedBuffer {
public:
    explicit WipedBuffer(std::size_t size) : bytes_(size) {}
    ~WipedBuffer() { sodium_memzero(bytes_.data(), bytes_.size()); }
    WipedBuffer(const WipedBuffer&) = delete;
    WipedBuffer& operator=(const WipedBuffer&) = delete;
    unsigned char* data() { return bytes_.data(); }

private:
    std::vector<unsigned char> bytes_;
};

bool DeriveKey(std::string_view keyText, const unsigned char* salt, const KdfLimits& limits, StreamKey& out) {
    std::string_view secret = keyText.substr(0, kKeyBytes);
    const char* bytes = secret.empty() ? "" : secret.data();
    return crypto_pwhash(out.bytes, sizeof out.bytes, bytes, secret.size(), salt, limits.opsLimit,
                         static_cast<std::size_t>(limits.memLimit), crypto_pwhash_ALG_ARGON2ID13) == 0;
}

// ---- files -------------------------------------------------------------------

class File {
public:
    File() = default;
    explicit File(int fd) : fd_(fd) {}
    File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    File& operator=(File&& other) noexcept {
        if (this != &other) {
            Close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~File() { Close(); }

    bool IsOpen() const { return fd_ >= 0; }

    // Reads until `size` bytes or the end of the file; -1 on error.
    long long ReadFull(unsigned char* buffer, std::size_t size) {
        std::size_t done = 0;
        while (done < size) {
#ifdef _WIN32
            int n = ::_read(fd_, buffer + done, static_cast<unsigned>(size - done));
#else
            ssize_t n = ::read(fd_, buffer + done, size - done);
#endif
            if (n < 0) {
                if (errno == EINTR) continue;
                return -1;
            }
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        return static_cast<long long>(done);
    }

    bool WriteAll(const unsigned char* buffer, std::size_t size) {
        std::size_t done = 0;
        while (done < size) {
#ifdef _WIN32
            int n = ::_write(fd_, buffer + done, static_cast<unsigned>(size - done));
#else
            ssize_t n = ::write(fd_, buffer + done, size - done);
#endif
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    bool Sync() {
#ifdef _WIN32
        return ::_commit(fd_) == 0;
#else
        return ::fsync(fd_) == 0;
#endif
    }

    bool Close() {
        if (fd_ < 0) return true;
#ifdef _WIN32
        bool ok = ::_close(fd_) == 0;
#else
        bool ok = ::close(fd_) == 0;
#endif
        fd_ = -1;
        return ok;
    }

private:
    int fd_ = -1;
};

File OpenForReading(const std::filesystem::path& path) {
#ifdef _WIN32
    return File(::_wopen(path.c_str(), _O_RDONLY | _O_BINARY));
#else
    return File(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
#endif
}

// A new file beside its target, removed again unless Commit renames it over
// the target.
class TempFile {
public:
    explicit TempFile(const std::filesystem::path& target) : target_(target) {
#ifdef _WIN32
        for (int attempt = 0; attempt < 100 && !file_.IsOpen(); ++attempt) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, ".%08x", randombytes_random());
            std::filesystem::path candidate = target.native() + std::filesystem::path(suffix).native();
            file_ = File(::_wopen(candidate.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                                  _S_IREAD | _S_IWRITE));
            if (file_.IsOpen()) path_ = candidate;
        }
#else
        // mkstemp creates the file for its owner only (0600).
        std::string pattern = target.native() + ".XXXXXX";
        int fd = ::mkstemp(pattern.data());
        if (fd >= 0) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            file_ = File(fd);
            path_ = pattern;
        }
#endif
    }
    ~TempFile() {
        if (committed_ || path_.empty()) return;
        file_.Close();
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool IsOpen() const {
        return file_.IsOpen();
    }
    File& Out() {
        return file_;
    }

    bool Commit(bool durable) {
        if (durable && !file_.Sync()) return false;
        if (!file_.Close()) return false;
        std::error_code ec;
        std::filesystem::rename(path_, target_, ec);
        if (ec) return false;
        committed_ = true;
        if (durable) SyncFolder();
        return true;
    }

private:
    // Makes the rename itself survive a crash; where a folder cannot be synced
    // the data is on disk all the same.
    void SyncFolder() {
#ifndef _WIN32
        std::filesystem::path folder = target_.parent_path();
        if (folder.empty()) folder = ".";
        int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
#endif
    }

    std::filesystem::path target_;
    std::filesystem::path path_;
    File file_;
    bool committed_ = false;
};

}  // namespace

KeyCheck ComputeKeyCheck(std::string_view key) {
    KeyCheck check;
    uint32_t sum = kInitialValue;
    for (std::size_t i = 0; i < kKeyBytes; ++i) {
        unsigned char c = i < key.size() ? static_cast<unsigned char>(key[i]) : 0;
        KeyPair pair = kDefaultPair;
        if (c >= '0' && c <= '9') {
            pair = kPairs[c - '0'];
            check.digitSeen = true;
        } else if (c >= 'A' && c <= 'Z') {
            pair = kPairs[10 + (c - 'A')];
            check.letterSeen = true;
        } else if (c >= 'a' && c <= 'z') {
            pair = kPairs[36 + (c - 'a')];
            check.letterSeen = true;
        }
        sum += static_cast<uint32_t>(i) * pair.multiplier + pair.addend;
    }
    check.value = static_cast<int32_t>(sum);
    return check;
}

bool KeyIsValid(const KeyCheck& check) {
    return check.digitSeen && check.letterSeen;
}

bool KeyIsValid(std::string_view key) {
    return KeyIsValid(ComputeKeyCheck(key));
}

CipherStatus EncipherFile(const std::filesystem::path& plainPath, const std::filesystem::path& cipheredPath,
                          std::string_view key, const KdfLimits& limits) {
    if (!SodiumReady() || !LimitsAccepted(limits)) return CipherStatus::kOutputUnwritable;
    File in = OpenForReading(plainPath);
    if (!in.IsOpen()) return CipherStatus::kInputUnreadable;

    std::array<unsigned char, kHeaderBytes> header{};
    std::memcpy(header.data(), kMagic.data(), kMagic.size());
    PutLe(header.data() + kAlgorithmAt, kAlgorithm, 4);
    PutLe(header.data() + kOpsAt, limits.opsLimit, 8);
    PutLe(header.data() + kMemAt, limits.memLimit, 8);
    randombytes_buf(header.data() + kSaltAt, kSaltBytes);

    StreamState stream;
    {
        StreamKey streamKey;
        // Failure here means the derivation could not get its memory.
        if (!DeriveKey(key, header.data() + kSaltAt, limits, streamKey))
            return CipherStatus::kOutputUnwritable;
        crypto_secretstream_xchacha20poly1305_init_push(&stream.state, header.data() + kPrefixBytes,
                                                        streamKey.bytes);
    }

    TempFile out(cipheredPath);
    if (!out.IsOpen() || !out.Out().WriteAll(header.data(), header.size()))
        return CipherStatus::kOutputUnwritable;

    // The last chunk must carry the final tag, so each chunk is sent only once
    // the next one has been read.
    WipedBuffer plain(2 * kChunkBytes);
    std::vector<unsigned char> sealed(kSealedChunkBytes);
    unsigned char* current = plain.data();
    unsigned char* next = plain.data() + kChunkBytes;
    long long currentSize = in.ReadFull(current, kChunkBytes);
    bool first = true;
    for (;;) {
        if (currentSize < 0) return CipherStatus::kInputUnreadable;
        long long nextSize = 0;
        if (currentSize == static_cast<long long>(kChunkBytes)) {
            nextSize = in.ReadFull(next, kChunkBytes);
            if (nextSize < 0) return CipherStatus::kInputUnreadable;
        }
        bool last = nextSize == 0;
        unsigned long long sealedSize = 0;
        crypto_secretstream_xchacha20poly1305_push(
            &stream.state, sealed.data(), &sealedSize, current, static_cast<unsigned long long>(currentSize),
            first ? header.data() : nullptr, first ? kPrefixBytes : 0, last ? kTagFinal : kTagMessage);
        first = false;
        if (!out.Out().WriteAll(sealed.data(), static_cast<std::size_t>(sealedSize)))
            return CipherStatus::kOutputUnwritable;
        if (last) break;
        std::swap(current, next);
        currentSize = nextSize;
    }
    if (!out.Commit(/*durable=*/true)) return CipherStatus::kOutputUnwritable;
    return CipherStatus::kOk;
}

CipherStatus DecipherFile(const std::filesystem::path& cipheredPath, const std::filesystem::path& plainPath,
                          std::string_view key) {
    if (!SodiumReady()) return CipherStatus::kOutputUnwritable;
    File in = OpenForReading(cipheredPath);
    if (!in.IsOpen()) return CipherStatus::kInputUnreadable;

    std::array<unsigned char, kHeaderBytes> header{};
    long long headerSize = in.ReadFull(header.data(), header.size());
    if (headerSize < 0) return CipherStatus::kInputUnreadable;
    if (headerSize != static_cast<long long>(header.size()) ||
        std::memcmp(header.data(), kMagic.data(), kMagic.size()) != 0 ||
        GetLe(header.data() + kAlgorithmAt, 4) != kAlgorithm)
        return CipherStatus::kWrongKeyOrDamaged;
    KdfLimits limits = {GetLe(header.data() + kOpsAt, 8), GetLe(header.data() + kMemAt, 8)};
    if (!LimitsAccepted(limits)) return CipherStatus::kWrongKeyOrDamaged;

    StreamState stream;
    {
        StreamKey streamKey;
        if (!DeriveKey(key, header.data() + kSaltAt, limits, streamKey))
            return CipherStatus::kOutputUnwritable;
        if (crypto_secretstream_xchacha20poly1305_init_pull(&stream.state, header.data() + kPrefixBytes,
                                                            streamKey.bytes) != 0)
            return CipherStatus::kWrongKeyOrDamaged;
    }

    TempFile out(plainPath);
    if (!out.IsOpen()) return CipherStatus::kOutputUnwritable;

    std::vector<unsigned char> sealed(kSealedChunkBytes);
    WipedBuffer plain(kChunkBytes);
    bool first = true;
    for (;;) {
        long long sealedSize = in.ReadFull(sealed.data(), sealed.size());
        if (sealedSize < 0) return CipherStatus::kInputUnreadable;
        // A file that ends before a chunk tagged final was cut.
        if (sealedSize < static_cast<long long>(crypto_secretstream_xchacha20poly1305_ABYTES))
            return CipherStatus::kWrongKeyOrDamaged;
        unsigned long long plainSize = 0;
        unsigned char tag = 0;
        if (crypto_secretstream_xchacha20poly1305_pull(
                &stream.state, plain.data(), &plainSize, &tag, sealed.data(),
                static_cast<unsigned long long>(sealedSize), first ? header.data() : nullptr,
                first ? kPrefixBytes : 0) != 0)
            return CipherStatus::kWrongKeyOrDamaged;
        first = false;
        if (!out.Out().WriteAll(plain.data(), static_cast<std::size_t>(plainSize)))
            return CipherStatus::kOutputUnwritable;
        if (tag == kTagFinal) {
            unsigned char extra = 0;
            long long extraSize = in.ReadFull(&extra, 1);
            if (extraSize < 0) return CipherStatus::kInputUnreadable;
            if (extraSize > 0) return CipherStatus::kWrongKeyOrDamaged;
            break;
        }
        if (tag != kTagMessage || sealedSize != static_cast<long long>(sealed.size()))
            return CipherStatus::kWrongKeyOrDamaged;
    }
    // A working copy: the ".cip" stays the durable one.
    if (!out.Commit(/*durable=*/false)) return CipherStatus::kOutputUnwritable;
    return CipherStatus::kOk;
}

}  // namespace morvane::storage
