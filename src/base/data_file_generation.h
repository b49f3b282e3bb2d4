#pragma once
// Counts the program's own whole-file writes (the atomic writer bumps it), so
// that what is computed from a file as it lies on disk (the pick lists) knows
// that it changed even when its size and time stamp look the same.
#include <cstdint>

namespace morvane {

std::uint64_t DataFileGeneration();
void NextDataFileGeneration();

}  // namespace morvane
