#pragma once
// How many parts, each on a thread of its own, a job over many bytes is split
// into: reading a large file, deflating a large picture.

#include <algorithm>
#include <cstddef>
#include <thread>

namespace vorbelle {

// Four parts are about what the memory bus takes before more threads stop paying.
inline constexpr size_t MostWorkParts = 4;

// One part for each whole leastPartBytes of the job's bytes (so one below
// twice that), at most MostWorkParts and no more than the machine runs
// threads at once.
inline size_t WorkParts(size_t bytes, size_t leastPartBytes) {
  const size_t threads = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp<size_t>(bytes / leastPartBytes, 1, std::min(MostWorkParts, threads));
}

}  // namespace vorbelle
