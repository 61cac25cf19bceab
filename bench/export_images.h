#pragma once
// The 4 MiB images the export benchmarks write as pictures: random bytes,
// the worst case for PNG's compression, and a real image (the Virtual Boy
// one, four times over), a usual case.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace vorbelle::bench {

inline constexpr size_t kImageBytes = 4 * 1024 * 1024;

enum Input { kRandom, kReal };

// The image, made once; the real one is empty without the folder of real images.
inline const std::vector<uint8_t>& Image(Input input) {
  static const std::vector<uint8_t> random = [] {
    std::mt19937 rng(1234);
    std::vector<uint8_t> v(kImageBytes);
    for (auto& x : v) x = uint8_t(rng());
    return v;
  }();
  static const std::vector<uint8_t> real = [] {
    std::ifstream in(std::filesystem::path(VORBELLE_FIXTURES) / "vb/output.vb", std::ios::binary);
    const std::vector<uint8_t> one{std::istreambuf_iterator<char>(in), {}};
    std::vector<uint8_t> v;
    while (!one.empty() && v.size() < kImageBytes) v.insert(v.end(), one.begin(), one.end());
    v.resize(one.empty() ? 0 : kImageBytes);
    return v;
  }();
  return input == kRandom ? random : real;
}

}  // namespace vorbelle::bench
