/*
 * Checks that JsonString quotes its text and escapes quotes, backslashes and control characters,
 * while UTF-8 bytes and '/' pass unchanged.
 */
#include "base/cli_command.h"

#include <gtest/gtest.h>

using namespace morvane;

TEST(CliCommand, JsonStringEscapesWhatJsonRequires) {
    struct Case {
        std::string_view text, want;
    };
    // The explicit length 3 keeps the trailing NUL in the view.
    const Case cases[] = {
        {"", R"("")"},
        {"C:\\bases\\\"Demo\".xml", R"("C:\\bases\\\"Demo\".xml")"},
        {"a\nb\rc\td", R"("a\nb\rc\td")"},
        {std::string_view("\x01\x1f\0", 3), R"("\u0001\u001f\u0000")"},
        {"\xc3\xa9t\xc3\xa9 / <x>", "\"\xc3\xa9t\xc3\xa9 / <x>\""},
    };
    for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.want) << c.text;
}
