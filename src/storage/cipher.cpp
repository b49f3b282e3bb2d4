/*
 * Computes a numeric check of a key and reads and writes ciphered files using libsodium. A file is
 * a header followed by sealed chunks: the header carries the derivation limits, a salt and the
 * stream header, and the key text plus salt and limits give the stream key. CipheredFileWriter
 * collects plaintext and seals it chunk by chunk, with EncipherFile feeding it from disk.
 * DecipherStream does the reverse and hands verified chunks to a sink, which DecipherFile and
 * DecipherToMemory supply. Output counts as complete only once the chunk tagged final has been
 * handled.
 */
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

#include "base/atomic_file.h"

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

// The first number is the count of passes, the second the memory in bytes. They are stored in each
// file's header, so changing the defaults leaves existing files readable.
const KdfLimits kDefaultKdfLimits = {crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE,
                                     crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE};
const KdfLimits kMinKdfLimits = {crypto_pwhash_argon2id_OPSLIMIT_MIN, crypto_pwhash_argon2id_MEMLIMIT_MIN};
// Four times the default memory and passes: room for stronger files later,
// while a forged header costs at most a few seconds.
const KdfLimits kMaxKdfLimits = {8, 256ull * 1024 * 1024};

namespace {

// ---- key check ---------------------------------------------------------------

struct KeyPair {
    // Slot i of the key adds i * multiplier + addend, so in slot 0 only the addend counts.
    uint32_t multiplier;
    uint32_t addend;
};

// Part of every stored key check: these values must never change.
constexpr uint32_t kInitialValue = 0x4E249026u;
// Stands in for characters other than ASCII letters and digits, and for slots past the end of a
// short key.
constexpr KeyPair kDefaultPair = {1643141952u, 1564242860u};
// Indexed by position: digits at 0 to 9, capitals at 10 to 35, small letters at 36 to 61.
// ComputeKeyCheck relies on this order, so rows must not be moved.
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

// Both ComputeKeyCheck and DeriveKey stop after this many bytes. Another value would change the
// derived key of longer key texts, and files made with them would no longer open.
constexpr std::size_t kKeyBytes = 6;

// ---- file format -------------------------------------------------------------

constexpr std::string_view kMagic = kCipheredMagic;
// Written into the header and compared on reading, because DeriveKey supports this one algorithm.
constexpr uint32_t kAlgorithm = crypto_pwhash_ALG_ARGON2ID13;
constexpr std::size_t kSaltBytes = crypto_pwhash_argon2id_SALTBYTES;
// Each offset is the previous one plus that field's width. With a magic of M bytes, the algorithm
// is at M, the passes at M + 4, the memory at M + 12 and the salt at M + 20. Inserting or resizing
// a field shifts all that follow and makes existing files unreadable.
constexpr std::size_t kAlgorithmAt = kMagic.size();
constexpr std::size_t kOpsAt = kAlgorithmAt + 4;
constexpr std::size_t kMemAt = kOpsAt + 8;
constexpr std::size_t kSaltAt = kMemAt + 8;
constexpr std::size_t kPrefixBytes = kSaltAt + kSaltBytes;  // authenticated with the first chunk
constexpr std::size_t kHeaderBytes = kPrefixBytes + crypto_secretstream_xchacha20poly1305_HEADERBYTES;
// Part of the file format, though not stored in the header: the reader cuts the file into blocks
// of kSealedChunkBytes, 65536 + 17 = 65553 bytes. Changing it would put the cuts in the wrong
// places in existing files.
constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr std::size_t kSealedChunkBytes = kChunkBytes + crypto_secretstream_xchacha20poly1305_ABYTES;
constexpr unsigned char kTagMessage = crypto_secretstream_xchacha20poly1305_TAG_MESSAGE;
constexpr unsigned char kTagFinal = crypto_secretstream_xchacha20poly1305_TAG_FINAL;

// Lowest byte first, whatever the machine's own order: 0x0102 in 4 bytes becomes 02 01 00 00.
void PutLe(unsigned char* at, uint64_t v, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint64_t GetLe(const unsigned char* at, std::size_t bytes) {
    uint64_t v = 0;
    // The byte is widened before the shift; as a plain int it could not be shifted by 32 bits or
    // more.
    for (std::size_t i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(at[i]) << (8 * i);
    return v;
}

// Bounds are inclusive. The reader applies them before deriving a key, when the header is not yet
// authenticated, so a file cannot demand arbitrary time or memory.
bool LimitsAccepted(const KdfLimits& l) {
    return l.opsLimit >= kMinKdfLimits.opsLimit && l.opsLimit <= kMaxKdfLimits.opsLimit &&
           l.memLimit >= kMinKdfLimits.memLimit && l.memLimit <= kMaxKdfLimits.memLimit;
}

bool SodiumReady() {
    // sodium_init gives 0 the first time, 1 if already initialised and -1 on failure. The static
    // runs it once, even with several threads, and a failure is remembered for the life of the
    // process.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// ---- secrets that wipe themselves ---------------------------------------------

struct StreamKey {
    unsigned char bytes[crypto_secretstream_xchacha20poly1305_KEYBYTES];
    // sodium_memzero is used because a compiler may drop a plain memset on an object about to die.
    ~StreamKey() { sodium_memzero(bytes, sizeof bytes); }
};

struct StreamState {
    crypto_secretstream_xchacha20poly1305_state state;
    ~StreamState() { sodium_memzero(&state, sizeof state); }
};

class WipedBuffer {
public:
    // The size is fixed here and the vector is not exposed, so it does not reallocate and leave an
    // unwiped copy behind.
    explicit WipedBuffer(std::size_t size) : bytes_(size) {}
    ~WipedBuffer() { sodium_memzero(bytes_.data(), bytes_.size()); }
    WipedBuffer(const WipedBuffer&) = delete;
    WipedBuffer& operator=(const WipedBuffer&) = delete;
    unsigned char* data() { return bytes_.data(); }

private:
    std::vector<unsigned char> bytes_;
};

bool DeriveKey(std::string_view keyText, const unsigned char* salt, const KdfLimits& limits, StreamKey& out) {
    // substr shortens to the available length, so key texts under six bytes are accepted and
    // passed with their real length.
    std::string_view secret = keyText.substr(0, kKeyBytes);
    // An empty view may carry a null pointer; a non-null one is passed with length zero instead.
    const char* bytes = secret.empty() ? "" : secret.data();
    return crypto_pwhash(out.bytes, sizeof out.bytes, bytes, secret.size(), salt, limits.opsLimit,
                         static_cast<std::size_t>(limits.memLimit), crypto_pwhash_ALG_ARGON2ID13) == 0;
}

// ---- files -------------------------------------------------------------------

class File {
public:
    File() = default;
    // Takes ownership of the descriptor. A failed open gives -1, which simply makes a File that is
    // not open.
    explicit File(int fd) : fd_(fd) {}
    File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    File& operator=(File&& other) noexcept {
        if (this != &other) {
            // Without this the descriptor held so far would be leaked.
            Close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~File() { Close(); }

    bool IsOpen() const { return fd_ >= 0; }

    // Reads until `size` bytes or the end of the file; -1 on error.
    long long ReadFull(unsigned char* buffer, std::size_t size) {
        // A single read may return fewer bytes than asked for, or be interrupted by a signal.
        // Looping makes a short result mean the end of the file, which DecipherStream relies on to
        // recognise the last chunk.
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

    bool Close() {
        if (fd_ < 0) return true;
#ifdef _WIN32
        bool ok = ::_close(fd_) == 0;
#else
        bool ok = ::close(fd_) == 0;
#endif
        // Reset even when closing failed, so the destructor does not close the same number again
        // after it may have been given to another file.
        fd_ = -1;
        return ok;
    }

private:
    int fd_ = -1;
};

File OpenForReading(const std::filesystem::path& path) {
#ifdef _WIN32
    // Without _O_BINARY, Windows would translate line endings and stop at a Ctrl-Z byte, which
    // ciphered data may well contain.
    return File(::_wopen(path.c_str(), _O_RDONLY | _O_BINARY));
#else
    // O_CLOEXEC keeps the descriptor from being inherited by programs started while the file is
    // open.
    return File(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
#endif
}

}  // namespace

// Adds one term for each of six slots to the initial value. For "a1", slot 0 adds 1781473773, the
// addend of 'a'; slot 1 adds 1614620599 + 2144754192 = 3759374791; slots 2 to 5 use the default
// pair with factors 2 to 5. The flags note whether a digit and a letter were met on the way.
KeyCheck ComputeKeyCheck(std::string_view key) {
    KeyCheck check;
    uint32_t sum = kInitialValue;
    for (std::size_t i = 0; i < kKeyBytes; ++i) {
        // The cast keeps bytes above 127 from turning negative; they match none of the ranges and
        // take the default pair.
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
        // Unsigned arithmetic wraps modulo 2^32, and the stored value depends on that; signed
        // overflow would be undefined.
        sum += static_cast<uint32_t>(i) * pair.multiplier + pair.addend;
    }
    check.value = static_cast<int32_t>(sum);
    return check;
}

bool KeyIsValid(const KeyCheck& check) {
    // The flags cover the first six bytes only: "abcde1" is valid, "abcdef1" is not, as its digit
    // is in seventh place.
    return check.digitSeen && check.letterSeen;
}

bool KeyIsValid(std::string_view key) {
    return KeyIsValid(ComputeKeyCheck(key));
}

// Everything one output file needs between Open and Commit. A writer without a State is not open,
// which is how Write and Commit recognise calls made too early or too late.
struct CipheredFileWriter::State {
    AtomicFile out;
    StreamState stream;
    // Kept after it has been written out, because its prefix is authenticated together with the
    // first chunk.
    std::array<unsigned char, kHeaderBytes> header{};
    WipedBuffer plain{kChunkBytes};
    std::size_t held = 0;  // bytes of plain waiting to be sealed
    std::vector<unsigned char> sealed = std::vector<unsigned char>(kSealedChunkBytes);
    bool first = true;
    // The first failure sticks: later Write calls take no more data, and Commit returns it without
    // committing the file.
    CipherStatus failure = CipherStatus::kOk;

    // The last chunk must carry the final tag, so a full chunk is sealed only
    // once more bytes arrive.
    bool Seal(bool last) {
        // Each push advances the stream state, so chunks can be opened only in the order they were
        // sealed. The buffer is marked empty even if the write fails; the caller must then stop
        // and record the failure.
        unsigned long long sealedSize = 0;
        crypto_secretstream_xchacha20poly1305_push(&stream.state, sealed.data(), &sealedSize, plain.data(),
                                                   held, first ? header.data() : nullptr,
                                                   first ? kPrefixBytes : 0, last ? kTagFinal : kTagMessage);
        first = false;
        held = 0;
        return out.Write(sealed.data(), static_cast<std::size_t>(sealedSize)).Ok();
    }
};

// Defined here rather than in the header because creating, moving and destroying the owned State
// needs its full definition.
CipheredFileWriter::CipheredFileWriter() = default;
CipheredFileWriter::~CipheredFileWriter() = default;
CipheredFileWriter::CipheredFileWriter(CipheredFileWriter&&) noexcept = default;
CipheredFileWriter& CipheredFileWriter::operator=(CipheredFileWriter&&) noexcept = default;

CipherStatus CipheredFileWriter::Open(const std::filesystem::path& cipheredPath, std::string_view key,
                                      const KdfLimits& limits) {
    // Drops any file still in progress. state_ is set again only at the very end, so a failed Open
    // leaves the writer closed.
    state_.reset();
    if (!SodiumReady() || !LimitsAccepted(limits)) return CipherStatus::kOutputUnwritable;
    auto state = std::make_unique<State>();
    unsigned char* header = state->header.data();
    std::memcpy(header, kMagic.data(), kMagic.size());
    PutLe(header + kAlgorithmAt, kAlgorithm, 4);
    PutLe(header + kOpsAt, limits.opsLimit, 8);
    PutLe(header + kMemAt, limits.memLimit, 8);
    // A fresh salt for each file gives the same key text a different stream key every time.
    randombytes_buf(header + kSaltAt, kSaltBytes);
    {
        // The inner block ends the key's life, and so wipes it, as soon as the stream state has
        // been set up.
        StreamKey streamKey;
        // Failure here means the derivation could not get its memory.
        if (!DeriveKey(key, header + kSaltAt, limits, streamKey)) return CipherStatus::kOutputUnwritable;
        // Fills in the last part of the header, so it must run before the header is written below.
        crypto_secretstream_xchacha20poly1305_init_push(&state->stream.state, header + kPrefixBytes,
                                                        streamKey.bytes);
    }
    // The output is opened only after the derivation has succeeded, so a failure there leaves the
    // path untouched.
    if (!state->out.Open(cipheredPath).Ok() || !state->out.Write(header, kHeaderBytes).Ok())
        return CipherStatus::kOutputUnwritable;
    state_ = std::move(state);
    return CipherStatus::kOk;
}

// Writing 150000 bytes to an empty buffer seals two chunks of 65536 and keeps 18928. Writing
// exactly 65536 seals nothing yet, since that chunk may turn out to be the last.
CipherStatus CipheredFileWriter::Write(std::string_view plain) {
    if (!state_) return CipherStatus::kOutputUnwritable;
    State& s = *state_;
    while (!plain.empty() && s.failure == CipherStatus::kOk) {
        if (s.held == kChunkBytes && !s.Seal(false)) s.failure = CipherStatus::kOutputUnwritable;
        const std::size_t take = std::min(plain.size(), kChunkBytes - s.held);
        std::memcpy(s.plain.data() + s.held, plain.data(), take);
        s.held += take;
        plain.remove_prefix(take);
    }
    return s.failure;
}

CipherStatus CipheredFileWriter::Commit() {
    if (!state_) return CipherStatus::kOutputUnwritable;
    State& s = *state_;
    CipherStatus status = s.failure;
    // Seals whatever is held, even nothing: empty input still gives one chunk of 17 bytes, without
    // which the reader would take the file for cut. The final chunk must be written before the
    // file is committed.
    if (status == CipherStatus::kOk && (!s.Seal(true) || !s.out.Commit().Ok()))
        status = CipherStatus::kOutputUnwritable;
    // The writer is closed whatever the outcome, so a second Commit reports kOutputUnwritable.
    state_.reset();
    return status;
}

CipherStatus EncipherFile(const std::filesystem::path& plainPath, const std::filesystem::path& cipheredPath,
                          std::string_view key, const KdfLimits& limits) {
    // Opened before the writer, so a missing input is reported without spending time on the
    // derivation or touching the output.
    File in = OpenForReading(plainPath);
    if (!in.IsOpen()) return CipherStatus::kInputUnreadable;
    CipheredFileWriter out;
    if (CipherStatus s = out.Open(cipheredPath, key, limits); s != CipherStatus::kOk) return s;
    WipedBuffer plain(kChunkBytes);
    for (;;) {
        // Every early return from this loop skips Commit, so a partly read input does not become a
        // finished file.
        long long got = in.ReadFull(plain.data(), kChunkBytes);
        if (got < 0) return CipherStatus::kInputUnreadable;
        if (got == 0) break;
        CipherStatus s = out.Write(
            std::string_view(reinterpret_cast<const char*>(plain.data()), static_cast<std::size_t>(got)));
        if (s != CipherStatus::kOk) return s;
    }
    return out.Commit();
}

// The sink receives each chunk once that chunk is verified, but before the rest of the file is.
// Callers must discard what they collected unless the result is kOk, as a later chunk can still
// prove damaged or missing. The sink may be given an empty view, and stops the reading by
// returning false.
CipherStatus DecipherStream(const std::filesystem::path& cipheredPath, std::string_view key,
                            const std::function<bool(std::string_view)>& sink) {
    if (!SodiumReady()) return CipherStatus::kOutputUnwritable;
    File in = OpenForReading(cipheredPath);
    if (!in.IsOpen()) return CipherStatus::kInputUnreadable;

    std::array<unsigned char, kHeaderBytes> header{};
    long long headerSize = in.ReadFull(header.data(), header.size());
    if (headerSize < 0) return CipherStatus::kInputUnreadable;
    // Checked before the derivation, so a foreign or truncated file is turned away at once. A
    // short header is rejected by its length.
    if (!CipheredHeaderAccepted(std::string_view(reinterpret_cast<const char*>(header.data()),
                                                 static_cast<std::size_t>(headerSize))))
        return CipherStatus::kWrongKeyOrDamaged;
    KdfLimits limits = {GetLe(header.data() + kOpsAt, 8), GetLe(header.data() + kMemAt, 8)};

    StreamState stream;
    {
        StreamKey streamKey;
        if (!DeriveKey(key, header.data() + kSaltAt, limits, streamKey))
            return CipherStatus::kOutputUnwritable;
        // A wrong key is not noticed here; it shows when the first chunk fails to authenticate.
        if (crypto_secretstream_xchacha20poly1305_init_pull(&stream.state, header.data() + kPrefixBytes,
                                                            streamKey.bytes) != 0)
            return CipherStatus::kWrongKeyOrDamaged;
    }

    std::vector<unsigned char> sealed(kSealedChunkBytes);
    WipedBuffer plain(kChunkBytes);
    bool first = true;
    for (;;) {
        // Asks for a full sealed chunk. Only the last may be shorter, down to 17 bytes when it
        // holds no plaintext.
        long long sealedSize = in.ReadFull(sealed.data(), sealed.size());
        if (sealedSize < 0) return CipherStatus::kInputUnreadable;
        // A file that ends before a chunk tagged final was cut.
        if (sealedSize < static_cast<long long>(crypto_secretstream_xchacha20poly1305_ABYTES))
            return CipherStatus::kWrongKeyOrDamaged;
        unsigned long long plainSize = 0;
        unsigned char tag = 0;
        // Fails for a wrong key and for changed, reordered or missing chunks. The first call must
        // pass the same header prefix the writer authenticated, so altered limits or salt are
        // caught too.
        if (crypto_secretstream_xchacha20poly1305_pull(
                &stream.state, plain.data(), &plainSize, &tag, sealed.data(),
                static_cast<unsigned long long>(sealedSize), first ? header.data() : nullptr,
                first ? kPrefixBytes : 0) != 0)
            return CipherStatus::kWrongKeyOrDamaged;
        first = false;
        if (tag == kTagFinal) {
            unsigned char extra = 0;
            // Tries to read one more byte, since data after the final chunk does not belong to the
            // stream.
            long long extraSize = in.ReadFull(&extra, 1);
            if (extraSize < 0) return CipherStatus::kInputUnreadable;
            if (extraSize > 0) return CipherStatus::kWrongKeyOrDamaged;
        } else if (tag != kTagMessage || sealedSize != static_cast<long long>(sealed.size())) {
            // The writer makes every chunk but the last full size and uses just two tags, so
            // anything else is refused.
            return CipherStatus::kWrongKeyOrDamaged;
        }
        // Comes after the tag and trailing-data checks, so the final chunk is not delivered if
        // either fails.
        if (!sink(std::string_view(reinterpret_cast<const char*>(plain.data()),
                                   static_cast<std::size_t>(plainSize))))
            return CipherStatus::kOutputUnwritable;
        if (tag == kTagFinal) return CipherStatus::kOk;
    }
}

CipherStatus DecipherFile(const std::filesystem::path& cipheredPath, const std::filesystem::path& plainPath,
                          std::string_view key) {
    AtomicFile out;
    // A working copy, for its owner only: the ".cip" stays the durable one.
    if (!out.Open(plainPath, AtomicFileOptions().With(kOwnerOnly).WithoutSync()).Ok()) {
        // Nothing can be written there; still tell a wrong key from a bad folder.
        CipherStatus s = DecipherStream(cipheredPath, key, [](std::string_view) { return true; });
        return s == CipherStatus::kOk ? CipherStatus::kOutputUnwritable : s;
    }
    CipherStatus status =
        DecipherStream(cipheredPath, key, [&](std::string_view bytes) { return out.Write(bytes).Ok(); });
    // Committed only after the final chunk has been verified and written; a cut or damaged file
    // gets no commit.
    if (status == CipherStatus::kOk && !out.Commit().Ok()) status = CipherStatus::kOutputUnwritable;
    return status;
}

CipherStatus DecipherToMemory(const std::filesystem::path& cipheredPath, std::string_view key,
                              std::string& plain) {
    // Wiped before clear(), which would drop the length and leave the old bytes in the buffer.
    WipeBytes(plain);
    plain.clear();
    std::error_code ec;
    const auto size = std::filesystem::file_size(cipheredPath, ec);
    // Reserved whole, so that no stale copy of the plaintext is left behind by a reallocation.
    if (!ec) plain.reserve(static_cast<std::size_t>(size));
    CipherStatus status = DecipherStream(cipheredPath, key, [&](std::string_view bytes) {
        // Refuses to grow rather than let append reallocate. The ciphered size is enough for an
        // unchanged file, because the header and 17 bytes per chunk make it larger than its
        // plaintext. If the size could not be read, or the file grew meanwhile, this may end in
        // kOutputUnwritable.
        if (plain.size() + bytes.size() > plain.capacity()) return false;
        plain.append(bytes);
        return true;
    });
    if (status != CipherStatus::kOk) {
        // Chunks that arrived before the failure are wiped too, so the caller gets an empty string
        // and no partial text.
        WipeBytes(plain);
        plain.clear();
    }
    return status;
}

// Needs no key: it tells whether the format, algorithm and limits are ones this code can process,
// not whether the contents are intact. Bytes beyond the header are ignored, so a longer piece of
// the file may be passed.
bool CipheredHeaderAccepted(std::string_view header) {
    if (header.size() < kHeaderBytes || header.substr(0, kMagic.size()) != kMagic) return false;
    const auto* h = reinterpret_cast<const unsigned char*>(header.data());
    if (GetLe(h + kAlgorithmAt, 4) != kAlgorithm) return false;
    return LimitsAccepted({GetLe(h + kOpsAt, 8), GetLe(h + kMemAt, 8)});
}

// Zeroes the bytes up to size(), not the spare capacity, and keeps the length. Call it before
// clear() or shrinking the string, or the dropped bytes are missed.
void WipeBytes(std::string& bytes) {
    if (!bytes.empty()) sodium_memzero(bytes.data(), bytes.size());
}

}  // namespace morvane::storage
