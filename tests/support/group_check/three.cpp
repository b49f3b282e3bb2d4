/*
 * Combines an unnamed-namespace Record, a global test environment, a QObject class and a
 * digit-separated literal with shared.h's inline function and struct.
 */
#include <gtest/gtest.h>

#include "shared.h"

namespace {

struct Record {};

class Environment : public ::testing::Environment {};

class Receiver : public QObject {
    Q_OBJECT
};

[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

int Separated() {
    return 1'000'000;
}

TEST(Window, C) {
    EXPECT_EQ(SharedHelper() + SharedShape{}.sides, 4);
}
