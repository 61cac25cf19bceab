// What vorbelle-tiles costs to export a whole 4 MiB image to PNG, beside
// decoding the same tiles alone and writing the same pixels through Qt's PNG
// writer alone, so the table shows what the picture format costs. Random
// bytes are the worst case for PNG's compression; a real image (the Virtual
// Boy one, four times over) shows a usual case.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "batch/format_names.h"
#include "batch/tiles_block.h"
#include "batch/tiles_command_gui.h"
#include "batch/tiles_palette.h"
#include "codec/decode.h"
#include "picture/bmp_write.h"
#include "picture/picture_write_gui.h"

namespace {

using namespace vorbelle;
namespace fs = std::filesystem;

constexpr size_t kImageBytes = 4 * 1024 * 1024;
constexpr int64_t kColumns = DefaultExportColumns;

enum Input { kRandom, kReal };

const std::vector<uint8_t>& Image(Input input) {
  static const std::vector<uint8_t> random = [] {
    std::mt19937 rng(1234);
    std::vector<uint8_t> v(kImageBytes);
    for (auto& x : v) x = uint8_t(rng());
    return v;
  }();
  static const std::vector<uint8_t> real = [] {
    std::ifstream in(fs::path(VORBELLE_FIXTURES) / "vb/output.vb", std::ios::binary);
    const std::vector<uint8_t> one{std::istreambuf_iterator<char>(in), {}};
    std::vector<uint8_t> v;
    while (!one.empty() && v.size() < kImageBytes) v.insert(v.end(), one.begin(), one.end());
    v.resize(one.empty() ? 0 : kImageBytes);
    return v;
  }();
  return input == kRandom ? random : real;
}

// The benchmark's format and input, or false after telling why it cannot run.
bool Arguments(benchmark::State& state, TTileFormat& f, const std::vector<uint8_t>*& image) {
  f = TTileFormat(state.range(0));
  const auto input = Input(state.range(1));
  image = &Image(input);
  state.SetLabel(std::string(ShortFormatName(f)) + (input == kRandom ? " random" : " real"));
  if (image->empty()) {
    state.SkipWithError("the folder of real images is absent");
    return false;
  }
  return true;
}

std::array<RgbQuad, 256> Colours(TTileFormat f) {
  return RowColours(DefaultTilesPalette(), FormatInfo(f).BitsPerPixel, 0).Colours;
}

void Finish(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * int64_t(kImageBytes));
}

// Decoding alone: every tile of the image into one tile bitmap made beforehand.
void BM_Decode(benchmark::State& state) {
  TTileFormat f;
  const std::vector<uint8_t>* image;
  if (!Arguments(state, f, image)) return;
  TTileBitmap bitmap;
  bitmap.TileWidth = bitmap.TileHeight = 8;
  bitmap.ColCount = bitmap.DecodeCols = int32_t(kColumns);
  bitmap.RowCount = bitmap.DecodeRows =
      int32_t(kImageBytes / FormatInfo(f).BytesPerTile / kColumns);
  CreateTileDib(bitmap);
  SetDecodeFormat(bitmap, f);
  for (auto _ : state) {
    DecodeTiles(image->data(), bitmap);
    benchmark::DoNotOptimize(bitmap.Bits);
    benchmark::ClobberMemory();
  }
  Finish(state);
}

// The tool's picture of the image, in memory: decoding plus the picture.
void BM_ExportPicture(benchmark::State& state) {
  TTileFormat f;
  const std::vector<uint8_t>* image;
  if (!Arguments(state, f, image)) return;
  for (auto _ : state) {
    TilesExport e = ExportTiles(*image, f, 0, std::nullopt, kColumns, Colours(f));
    benchmark::DoNotOptimize(e.Picture.Pixels.data());
  }
  Finish(state);
}

// The same pixels and colours through Qt's PNG writer, nothing else.
void BM_QtPngWriter(benchmark::State& state) {
  TTileFormat f;
  const std::vector<uint8_t>* image;
  if (!Arguments(state, f, image)) return;
  const IndexedPicture picture =
      ExportTiles(*image, f, 0, std::nullopt, kColumns, Colours(f)).Picture;
  QImage qt(picture.Width, picture.Height, QImage::Format_Indexed8);
  QList<QRgb> table;
  for (const RgbQuad& c : picture.Colours) table.append(qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue));
  qt.setColorTable(table);
  for (int y = 0; y < picture.Height; ++y)
    std::memcpy(qt.scanLine(y), picture.Pixels.data() + size_t(y) * size_t(picture.Width),
                size_t(picture.Width));
  for (auto _ : state) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(qt)) state.SkipWithError("Qt's PNG writer failed");
    benchmark::DoNotOptimize(bytes.data());
  }
  Finish(state);
}

// The tool's export to PNG in memory: its picture and its PNG writer.
void BM_ExportPng(benchmark::State& state) {
  TTileFormat f;
  const std::vector<uint8_t>* image;
  if (!Arguments(state, f, image)) return;
  for (auto _ : state) {
    const TilesExport e = ExportTiles(*image, f, 0, std::nullopt, kColumns, Colours(f));
    const EncodedPicture png = WritePng8(e.Picture);
    if (!png.ok) state.SkipWithError(png.error.c_str());
    benchmark::DoNotOptimize(png.bytes.data());
  }
  Finish(state);
}

// The same to BMP, whose writer only copies.
void BM_ExportBmp(benchmark::State& state) {
  TTileFormat f;
  const std::vector<uint8_t>* image;
  if (!Arguments(state, f, image)) return;
  for (auto _ : state) {
    const TilesExport e = ExportTiles(*image, f, 0, std::nullopt, kColumns, Colours(f));
    const std::vector<uint8_t> bmp = WriteBmp8(e.Picture);
    benchmark::DoNotOptimize(bmp.data());
  }
  Finish(state);
}

// The whole command as a build script runs it: the image read from a file,
// the PNG written through the atomic save (with its syncs) into a folder of
// the temporary directory.
void BM_ExportCommand(benchmark::State& state) {
  TTileFormat f;
  const std::vector<uint8_t>* image;
  if (!Arguments(state, f, image)) return;
  const fs::path folder =
      fs::temp_directory_path() / ("vorbelle-tiles-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string rom = (folder / "image.bin").string();
  std::ofstream(rom, std::ios::binary)
      .write(reinterpret_cast<const char*>(image->data()), std::streamsize(image->size()));
  const std::vector<std::string> args = {
      "export",   rom, "--format", ShortFormatName(f),
      "--offset", "0", "-o",       (folder / "tiles.png").string()};
  for (auto _ : state) {
    const TilesRun run = RunTilesCommandLine(args);
    if (run.ExitCode != 0) state.SkipWithError(run.Error.c_str());
  }
  fs::remove_all(folder);
  Finish(state);
}

// 1 bpp (a 4 MiB image makes the largest picture the tool writes, 32 Mi
// pixels), Game Boy and SNES 4 bpp; random and real bytes.
void Formats(benchmark::internal::Benchmark* b) {
  for (int input : {kRandom, kReal})
    for (TTileFormat f : {tf1bpp, tfGameBoy, tfSNES}) b->Args({f, input});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Decode)->Apply(Formats);
BENCHMARK(BM_ExportPicture)->Apply(Formats);
BENCHMARK(BM_QtPngWriter)->Apply(Formats);
BENCHMARK(BM_ExportPng)->Apply(Formats);
BENCHMARK(BM_ExportBmp)->Apply(Formats);
BENCHMARK(BM_ExportCommand)->Apply(Formats);

}  // namespace

BENCHMARK_MAIN();
