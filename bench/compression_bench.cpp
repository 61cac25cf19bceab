// The compressed-block finder over a whole 32 MiB image, beside one pass that
// adds up the same bytes (BM_SumBytes): real images of every system one after
// another, and random bytes, where headers that happen to fit come most often.
// Also each codec on 1 MiB of a real image beside a memcpy of it.
// scripts/bench reads the search against its limit and against the 1 s goal.

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "compression/block_finder.h"
#include "compression/compression.h"

namespace {

using namespace vorbelle;
namespace fs = std::filesystem;

constexpr size_t kImageBytes = size_t(32) << 20;
constexpr int32_t kGbaTile = 32;

enum Input { kReal, kRandom };

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every real image of the folder in turn, each from a multiple of 4, until
// 32 MiB; empty when the folder is absent.
std::vector<uint8_t> RealImages() {
  std::vector<std::vector<uint8_t>> files;
  std::error_code error;
  for (const auto& e : fs::recursive_directory_iterator(VORBELLE_FIXTURES, error))
    if (e.is_regular_file() && e.path().extension() != ".md") files.push_back(ReadFile(e.path()));
  std::vector<uint8_t> image;
  while (!files.empty() && image.size() < kImageBytes)
    for (const auto& f : files) {
      image.insert(image.end(), f.begin(), f.end());
      image.resize((image.size() + 3) / 4 * 4, 0);
    }
  if (!image.empty()) image.resize(kImageBytes);
  return image;
}

const std::vector<uint8_t>& Image(Input input) {
  static const std::vector<uint8_t> real = RealImages();
  static const std::vector<uint8_t> random = [] {
    std::mt19937 rng(1234);
    std::vector<uint8_t> v(kImageBytes);
    for (auto& x : v) x = uint8_t(rng());
    return v;
  }();
  return input == kReal ? real : random;
}

const std::vector<uint8_t>* Arguments(benchmark::State& state) {
  const auto input = Input(state.range(0));
  const std::vector<uint8_t>& image = Image(input);
  state.SetLabel(input == kReal ? "real images" : "random bytes");
  if (image.empty()) {
    state.SkipWithError("the folder of real images is absent");
    return nullptr;
  }
  return &image;
}

// The limit: one pass over the same bytes.
void BM_SumBytes(benchmark::State& state) {
  const std::vector<uint8_t>* image = Arguments(state);
  if (!image) return;
  for (auto _ : state) {
    uint64_t sum = std::accumulate(image->begin(), image->end(), uint64_t{0});
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kImageBytes));
}

// Every block of GBA tiles from the start to the end, as vorbelle-tiles find lists them.
void BM_FindAllBlocks(benchmark::State& state) {
  const std::vector<uint8_t>* image = Arguments(state);
  if (!image) return;
  size_t found = 0;
  for (auto _ : state) {
    const BlockList all = FindAllBlocks(*image, kGbaTile);
    found = all.Blocks.size();
    benchmark::DoNotOptimize(all.Blocks.data());
  }
  state.SetLabel(std::string(state.range(0) == kReal ? "real images" : "random bytes") + ", " +
                 std::to_string(found) + " blocks");
  state.SetBytesProcessed(state.iterations() * int64_t(kImageBytes));
}

// 1 MiB of a real image, the Virtual Boy one, whose tiles come in every kind.
const std::vector<uint8_t>& Block() {
  static const std::vector<uint8_t> block = [] {
    std::vector<uint8_t> v = ReadFile(fs::path(VORBELLE_FIXTURES) / "vb/output.vb");
    v.resize(v.empty() ? 0 : size_t(1) << 20);
    return v;
  }();
  return block;
}

void BM_Memcpy1MiB(benchmark::State& state) {
  const std::vector<uint8_t>& block = Block();
  std::vector<uint8_t> to(block.size());
  for (auto _ : state) {
    std::memcpy(to.data(), block.data(), block.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}

void BM_Encode(benchmark::State& state) {
  const auto type = CompressionType(state.range(0));
  const std::vector<uint8_t>& block = Block();
  if (block.empty()) return state.SkipWithError("the folder of real images is absent");
  size_t length = 0;
  for (auto _ : state) {
    const auto stream = EncodeStream(type, block);
    length = stream->size();
    benchmark::DoNotOptimize(stream->data());
  }
  state.SetLabel(std::string(CompressionTypeName(type)) + ", " + std::to_string(length) + " bytes");
}

void BM_Decode(benchmark::State& state) {
  const auto type = CompressionType(state.range(0));
  const std::vector<uint8_t>& block = Block();
  if (block.empty()) return state.SkipWithError("the folder of real images is absent");
  const std::vector<uint8_t> stream = *EncodeStream(type, block);
  for (auto _ : state) {
    const DecodedStream d = DecodeStream(stream);
    benchmark::DoNotOptimize(d.Bytes.data());
  }
  state.SetLabel(CompressionTypeName(type));
}

void Inputs(benchmark::internal::Benchmark* b) {
  b->Arg(kReal)->Arg(kRandom)->Unit(benchmark::kMillisecond);
}

void Writable(benchmark::internal::Benchmark* b) {
  for (const CompressionType t : {CompressionType::Lz77, CompressionType::RunLength,
                                  CompressionType::Huffman4, CompressionType::Huffman8})
    b->Arg(int(t));
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_SumBytes)->Apply(Inputs);
BENCHMARK(BM_FindAllBlocks)->Apply(Inputs);
BENCHMARK(BM_Memcpy1MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode)->Apply(Writable);
BENCHMARK(BM_Decode)->Apply(Writable);

}  // namespace

BENCHMARK_MAIN();
