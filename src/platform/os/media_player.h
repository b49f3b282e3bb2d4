#pragma once
// Stand-in for the media player component: opens a sound file, checks that it
// is PCM WAVE audio, and plays it in the background where the machine has a
// sound output. A machine without one plays nothing and reports nothing.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>

class QProcess;

namespace morvane {

enum class MediaError {
    None,
    CannotOpen,  // missing or unreadable
    NotWave,     // no RIFF/WAVE structure, or no "fmt " or "data" chunk
    NotPcm,      // a WAVE file in a coding the player does not take
};

struct WaveFormat {
    int Channels = 0;
    int SampleRate = 0;
    int BitsPerSample = 0;
    std::int64_t DataBytes = 0;  // as far as the file holds them
};

// Walks the RIFF chunks of a stream positioned at its start.
MediaError ReadWaveFormat(std::istream& in, WaveFormat& format);

// The program that plays a file, given as its last argument.
struct SoundOutput {
    QString Program;
    QStringList Arguments;
};

// paplay when a sound server is reachable, aplay when the machine has sound
// cards; nullopt when neither.
std::optional<SoundOutput> FindSoundOutput();

class MediaPlayer {
public:
    MediaPlayer();
    ~MediaPlayer();
    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;

    // A path string (UTF-8).
    void SetFileName(const std::string& path) { fileName_ = path; }
    const std::string& FileName() const { return fileName_; }

    // Closes what was open, then opens and checks FileName(). False with
    // Error() and ErrorMessage() telling why.
    bool Open();
    // Starts the sound and returns at once. Does nothing unless open, or where
    // there is no sound output.
    void Play();
    // Stops a sound still playing.
    void Close();

    bool IsOpen() const { return open_; }
    bool IsPlaying() const;
    MediaError Error() const { return error_; }
    // The player's own message, English, naming the file; empty when no error.
    std::string ErrorMessage() const;
    const WaveFormat& Format() const { return format_; }

    // Chooses the output instead of looking for one; nullopt plays nothing.
    void SetOutput(std::optional<SoundOutput> output);

private:
    void StopSound();

    std::string fileName_;
    bool open_ = false;
    MediaError error_ = MediaError::None;
    WaveFormat format_;
    bool outputChosen_ = false;
    std::optional<SoundOutput> output_;
    std::unique_ptr<QProcess> process_;
};

}  // namespace morvane
