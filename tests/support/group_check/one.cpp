/*
 * Declares types and functions at external, static, unnamed-namespace and nested-namespace scope,
 * beside a string that only looks like a struct, with two small tests.
 */
#include <gtest/gtest.h>

#include "shared.h"

struct Record {
    int a;
};

inline int Twice(int x) {
    return 2 * x;
}

namespace {

struct Local {};
int Helper() {
    return 1;
}

class Window : public ::testing::Test {};

}  // namespace

static int Quiet() {
    return 0;
}

namespace morvane::x {
class Shape {};
}  // namespace morvane::x

const char* text = "struct Fake {";
// struct Commented {};

TEST(Suite, Same) {
    EXPECT_EQ(Twice(Helper()), 2);
}

TEST_F(Window, A) {}
