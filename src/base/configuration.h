#pragma once
// The configuration file of the installation folder: of its bytes only the
// language flag and the skin character mean anything. The file is never
// created or resized by the program.
#include <filesystem>

namespace morvane {

inline constexpr const char* kConfigurationFileName = "Morvane_conf.ref";
inline constexpr long kLanguageFlagOffset = 25;
inline constexpr long kSkinCharacterOffset = 36;
inline constexpr int kNoSkin = 10;

// False when the file cannot be opened. A byte beyond the end of the file
// leaves its output unchanged.
[[nodiscard]] bool ReadConfiguration(const std::filesystem::path& file, char& languageFlag,
                                     char& skinCharacter);

// Overwrites one byte of an existing file. False when the file cannot be
// opened for writing or is too short to hold the byte.
[[nodiscard]] bool WriteConfigurationByte(const std::filesystem::path& file, long offset, char value);
[[nodiscard]] inline bool WriteLanguageFlag(const std::filesystem::path& file, char flag) {
    return WriteConfigurationByte(file, kLanguageFlagOffset, flag);
}
[[nodiscard]] inline bool WriteSkinCharacter(const std::filesystem::path& file, char character) {
    return WriteConfigurationByte(file, kSkinCharacterOffset, character);
}

// '0'..'9' give skins 0..9; any other character gives kNoSkin.
int SkinIndexFromCharacter(char character);
// The character stored for a skin index: its digit, or 'X' for no skin.
char SkinCharacterFromIndex(int skinIndex);

}  // namespace morvane
