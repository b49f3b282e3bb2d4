/*
 * Checks conversion between Windows-1252 and UTF-8, with '?' for what cannot be converted.
 */
#include "base/text_codec.h"

#include <gtest/gtest.h>

using namespace morvane;

TEST(TextCodec, RoundTripsEveryDefinedByte) {
    std::string all;
    // The five bytes that Windows-1252 leaves unassigned, such as 0x81, must survive the round
    // trip too.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
}

TEST(TextCodec, KnownCharacters) {
    EXPECT_EQ(AnsiToUtf8("\xC9mile \x80"), "\xC3\x89mile \xE2\x82\xAC");
    EXPECT_EQ(Utf8ToAnsi("\xC5\x93uvre"), "\x9Cuvre");  // œ
    EXPECT_EQ(Utf8ToAnsi("\xE4\xB8\xAD"), "?");         // not in the code page
    EXPECT_EQ(Utf8ToAnsi("a\xC3"), "a?");               // cut sequence
    EXPECT_EQ(Utf8ToAnsi("\xFF"
                         "b"),
              "?b");  // invalid lead byte
}
