/*
 * Checks the reading of WAVE headers and the playing of a sound by an external program. The first
 * helpers build RIFF files in memory, byte by byte, so the table test can feed ReadWaveFormat both
 * sound and damaged structures. The Player fixture puts a shell script in place of the audio
 * program; the script's delay and the file it writes show that Play returns at once, what
 * arguments were passed and that Close ends the process.
 */
#include "platform/os/media_player.h"

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <sstream>
#include <vector>

#include "base/text_codec.h"
#include "support/test_files.h"

using namespace morvane;
using morvane::test::ReadBytes;
using morvane::test::TempDir;
using morvane::test::WriteBytes;

namespace {

namespace fs = std::filesystem;

// Low byte first, as RIFF stores its numbers: Le(1000, 4) gives E8 03 00 00.
std::string Le(std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// The size field counts the body without its padding. "abc" is stored with size 3 but takes 12
// bytes: 4 of id, 4 of size, 3 of text and a zero to reach an even length.
std::string Chunk(const std::string& id, const std::string& body) {
    std::string out = id + Le(static_cast<std::uint32_t>(body.size()), 4) + body;
    if (body.size() % 2) out += '\0';
    return out;
}

// The size covers the four bytes of the form name and the chunks, not the first eight bytes of the
// file.
std::string Riff(const std::string& form, const std::string& chunks) {
    return "RIFF" + Le(static_cast<std::uint32_t>(4 + chunks.size()), 4) + form + chunks;
}

// Gives the 16-byte PCM format body. With blockAlign left at 0 it is worked out: 2 channels of 16
// bits make 4 bytes, and at 44100 Hz a byte rate of 176400. Passing another value builds a header
// that contradicts itself.
std::string Fmt(std::uint16_t coding, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                std::uint16_t blockAlign = 0) {
    if (blockAlign == 0) blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    return Le(coding, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * blockAlign, 4) + Le(blockAlign, 2) +
           Le(bits, 2);
}

// The 40-byte header whose real coding is the first word of its sub-format.
std::string ExtensibleFmt(std::uint16_t subCoding) {
    // The extension is 22 bytes: 2 of valid bits, 4 of channel mask and a 16-byte sub-format. Its
    // last 14 bytes are filler, and the PCM case below is accepted with them.
    return Fmt(0xFFFE, 2, 44100, 16) + Le(22, 2) + Le(16, 2) + Le(3, 4) + Le(subCoding, 2) +
           std::string(14, '\x01');
}

TEST(WaveFormat, ChecksTheRiffStructureAndThePcmCoding) {
    struct Case {
        const char* name;
        std::string bytes;
        MediaError error;
        int channels, rate, bits;
        std::int64_t dataBytes;
    };
    const std::string pcm = Chunk("fmt ", Fmt(1, 2, 8000, 8));
    // Accepted files come with the values expected from their header. The LIST chunk of 3 bytes
    // checks that the padding byte is skipped, or "data" would be missed. A data chunk that claims
    // 1000 bytes with 4 present counts as 4. A block size of 3 cannot hold 2 channels of 16 bits,
    // which need 4, so it is refused as not PCM.
    const Case cases[] = {
        {"shipped warning sound", ReadBytes(test::DataDir() + "/big-dog-barking.wav"), MediaError::None, 1,
         22050, 16, 35280},
        {"odd chunk before the samples",
         Riff("WAVE", pcm + Chunk("LIST", "abc") + Chunk("data", "\x01\x02\x03\x04")), MediaError::None, 2,
         8000, 8, 4},
        {"data size beyond the end", Riff("WAVE", pcm) + "data" + Le(1000, 4) + "abcd", MediaError::None, 2,
         8000, 8, 4},
        {"extensible PCM", Riff("WAVE", Chunk("fmt ", ExtensibleFmt(1)) + Chunk("data", "abcd")),
         MediaError::None, 2, 44100, 16, 4},
        {"floating point", Riff("WAVE", Chunk("fmt ", Fmt(3, 1, 8000, 32)) + Chunk("data", "abcd")),
         MediaError::NotPcm, 0, 0, 0, 0},
        {"extensible floating point", Riff("WAVE", Chunk("fmt ", ExtensibleFmt(3)) + Chunk("data", "abcd")),
         MediaError::NotPcm, 0, 0, 0, 0},
        {"block size against the sample size",
         Riff("WAVE", Chunk("fmt ", Fmt(1, 2, 8000, 16, 3)) + Chunk("data", "ab")), MediaError::NotPcm, 0, 0,
         0, 0},
        {"no data chunk", Riff("WAVE", pcm), MediaError::NotWave, 0, 0, 0, 0},
        {"samples before the format", Riff("WAVE", Chunk("data", "abcd") + pcm), MediaError::NotWave, 0, 0, 0,
         0},
        {"short format chunk", Riff("WAVE", Chunk("fmt ", "abcd") + Chunk("data", "abcd")),
         MediaError::NotWave, 0, 0, 0, 0},
        {"another RIFF form", Riff("AVI ", pcm + Chunk("data", "abcd")), MediaError::NotWave, 0, 0, 0, 0},
        {"text", "not a sound at all", MediaError::NotWave, 0, 0, 0, 0},
        {"empty", "", MediaError::NotWave, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.bytes);
        WaveFormat format;
        EXPECT_EQ(ReadWaveFormat(in, format), c.error);
        // For refused files the numbers in the table are only placeholders, so the format is not
        // compared.
        if (c.error != MediaError::None) continue;
        EXPECT_EQ(format.Channels, c.channels);
        EXPECT_EQ(format.SampleRate, c.rate);
        EXPECT_EQ(format.BitsPerSample, c.bits);
        EXPECT_EQ(format.DataBytes, c.dataBytes);
    }
}

class Player : public ::testing::Test {
protected:
    // Each call overwrites the same player.sh, so only the latest script exists. The -q option
    // stands before the sound file in the arguments.
    SoundOutput Script(const std::string& body) {
        const std::string script = dir_.File("player.sh");
        WriteBytes(script, "#!/bin/sh\n" + body + "\n");
        fs::permissions(script, fs::perms::owner_all);
        return {QString::fromStdString(script), {QStringLiteral("-q")}};
    }
    // A stand-in player that writes its arguments once it has "played".
    SoundOutput RecordingOutput() { return Script("sleep 1\nprintf '%s\\n' \"$@\" > \"" + Marker() + "\""); }
    std::string Marker() const { return dir_.File("played.txt"); }
    TempDir dir_;
};

TEST_F(Player, FilesThatCannotBePlayedAreRefusedWithTheirName) {
    MediaPlayer player;
    // A working output is set, so a refusal can only come from the file.
    player.SetOutput(RecordingOutput());
    const std::string text = dir_.File("bark.wav");
    // The tags are those of a WAVE file, but no format or data chunk follows.
    WriteBytes(text, "RIFF....WAVEjunk");
    // The second path is a folder: it exists, yet counts as a file that cannot be opened.
    for (const auto& [path, error, message] : std::vector<std::tuple<std::string, MediaError, std::string>>{
             {dir_.File("missing.wav"), MediaError::CannotOpen, "Cannot open the sound file :\n\n "},
             {dir_.Path().string(), MediaError::CannotOpen, "Cannot open the sound file :\n\n "},
             {text, MediaError::NotWave, "The sound file is not a WAVE file :\n\n "}}) {
        SCOPED_TRACE(path);
        player.SetFileName(path);
        EXPECT_FALSE(player.Open());
        EXPECT_FALSE(player.IsOpen());
        EXPECT_EQ(player.Error(), error);
        EXPECT_EQ(player.ErrorMessage(), message + path);
        // Play after a failed Open must do nothing, and not start the script.
        player.Play();
        EXPECT_FALSE(player.IsPlaying());
    }
}

TEST_F(Player, PlaysInTheBackgroundAndStopsOnClose) {
    // A name outside ASCII reaches the player as the file system spells it.
    const fs::path copy = dir_.Path() / "chien \xC3\xA9.wav";
    fs::copy_file(test::DataDir() + "/big-dog-barking.wav", copy);
    MediaPlayer player;
    player.SetFileName(copy.string());
    ASSERT_TRUE(player.Open());
    EXPECT_EQ(player.ErrorMessage(), "");

    // Without a sound output Play is silently without effect, though the file is open.
    player.SetOutput(std::nullopt);
    player.Play();
    EXPECT_FALSE(player.IsPlaying());

    player.SetOutput(RecordingOutput());
    player.Play();
    // Still playing when Play has returned: the question is shown meanwhile.
    EXPECT_TRUE(player.IsPlaying());
    // The script sleeps a second before writing, so the marker cannot be there if Play did not
    // wait.
    EXPECT_FALSE(fs::exists(Marker()));
    // The shell creates the marker before printf fills it, hence the test for content. The wait
    // also keeps Qt's events running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(Marker()) && !ReadBytes(Marker()).empty(); }, 10000));
    EXPECT_EQ(ReadBytes(Marker()), "-q\n" + copy.string() + "\n");

    // With exec the sleep takes the place of the shell, so ending the process ends the sleep
    // itself and leaves no child behind.
    player.SetOutput(Script("exec sleep 30"));
    player.Play();
    EXPECT_TRUE(player.IsPlaying());
    player.Close();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_FALSE(player.IsOpen());
}

}  // namespace
