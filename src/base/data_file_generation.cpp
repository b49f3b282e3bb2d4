/*
 * Keeps one process-wide counter, starting at 0, that threads can read and advance without a lock.
 */
#include "base/data_file_generation.h"

#include <atomic>

namespace morvane {
namespace {

std::atomic<std::uint64_t> generation{0};

}  // namespace

std::uint64_t DataFileGeneration() {
    return generation.load();
}

void NextDataFileGeneration() {
    ++generation;
}

}  // namespace morvane
