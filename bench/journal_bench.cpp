// What the journal of unsaved edits adds to an edit, and what the fingerprint's
// hash costs, each beside the limit it is read against in the same run:
// - BM_EditTile / BM_EditTileJournalled: the tile editor's commit of one 8 x 8
//   SNES tile (SetEncodeFormat and EncodeTiles of the one-tile bitmap into the
//   image), without and with the journal's Append of its 32 bytes.
// - BM_Paste / BM_PasteJournalled: placing a 64 x 64-tile SNES block on a
//   64-column page (EncodeTilesWithin), without and with the Append of the
//   128 KiB it wrote.
// - BM_HashImage: HashBytes of a 64 MiB image, beside BM_ReadImage (one read()
//   of the same file, from the page cache, into memory already there) and
//   BM_CopyImage (one memcpy of the same bytes); BM_Crc32Image for comparison.
// The journal goes to a temporary state folder; its sync thread runs as in the
// editor, but the sync is not on the measured path.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "codec/decode.h"
#include "codec/encode.h"
#include "codec/image_blocks.h"
#include "journal/byte_hash.h"
#include "journal/journal.h"

namespace vorbelle {
namespace {

constexpr size_t kImageBytes = size_t(64) << 20;
constexpr int kPasteTiles = 64;

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i + 4 <= n; i += 4) {
    const uint32_t w = rng();
    std::memcpy(&v[i], &w, 4);
  }
  return v;
}

// The folder the journals and the image file go to, for the whole run.
struct Place {
  Place() {
    std::random_device seed;
    folder = std::filesystem::temp_directory_path() / ("vorbelle-bench-" + std::to_string(seed()));
    std::filesystem::create_directories(folder);
    ::setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
    image = RandomBytes(kImageBytes, 5);
    imagePath = (folder / "bench.smc").string();
    std::ofstream(imagePath, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    struct stat st {};
    ::stat(imagePath.c_str(), &st);
    fingerprint = FingerprintOf(st, {0, 0}, image);
  }
  ~Place() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::filesystem::path folder;
  std::vector<uint8_t> image;
  std::string imagePath;
  TFileFingerprint fingerprint;
};

Place& ThePlace() {
  static Place place;
  return place;
}

// The tile editor's one-tile bitmap, painted.
TTileBitmap EditorTile() {
  TTileBitmap b;
  b.TileWidth = b.TileHeight = 8;
  b.ColCount = b.RowCount = 1;
  CreateTileDib(b);
  b.DecodeCols = b.DecodeRows = b.EncodeCols = b.EncodeRows = 1;
  for (int i = 0; i < 64; ++i) b.Bits[i] = uint8_t(i * 7 % 16);
  return b;
}

// A pasted block as the view places it on a page of its own width.
TTileBitmap PasteBlock(const std::vector<uint8_t>& image) {
  TTileBitmap b;
  b.TileWidth = b.TileHeight = 8;
  b.ColCount = b.RowCount = kPasteTiles;
  CreateTileDib(b);
  SetDecodeFormat(b, tfSNES);
  b.DecodeCols = b.DecodeRows = kPasteTiles;
  DecodeTiles(image.data() + 0x100000, b);
  b.EncodeSkipTiles = 0;
  b.EncodeCols = b.EncodeRows = kPasteTiles;
  return b;
}

// A journal that is started afresh now and then, outside the timing, so that
// the file stays small whatever the iteration count.
class BenchJournal {
 public:
  explicit BenchJournal(uint64_t bytesBeforeAFreshStart)
      : journal_(ThePlace().imagePath, ThePlace().fingerprint), limit_(bytesBeforeAFreshStart) {}
  bool Append(benchmark::State& state, int64_t offset, std::span<const uint8_t> bytes) {
    written_ += bytes.size();
    if (written_ > limit_) {
      state.PauseTiming();
      journal_.Discard();
      written_ = bytes.size();
      state.ResumeTiming();
    }
    return journal_.Append(offset, bytes);
  }
  ~BenchJournal() { journal_.Discard(); }

 private:
  TJournal journal_;
  uint64_t limit_;
  uint64_t written_ = 0;
};

// The offset of the next commit: tiles all over the image, as a user moves about.
int64_t NextTile(uint32_t& at) {
  at = at * 1664525u + 1013904223u;
  return int64_t(at % (kImageBytes / 32)) * 32;
}

void BM_EditTile(benchmark::State& state) {
  std::vector<uint8_t> image = ThePlace().image;
  TTileBitmap tile = EditorTile();
  uint32_t at = 1;
  for (auto _ : state) {
    const int64_t offset = NextTile(at);
    SetEncodeFormat(tile, tfSNES);
    EncodeTiles(tile, image.data() + offset);
    benchmark::ClobberMemory();
  }
}

void BM_EditTileJournalled(benchmark::State& state) {
  std::vector<uint8_t> image = ThePlace().image;
  TTileBitmap tile = EditorTile();
  BenchJournal journal(uint64_t(8) << 20);
  uint32_t at = 1;
  for (auto _ : state) {
    const int64_t offset = NextTile(at);
    SetEncodeFormat(tile, tfSNES);
    EncodeTiles(tile, image.data() + offset);
    if (!journal.Append(state, offset, {image.data() + offset, 32})) return state.SkipWithError("append failed");
    benchmark::ClobberMemory();
  }
}

void BM_Paste(benchmark::State& state) {
  std::vector<uint8_t> image = ThePlace().image;
  TTileBitmap block = PasteBlock(image);
  uint32_t at = 7;
  for (auto _ : state) {
    const int64_t offset = NextTile(at) % int64_t(kImageBytes - (1 << 17));
    SetEncodeFormat(block, tfSNES);
    EncodeTilesWithin(block, image, offset);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) << 17);
}

void BM_PasteJournalled(benchmark::State& state) {
  std::vector<uint8_t> image = ThePlace().image;
  TTileBitmap block = PasteBlock(image);
  BenchJournal journal(uint64_t(64) << 20);
  uint32_t at = 7;
  for (auto _ : state) {
    const int64_t offset = NextTile(at) % int64_t(kImageBytes - (1 << 17));
    SetEncodeFormat(block, tfSNES);
    EncodeTilesWithin(block, image, offset);
    if (!journal.Append(state, offset, {image.data() + offset, size_t(EncodeSpan(block))}))
      return state.SkipWithError("append failed");
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) << 17);
}

void BM_HashImage(benchmark::State& state) {
  const std::vector<uint8_t>& image = ThePlace().image;
  for (auto _ : state) benchmark::DoNotOptimize(HashBytes(image));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kImageBytes));
}

void BM_Crc32Image(benchmark::State& state) {
  const std::vector<uint8_t>& image = ThePlace().image;
  for (auto _ : state) benchmark::DoNotOptimize(crc32_z(0, image.data(), image.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kImageBytes));
}

void BM_ReadImage(benchmark::State& state) {
  std::vector<uint8_t> into(kImageBytes, 1);
  const std::string& path = ThePlace().imagePath;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    size_t done = 0;
    while (fd >= 0 && done < kImageBytes) {
      const ssize_t n = ::read(fd, into.data() + done, kImageBytes - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    if (fd >= 0) ::close(fd);
    if (done != kImageBytes) return state.SkipWithError("the file did not read whole");
    benchmark::DoNotOptimize(into.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kImageBytes));
}

void BM_CopyImage(benchmark::State& state) {
  const std::vector<uint8_t>& image = ThePlace().image;
  std::vector<uint8_t> to(kImageBytes, 1);
  for (auto _ : state) {
    std::memcpy(to.data(), image.data(), kImageBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kImageBytes));
}

BENCHMARK(BM_EditTile);
BENCHMARK(BM_EditTileJournalled);
BENCHMARK(BM_Paste);
BENCHMARK(BM_PasteJournalled);
BENCHMARK(BM_HashImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32Image)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyImage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorbelle

BENCHMARK_MAIN();
