/*
 * Checks that a sound file is PCM WAVE audio and plays it through an external command-line player.
 * Opening walks the file's chunks, fills in the format and sets the error and the open flag;
 * playing does nothing without that flag. The output program is looked up at the first play,
 * unless one was set beforehand, and then kept. Each sound runs as a child process held by the
 * player object, and starting another, closing or destroying the object ends it.
 */
#include "platform/os/media_player.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <array>
#include <filesystem>
#include <fstream>

#include "base/file_path.h"

namespace morvane {
namespace {

// Format tags of the WAVE header: plain PCM, and the extensible form whose real coding stands
// further on.
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Puts the number together byte by byte, so the host's byte order does not matter. The bytes 44 AC
// 00 00 (hex) give 44100. Reading them as unsigned avoids sign extension, and the top byte is
// widened before its shift so that it cannot run into an int's sign bit.
std::uint32_t Le32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::uint16_t Le16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

// False on a short read, which leaves the stream in a failed state.
bool ReadExactly(std::istream& in, char* buffer, std::streamsize size) {
    in.read(buffer, size);
    return in.gcount() == size;
}

// Reads at most 40 bytes of the chunk; the caller skips whatever is left. The format is written
// only after every check has passed.
MediaError ReadFmtChunk(std::istream& in, std::uint32_t size, WaveFormat& format) {
    // The plain PCM fields take up 16 bytes; a shorter chunk cannot hold them.
    if (size < 16) return MediaError::NotWave;
    std::array<char, 40> body{};
    const auto wanted = static_cast<std::streamsize>(std::min<std::uint32_t>(size, body.size()));
    if (!ReadExactly(in, body.data(), wanted)) return MediaError::NotWave;
    std::uint16_t coding = Le16(body.data());
    // The extensible header carries the real coding in its sub-format.
    if (coding == kFormatExtensible) coding = size >= 40 ? Le16(body.data() + 24) : 0;
    const int channels = Le16(body.data() + 2);
    const auto sampleRate = Le32(body.data() + 4);
    const int blockAlign = Le16(body.data() + 12);
    const int bits = Le16(body.data() + 14);
    if (coding != kFormatPcm) return MediaError::NotPcm;
    // Accepts 8, 16, 24 or 32 bits, with a frame size that agrees: 2 channels of 16 bits need a
    // block of 2 * 16 / 8 = 4 bytes. The upper limit on the rate also keeps its conversion to int
    // below in range.
    if (channels < 1 || sampleRate == 0 || sampleRate > 768000 || bits < 8 || bits > 32 || bits % 8 != 0 ||
        blockAlign != channels * bits / 8)
        return MediaError::NotPcm;
    format.Channels = channels;
    format.SampleRate = static_cast<int>(sampleRate);
    format.BitsPerSample = bits;
    return MediaError::None;
}

// A sound server answers on its socket in the user's runtime folder, or where
// PULSE_SERVER says.
bool SoundServerReachable() {
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A server named in the variable is taken at its word, and the sockets below are only looked
    // for; no connection is made.
    if (!env.value(QStringLiteral("PULSE_SERVER")).isEmpty()) return true;
    const QString runtime = env.value(QStringLiteral("XDG_RUNTIME_DIR"));
    return !runtime.isEmpty() && (QFileInfo::exists(runtime + QStringLiteral("/pulse/native")) ||
                                  QFileInfo::exists(runtime + QStringLiteral("/pipewire-0")));
}

bool HasPlaybackDevice() {
    const QDir snd(QStringLiteral("/dev/snd"));
    // ALSA names its playback nodes like pcmC0D0p, and a final c marks capture. The nodes are
    // devices, not regular files, so the System filter is needed to list them.
    return snd.exists() && !snd.entryList({QStringLiteral("pcm*p")}, QDir::System).isEmpty();
}

}  // namespace

MediaError ReadWaveFormat(std::istream& in, WaveFormat& format) {
    // Reset first, so a failed read does not leave values from an earlier file.
    format = WaveFormat{};
    std::array<char, 12> riff{};
    if (!ReadExactly(in, riff.data(), riff.size())) return MediaError::NotWave;
    if (std::string_view(riff.data(), 4) != "RIFF" || std::string_view(riff.data() + 8, 4) != "WAVE")
        return MediaError::NotWave;
    bool fmtSeen = false;
    // The loop ends at the data chunk or at an error. A file that runs out before its data chunk
    // fails at the next header and gives NotWave.
    for (;;) {
        std::array<char, 8> header{};
        if (!ReadExactly(in, header.data(), header.size())) return MediaError::NotWave;
        const std::string_view id(header.data(), 4);
        const std::uint32_t size = Le32(header.data() + 4);
        const std::streamoff body = in.tellg();
        if (id == "fmt ") {
            if (MediaError e = ReadFmtChunk(in, size, format); e != MediaError::None) return e;
            fmtSeen = true;
        } else if (id == "data") {
            // Samples before the coding is known cannot be played.
            if (!fmtSeen) return MediaError::NotWave;
            in.seekg(0, std::ios::end);
            const std::streamoff end = in.tellg();
            // A writer that streamed the file may leave the size short or too large.
            format.DataBytes = std::min<std::int64_t>(size, end - body);
            return MediaError::None;
        }
        // The seek counts from the start of the chunk's body, not from where reading stopped, so
        // partly read chunks are skipped correctly. A 5-byte body at offset 20 puts the next
        // header at 20 + 5 + 1 = 26. The size is widened before the sum, which therefore cannot
        // wrap at 32 bits.
        in.clear();
        // Chunks are padded to an even length.
        in.seekg(body + static_cast<std::streamoff>(size) + (size & 1), std::ios::beg);
        if (!in) return MediaError::NotWave;
    }
}

// A reachable server without paplay still falls through to aplay. The -q option keeps aplay quiet.
std::optional<SoundOutput> FindSoundOutput() {
    if (SoundServerReachable()) {
        const QString paplay = QStandardPaths::findExecutable(QStringLiteral("paplay"));
        if (!paplay.isEmpty()) return SoundOutput{paplay, {}};
    }
    if (HasPlaybackDevice()) {
        const QString aplay = QStandardPaths::findExecutable(QStringLiteral("aplay"));
        if (!aplay.isEmpty()) return SoundOutput{aplay, {QStringLiteral("-q")}};
    }
    return std::nullopt;
}

// Constructor and destructor are defined here because QProcess is only declared in the header, and
// unique_ptr needs the full type to delete it.
MediaPlayer::MediaPlayer() = default;

MediaPlayer::~MediaPlayer() {
    Close();
}

bool MediaPlayer::Open() {
    Close();
    std::ifstream in(FsPath(fileName_), std::ios::binary);
    std::error_code ec;
    // Opening a folder as a stream can succeed on some systems, so folders are turned away
    // explicitly.
    if (!in || std::filesystem::is_directory(FsPath(fileName_), ec)) {
        error_ = MediaError::CannotOpen;
        return false;
    }
    error_ = ReadWaveFormat(in, format_);
    open_ = error_ == MediaError::None;
    return open_;
}

void MediaPlayer::Play() {
    if (!open_) return;
    // The search is made once and its result kept, even when nothing was found; a sound server
    // started later goes unnoticed.
    if (!outputChosen_) {
        output_ = FindSoundOutput();
        outputChosen_ = true;
    }
    if (!output_) return;
    // One sound at a time: playing again cuts off the current one and starts from the beginning.
    StopSound();
    process_ = std::make_unique<QProcess>();
    // Tied to the null device, the child cannot wait for input, and its output neither shows nor
    // collects in this process.
    process_->setStandardInputFile(QProcess::nullDevice());
    process_->setStandardOutputFile(QProcess::nullDevice());
    process_->setStandardErrorFile(QProcess::nullDevice());
    const QString file = QFile::decodeName(QByteArray::fromStdString(FsPath(fileName_).string()));
    // A player that fails to start is no worse than no sound output.
    process_->start(output_->Program, QStringList(output_->Arguments) << file);
}

void MediaPlayer::Close() {
    StopSound();
    open_ = false;
}

void MediaPlayer::StopSound() {
    if (process_ && process_->state() != QProcess::NotRunning) {
        // Killed rather than asked to end, so the sound stops at once. The wait lets the process
        // be gone before its object is deleted, and blocks for at most one second.
        process_->kill();
        process_->waitForFinished(1000);
    }
    process_.reset();
}

bool MediaPlayer::IsPlaying() const {
    // A process still starting up counts as playing.
    return process_ && process_->state() != QProcess::NotRunning;
}

std::string MediaPlayer::ErrorMessage() const {
    switch (error_) {
        case MediaError::None:
            return {};
        case MediaError::CannotOpen:
            return "Cannot open the sound file :\n\n " + PathToAnsi(fileName_);
        case MediaError::NotWave:
            return "The sound file is not a WAVE file :\n\n " + PathToAnsi(fileName_);
        case MediaError::NotPcm:
            return "The sound file is not PCM WAVE audio :\n\n " + PathToAnsi(fileName_);
    }
    return {};
}

// Marks the choice as made, so Play will not search, even for nullopt. A sound already running
// goes on; the new output serves from the next Play.
void MediaPlayer::SetOutput(std::optional<SoundOutput> output) {
    output_ = std::move(output);
    outputChosen_ = true;
}

}  // namespace morvane
