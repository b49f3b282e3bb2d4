/*
 * Reads and overwrites single bytes of the configuration file at fixed offsets, and converts
 * between skin characters and indexes. Each call opens and closes the file itself, so nothing is
 * kept between calls.
 */
#include "base/configuration.h"

#include <cstdio>
#include <memory>

namespace morvane {
namespace {

// unique_ptr skips the deleter on null, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr Open(const std::filesystem::path& file, const char* mode) {
    return FilePtr(std::fopen(file.c_str(), mode));
}

void ReadByteAt(std::FILE* f, long offset, char& out) {
    if (std::fseek(f, offset, SEEK_SET) != 0) return;
    const int c = std::fgetc(f);
    if (c != EOF) out = static_cast<char>(c);
}

}  // namespace

bool ReadConfiguration(const std::filesystem::path& file, char& languageFlag, char& skinCharacter) {
    const FilePtr f = Open(file, "rb");
    if (!f) return false;
    ReadByteAt(f.get(), kLanguageFlagOffset, languageFlag);
    ReadByteAt(f.get(), kSkinCharacterOffset, skinCharacter);
    return true;
}

// The size is checked before writing: offset 36 needs at least 37 bytes.
bool WriteConfigurationByte(const std::filesystem::path& file, long offset, char value) {
    // "r+b" never creates the file.
    const FilePtr f = Open(file, "r+b");
    if (!f) return false;
    // Seeking past the end and writing would lengthen the file.
    if (std::fseek(f.get(), 0, SEEK_END) != 0 || std::ftell(f.get()) <= offset) return false;
    if (std::fseek(f.get(), offset, SEEK_SET) != 0) return false;
    if (std::fputc(static_cast<unsigned char>(value), f.get()) == EOF) return false;
    // fputc may only fill the buffer; flushing here reports a write error that FileCloser would
    // drop.
    return std::fflush(f.get()) == 0;
}

int SkinIndexFromCharacter(char character) {
    return character >= '0' && character <= '9' ? character - '0' : kNoSkin;
}

char SkinCharacterFromIndex(int skinIndex) {
    // kNoSkin (10) is out of range and gives 'X', which SkinIndexFromCharacter turns back into
    // kNoSkin.
    return skinIndex >= 0 && skinIndex <= 9 ? static_cast<char>('0' + skinIndex) : 'X';
}

}  // namespace morvane
