// Decoding and encoding speed of every tile format on a 64 x 64-tile page, beside
// two limits on the same number of pixel bytes: BM_Memset writes them (the store
// limit) and BM_Memcpy copies them (the copy limit). scripts/bench reads every
// format against both.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "codec/decode.h"
#include "codec/encode.h"

namespace {

using namespace vorbelle;

constexpr int kTiles = 64;
constexpr int64_t kPixelBytes = int64_t(kTiles) * 8 * kTiles * 8;  // 256 KiB

TTileBitmap MakePage(TTileFormat f) {
  TTileBitmap b;
  b.TileWidth = b.TileHeight = 8;
  b.ColCount = b.RowCount = kTiles;
  CreateTileDib(b);
  SetDecodeFormat(b, f);
  SetEncodeFormat(b, f);
  b.DecodeCols = b.DecodeRows = b.EncodeCols = b.EncodeRows = kTiles;
  return b;
}

std::vector<uint8_t> RandomBytes(size_t n) {
  std::mt19937 rng(1234);
  std::vector<uint8_t> v(n);
  for (auto& x : v) x = uint8_t(rng());
  return v;
}

void BM_DecodeTiles(benchmark::State& state) {
  const auto f = TTileFormat(state.range(0));
  TTileBitmap page = MakePage(f);
  const std::vector<uint8_t> rom = RandomBytes(size_t(DecodeSpan(page)));
  for (auto _ : state) {
    DecodeTiles(rom.data(), page);
    benchmark::DoNotOptimize(page.Bits);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kPixelBytes);
  state.SetLabel(FormatInfo(f).Name);
}

void BM_EncodeTiles(benchmark::State& state) {
  const auto f = TTileFormat(state.range(0));
  TTileBitmap page = MakePage(f);
  std::vector<uint8_t> rom = RandomBytes(size_t(EncodeSpan(page)));
  DecodeTiles(rom.data(), page);
  for (auto _ : state) {
    EncodeTiles(page, rom.data());
    benchmark::DoNotOptimize(rom.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kPixelBytes);
  state.SetLabel(FormatInfo(f).Name);
}

void BM_Memcpy(benchmark::State& state) {
  // Two blocks of this size each get their own mapping at the same offset in
  // their pages. glibc copies this size with `rep movsb`, which on some hosts
  // crawls at byte-loop speed exactly when source and destination share their
  // offset within a 4 KiB page: the destination starts one cache line further
  // on, so this measures the machine's copy rate and not that accident.
  constexpr size_t kApart = 64;
  const std::vector<uint8_t> from = RandomBytes(size_t(kPixelBytes));
  std::vector<uint8_t> to(static_cast<size_t>(kPixelBytes) + kApart);
  for (auto _ : state) {
    std::memcpy(to.data() + kApart, from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kPixelBytes);
}

void BM_Memset(benchmark::State& state) {
  std::vector<uint8_t> to(static_cast<size_t>(kPixelBytes));
  uint8_t value = 0;
  for (auto _ : state) {
    std::memset(to.data(), ++value, to.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kPixelBytes);
}

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_Memset);
BENCHMARK(BM_DecodeTiles)->DenseRange(0, TileFormatCount - 1);
BENCHMARK(BM_EncodeTiles)->DenseRange(0, TileFormatCount - 1);

}  // namespace

BENCHMARK_MAIN();
