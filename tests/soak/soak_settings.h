#pragma once
// What a soak run is asked to do, from the environment, and the random
// numbers of its steps.
//
//   VORBELLE_SOAK_ACTIONS  how many steps (default: the short run of the suite)
//   VORBELLE_SOAK_SEED     the seed (default 15)
//   VORBELLE_SOAK_SKIP     steps left out, e.g. "0-99,140,200-"; every other
//                          step does what it does in the full run, so a
//                          failing run shrinks by leaving out ranges of steps
//   VORBELLE_SOAK_TRACE    1: print every step as it starts

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace vorbelle::soak {

struct Settings {
  int64_t Actions = 600;
  uint64_t Seed = 15;
  std::vector<std::pair<int64_t, int64_t>> Skip;  // inclusive ranges
  bool Trace = false;

  bool Skipped(int64_t step) const {
    for (const auto& [from, to] : Skip)
      if (step >= from && step <= to) return true;
    return false;
  }
};

inline std::vector<std::pair<int64_t, int64_t>> ParseRanges(const std::string& text) {
  std::vector<std::pair<int64_t, int64_t>> ranges;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(at, end - at);
    at = end + 1;
    if (part.empty()) continue;
    const size_t dash = part.find('-');
    if (dash == std::string::npos) {
      const int64_t one = std::stoll(part);
      ranges.emplace_back(one, one);
    } else {
      const int64_t from = dash == 0 ? 0 : std::stoll(part.substr(0, dash));
      const int64_t to = dash + 1 == part.size() ? INT64_MAX : std::stoll(part.substr(dash + 1));
      ranges.emplace_back(from, to);
    }
  }
  return ranges;
}

inline Settings ReadSettings() {
  Settings s;
  if (const char* v = std::getenv("VORBELLE_SOAK_ACTIONS")) s.Actions = std::stoll(v);
  if (const char* v = std::getenv("VORBELLE_SOAK_SEED")) s.Seed = std::stoull(v);
  if (const char* v = std::getenv("VORBELLE_SOAK_SKIP")) s.Skip = ParseRanges(v);
  if (const char* v = std::getenv("VORBELLE_SOAK_TRACE")) s.Trace = std::string(v) == "1";
  return s;
}

// SplitMix64: small, fast, and the same on every machine and library.
class Rng {
 public:
  explicit Rng(uint64_t state) : state_(state) {}
  // The stream of one step: it depends only on the seed and the step's number.
  static Rng ForStep(uint64_t seed, int64_t step) {
    Rng mix(seed ^ (uint64_t(step) + 1) * 0x9E3779B97F4A7C15ull);
    return Rng(mix.Next());
  }

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n-1 (0 when n <= 0).
  int Below(int n) { return n <= 0 ? 0 : int(Next() % uint64_t(n)); }
  // lo .. hi inclusive.
  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
  bool Percent(int p) { return Below(100) < p; }
  template <typename T>
  const T& Pick(const std::vector<T>& items) { return items[size_t(Below(int(items.size())))]; }

 private:
  uint64_t state_;
};

}  // namespace vorbelle::soak
