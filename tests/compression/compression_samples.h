#pragma once
// Bytes to compress in the tests: made ones that reach each codec's edges,
// and pages of real tiles from the cartridge images beside the project.

#include <algorithm>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vorbelle::test {

struct Sample {
  std::string Name;
  std::vector<uint8_t> Data;
};

inline std::vector<Sample> MadeSamples() {
  std::vector<Sample> s;
  s.push_back({"empty", {}});
  s.push_back({"one byte", {0x5A}});
  s.push_back({"two bytes", {0x00, 0xFF}});
  for (size_t run : {3, 4, 18, 19, 130, 131, 132, 133, 260, 1000})
    s.push_back({"run of " + std::to_string(run), std::vector<uint8_t>(run, 0x11)});
  {
    std::vector<uint8_t> ab;
    for (int i = 0; i < 500; ++i) ab.push_back(i % 2 ? 'b' : 'a');
    s.push_back({"ab repeated", ab});
  }
  {
    std::vector<uint8_t> mixed;
    for (int i = 0; i < 40; ++i) {
      mixed.insert(mixed.end(), size_t(i % 7), uint8_t(i));
      mixed.push_back(uint8_t(255 - i));
    }
    s.push_back({"short runs between literals", mixed});
  }
  {
    std::vector<uint8_t> ramp;
    for (int r = 0; r < 4; ++r)
      for (int v = 0; v < 256; ++v) ramp.push_back(uint8_t(v));
    s.push_back({"every byte value four times", ramp});
  }
  s.push_back({"random", RandomBytes(3001, 11)});
  {
    std::vector<uint8_t> few = RandomBytes(4096, 12);
    for (uint8_t& b : few) b &= 0x33;  // four colours in each nibble
    s.push_back({"random of few nibbles", few});
  }
  {
    std::vector<uint8_t> far = RandomBytes(5000, 13);
    // The same 18 bytes exactly 4096 bytes apart: the farthest a reference goes.
    std::copy_n(far.begin() + 100, 18, far.begin() + 100 + 4096);
    s.push_back({"a match at the farthest distance", far});
  }
  {
    // For each longest length that ends a chain's walk, an older copy that
    // matches that long behind a newer one a byte shorter, among random
    // bytes that match nothing.
    std::vector<uint8_t> behind;
    uint32_t seed = 14;
    auto fresh = [&] {
      const std::vector<uint8_t> gap = RandomBytes(12, seed++);
      behind.insert(behind.end(), gap.begin(), gap.end());
    };
    for (const size_t length : {5, 11, 17, 18}) {
      const std::vector<uint8_t> x = RandomBytes(length + 1, seed++);
      behind.insert(behind.end(), x.begin(), x.end());  // the longer one, then its end
      fresh();
      behind.insert(behind.end(), x.begin(), x.end() - 2);  // a byte shorter
      behind.push_back(uint8_t(x[length - 1] ^ 0x55));
      fresh();
      behind.insert(behind.end(), x.begin(), x.end() - 1);  // matches both
      behind.push_back(uint8_t(x[length] ^ 0xAA));
      fresh();
    }
    s.push_back({"a longer match behind a shorter newer one", behind});
  }
  return s;
}

// Real tile pages; empty when the folder of real images is absent.
inline std::vector<Sample> RealTileSamples() {
  struct Page {
    const char* File;
    size_t Offset;
    size_t Bytes;
  };
  const Page pages[] = {
      {"gb/m3_bgp_change.gb", 0x4000, 4096},
      {"genesis/sgdk-basics-image/rom.bin", 0x6000, 8192},
      {"vb/output.vb", 0x40000, 8192},
      {"snes/tellinglys.sfc", 0x8000, 8192},
      {"ngp/POCKETRACE.ngp", 0x8000, 4096},
      {"gba/arm.gba", 0x100, 4096},
  };
  std::vector<Sample> s;
  for (const Page& p : pages) {
    const std::filesystem::path path = FixturePath(p.File);
    if (path.empty()) return {};
    const std::vector<uint8_t> image = ReadFileBytes(path);
    if (image.size() < p.Offset + p.Bytes) return {};
    s.push_back({p.File, std::vector<uint8_t>(image.begin() + long(p.Offset),
                                              image.begin() + long(p.Offset + p.Bytes))});
  }
  return s;
}

}  // namespace vorbelle::test
