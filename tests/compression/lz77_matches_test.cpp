// The LZ77 match finder against trying every distance at every position: the
// longest match and a distance that gives it, in data of every kind,
// particularly the few byte values and sparse pixels whose long chains of
// short matches the finder avoids walking.

#include "compression/lz77_matches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compression/compression_samples.h"

namespace vorbelle {
namespace {

using Bytes = std::vector<uint8_t>;

size_t Common(const Bytes& data, size_t j, size_t i, size_t most) {
  size_t k = 0;
  while (k < most && data[j + k] == data[i + k]) ++k;
  return k;
}

void CheckAgainstEveryDistance(const test::Sample& s) {
  SCOPED_TRACE(s.Name);
  std::vector<uint8_t> length;
  std::vector<uint16_t> distance;
  LongestLz77Matches(s.Data, length, distance);
  ASSERT_EQ(length.size(), s.Data.size());
  for (size_t i = 0; i < s.Data.size(); ++i) {
    const size_t most = std::min<size_t>(18, s.Data.size() - i);
    size_t best = 0;
    for (size_t d = 2; d <= 4096 && d <= i; ++d) best = std::max(best, Common(s.Data, i - d, i, most));
    if (best < 3) best = 0;
    ASSERT_EQ(length[i], best) << "at " << i;
    if (best > 0) {
      ASSERT_GE(distance[i], 2) << "at " << i;
      ASSERT_LE(size_t(distance[i]), std::min<size_t>(4096, i)) << "at " << i;
      ASSERT_EQ(Common(s.Data, i - distance[i], i, most), best) << "at " << i;
    }
  }
}

TEST(Lz77Matches, AreTheLongestAnyDistanceGives) {
  std::vector<test::Sample> samples = test::MadeSamples();
  for (const test::Sample& page : test::RealTileSamples())
    samples.push_back({page.Name, Bytes(page.Data.begin(), page.Data.begin() + 3000)});
  struct Few {
    const char* name;
    uint32_t seed;
    uint8_t (*value)(uint8_t random);
  };
  const Few fews[] = {
      {"random bits", 31, [](uint8_t r) { return uint8_t(r & 1); }},
      {"random of three values", 32, [](uint8_t r) { return uint8_t(r % 3); }},
      {"random of two nibbles", 33, [](uint8_t r) { return uint8_t(r & 0x11); }},
      {"sparse pixels", 34, [](uint8_t r) { return uint8_t(r < 26 ? 1 + r % 3 : 0); }},
      {"sparser pixels", 35, [](uint8_t r) { return uint8_t(r < 3 ? r + 1 : 0); }},
  };
  for (const Few& f : fews) {
    Bytes b = test::RandomBytes(6000, f.seed);
    for (uint8_t& x : b) x = f.value(x);
    samples.push_back({f.name, b});
  }
  for (const test::Sample& s : samples) CheckAgainstEveryDistance(s);
}

TEST(Lz77Matches, NearerThanTheRarestGroupsOffset) {
  // Copies of one 20-byte pattern a few bytes apart, each cut short at a
  // different byte: the newest of them share the first 12 bytes (and give a
  // long match at once), and a longer match is one only a few bytes back.
  std::vector<test::Sample> samples;
  for (uint32_t seed = 40; seed < 60; ++seed) {
    const Bytes x = test::RandomBytes(20, seed);
    Bytes b = test::RandomBytes(64, seed + 100);
    for (size_t cut : {12, 13, 14, 15, 16, 17, 19, 20}) {
      b.insert(b.end(), x.begin(), x.begin() + long(cut));
      b.push_back(uint8_t(seed * 7 + cut));
    }
    const Bytes tail = test::RandomBytes(32, seed + 200);
    b.insert(b.end(), x.begin(), x.end());
    b.insert(b.end(), tail.begin(), tail.end());
    samples.push_back({"pattern " + std::to_string(seed), b});
  }
  for (const test::Sample& s : samples) CheckAgainstEveryDistance(s);
}

}  // namespace
}  // namespace vorbelle
