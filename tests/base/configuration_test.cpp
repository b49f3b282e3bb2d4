/*
 * Tests reading and patching a configuration file that holds the language at byte 25 and the skin
 * character at byte 36. The tests work on files in temporary folders, with filler around the two
 * values so that a write at a wrong offset shows. Reads fill the caller's variables and leave
 * alone what the file is too short to give; writes change one byte within the existing length.
 */
#include "base/configuration.h"

#include <gtest/gtest.h>

#include "support/test_files.h"

using namespace morvane;
using morvane::test::ReadBytes;
using morvane::test::TempDir;
using morvane::test::WriteBytes;

namespace {

// A configuration file of the given length with a recognisable filler.
std::string ConfigBytes(std::size_t length, char language, char skin) {
    std::string bytes(length, '.');
    if (length > 25) bytes[25] = language;
    if (length > 36) bytes[36] = skin;
    return bytes;
}

}  // namespace

TEST(Configuration, ReadsLanguageAndSkinBytes_ShortFileLeavesWhatItCannotRead) {
    struct Case {
        std::size_t length;
        char expectedLanguage;
        char expectedSkin;
    };
    // Offset n needs a length of n + 1: 37 is the shortest file with a skin, 36 still has the
    // language, and 25 has neither, so both variables keep their starting values.
    for (const Case& c : {Case{64, 'E', '3'}, Case{37, 'E', '3'}, Case{36, 'E', '\0'}, Case{25, 'F', '\0'},
                          Case{0, 'F', '\0'}}) {
        TempDir dir;
        WriteBytes(dir.File(kConfigurationFileName), ConfigBytes(c.length, 'E', '3'));
        char language = 'F', skin = '\0';
        ASSERT_TRUE(ReadConfiguration(dir.File(kConfigurationFileName), language, skin)) << c.length;
        EXPECT_EQ(language, c.expectedLanguage) << c.length;
        EXPECT_EQ(skin, c.expectedSkin) << c.length;
    }
}

TEST(Configuration, MissingFileIsAnErrorAndLeavesValues) {
    TempDir dir;
    char language = 'F', skin = '7';
    EXPECT_FALSE(ReadConfiguration(dir.File(kConfigurationFileName), language, skin));
    EXPECT_EQ(language, 'F');
    EXPECT_EQ(skin, '7');
}

TEST(Configuration, WritesOneByteInPlace) {
    TempDir dir;
    const std::string file = dir.File(kConfigurationFileName);
    const std::string before = ConfigBytes(48, 'F', '2');
    WriteBytes(file, before);
    ASSERT_TRUE(WriteLanguageFlag(file, 'E'));
    ASSERT_TRUE(WriteSkinCharacter(file, 'X'));
    std::string expected = before;
    expected[25] = 'E';
    expected[36] = 'X';
    EXPECT_EQ(ReadBytes(file), expected);
}

TEST(Configuration, WriteNeverCreatesOrLengthensTheFile) {
    TempDir dir;
    const std::string file = dir.File(kConfigurationFileName);
    EXPECT_FALSE(WriteLanguageFlag(file, 'E'));
    EXPECT_FALSE(std::filesystem::exists(file));

    // Thirty bytes reach offset 25 but not 36, so the second write must fail without padding the
    // file.
    WriteBytes(file, std::string(30, '.'));
    EXPECT_TRUE(WriteLanguageFlag(file, 'E'));
    EXPECT_FALSE(WriteSkinCharacter(file, '4'));
    EXPECT_EQ(ReadBytes(file), std::string(25, '.') + "E" + std::string(4, '.'));
}

TEST(Configuration, SkinCharacterMapping) {
    for (char c = '0'; c <= '9'; ++c) {
        EXPECT_EQ(SkinIndexFromCharacter(c), c - '0');
        EXPECT_EQ(SkinCharacterFromIndex(c - '0'), c);
    }
    // ':' and '/' sit next to '9' and '0' in ASCII and catch a range check that is off by one.
    for (char c : {'X', '#', '\0', 'a', ':', '/'}) EXPECT_EQ(SkinIndexFromCharacter(c), kNoSkin) << int(c);
    EXPECT_EQ(SkinCharacterFromIndex(kNoSkin), 'X');
}
