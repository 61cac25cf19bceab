// How the PNG writer's settings were chosen: the rows of a whole 4 MiB image
// exported at the format's own depth, written through libpng's row interface
// with each row filter and zlib level (and, at level 1 without a filter, zlib's
// other strategies and its largest memory level), with the file's size. The
// row interface calls deflate once a row, so the times are comparable with
// one another, not with the writer, which deflates in pieces (tiles_bench
// measures that). Not part of scripts/bench: run it by hand,
//   build-bench/bench/png_settings_bench --benchmark_repetitions=3
// and compare file_bytes with BM_QtPngWriter's in tiles_bench (the 8-bit
// files of before).

#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "batch/format_names.h"
#include "batch/tiles_arguments.h"
#include "codec/packed_rows.h"
#include "codec/tile_format.h"
#include "export_images.h"

namespace {

using namespace vorbelle;
using bench::Image;
using bench::Input;
using bench::kRandom;
using bench::kReal;

constexpr auto kColumns = int32_t(DefaultExportColumns);

struct Rows {
  uint32_t width = 0, height = 0;
  int depth = 0;
  std::vector<uint8_t> packed;  // height rows of (width * depth + 7) / 8 bytes
};

Rows RowsOf(TTileFormat f, const std::vector<uint8_t>& image) {
  Rows r;
  r.depth = PackedDepth(FormatInfo(f).BitsPerPixel);
  const int64_t tileRows = int64_t(image.size()) / FormatInfo(f).BytesPerTile / kColumns;
  r.width = kColumns * 8;
  r.height = uint32_t(tileRows * 8);
  const size_t rowBytes = PackedRowBytes(r.width, r.depth);
  r.packed.resize(rowBytes * r.height);
  PackTileRows(image.data(), f, kColumns, 0, r.height, r.packed.data(), rowBytes);
  return r;
}

void Append(png_structp png, png_bytep data, size_t length) {
  auto* file = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  file->insert(file->end(), data, data + length);
}

struct Setting {
  int filters, level, strategy, memLevel;
};

// The PNG of the rows with one setting; empty when libpng refuses.
std::vector<uint8_t> Write(const Rows& r, const Setting& s) {
  std::vector<uint8_t> file;
  file.reserve(r.packed.size() + r.height + 4096);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &file, Append, nullptr);
  png_set_IHDR(png, info, r.width, r.height, r.depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[16] = {};
  png_set_PLTE(png, info, colours, 1 << (r.depth == 4 ? 4 : r.depth));
  png_set_filter(png, PNG_FILTER_TYPE_BASE, s.filters);
  png_set_compression_level(png, s.level);
  png_set_compression_strategy(png, s.strategy);
  png_set_compression_mem_level(png, s.memLevel);
  png_set_compression_buffer_size(png, 256 * 1024);
  png_write_info(png, info);
  const size_t rowBytes = PackedRowBytes(r.width, r.depth);
  for (uint32_t y = 0; y < r.height; ++y) png_write_row(png, r.packed.data() + y * rowBytes);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return file;
}

void Measure(benchmark::State& state, const Setting& s, const std::string& name) {
  const auto f = TTileFormat(state.range(0));
  const auto input = Input(state.range(1));
  const std::vector<uint8_t>& image = Image(input);
  state.SetLabel(std::string(ShortFormatName(f)) + (input == kRandom ? " random " : " real ") + name);
  if (image.empty()) {
    state.SkipWithError("the folder of real images is absent");
    return;
  }
  const Rows rows = RowsOf(f, image);
  size_t size = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> file = Write(rows, s);
    if (file.empty()) state.SkipWithError("libpng refused");
    size = file.size();
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["file_bytes"] = double(size);
}

constexpr struct {
  int mask;
  const char* name;
} kFilters[] = {{PNG_FILTER_NONE, "none"},   {PNG_FILTER_SUB, "sub"},     {PNG_FILTER_UP, "up"},
                {PNG_FILTER_AVG, "average"}, {PNG_FILTER_PAETH, "paeth"}, {PNG_ALL_FILTERS, "adaptive"}};

// Each filter at each level: range(2) is the filter, range(3) the level.
void BM_FilterLevel(benchmark::State& state) {
  const auto& filter = kFilters[state.range(2)];
  const int level = int(state.range(3));
  Measure(state, {filter.mask, level, Z_DEFAULT_STRATEGY, 8},
          std::string(filter.name) + " level " + std::to_string(level));
}

// No filter at level 1 with zlib's other ways: range(2) picks one.
void BM_Strategy(benchmark::State& state) {
  const Setting settings[] = {{PNG_FILTER_NONE, 1, Z_RLE, 8},
                              {PNG_FILTER_NONE, 1, Z_HUFFMAN_ONLY, 8},
                              {PNG_FILTER_NONE, 1, Z_DEFAULT_STRATEGY, 9}};
  const char* names[] = {"none level 1 run lengths", "none level 1 Huffman only", "none level 1 memory level 9"};
  Measure(state, settings[state.range(2)], names[state.range(2)]);
}

// 1 bpp, Game Boy and SNES, random and real bytes, with the settings' arguments.
void Images(benchmark::internal::Benchmark* b, const std::vector<std::vector<int64_t>>& settings) {
  for (int input : {kRandom, kReal})
    for (TTileFormat f : {tf1bpp, tfGameBoy, tfSNES})
      for (const std::vector<int64_t>& s : settings) {
        std::vector<int64_t> args = {f, input};
        args.insert(args.end(), s.begin(), s.end());
        b->Args(args);
      }
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FilterLevel)->Apply([](benchmark::internal::Benchmark* b) {
  std::vector<std::vector<int64_t>> settings;
  for (int64_t filter = 0; filter < 6; ++filter)
    for (int64_t level : {1, 3, 6, 9}) settings.push_back({filter, level});
  Images(b, settings);
});
BENCHMARK(BM_Strategy)->Apply([](benchmark::internal::Benchmark* b) { Images(b, {{0}, {1}, {2}}); });

}  // namespace

BENCHMARK_MAIN();
