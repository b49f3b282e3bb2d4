/*
 * Reuses names from one.cpp with other bodies or members, and has its own main.
 */
#include <gtest/gtest.h>

#include "shared.h"

struct Record {
    long a;
    long b;
};

int Twice(int x) {
    return x + x;
}

namespace {

struct Local {
    int b;
};
int Helper() {
    return 2;
}

class Window : public ::testing::Test {};

}  // namespace

static int Quiet() {
    return 1;
}

namespace morvane {
namespace x {
class Shape {
    int corners;
};
}  // namespace x
namespace y {
class Record {};
}  // namespace y
}  // namespace morvane

// Inside the raw string the brace is plain text and opens no scope.
const char* raw = R"(struct Raw { int a; )";

TEST(Suite, Same) {
    EXPECT_EQ(Twice(Helper()), 4);
}

TEST_F(Window, B) {}

int main() {
    return 0;
}
