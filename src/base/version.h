#pragma once
// The version every program prints for --version, as the top CMakeLists.txt's
// project() gives it.

namespace morvane {

const char* ProjectVersion();

}  // namespace morvane
