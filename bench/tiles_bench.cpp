// What vorbelle-tiles costs to export a whole 4 MiB image to PNG, beside
// decoding the same tiles alone, zlib's compress2 alone over the same pixels
// packed at the format's depth (the limit of the goal) and over the PNG's
// rows with their filter bytes, the export deflating in one part on one
// thread, and Qt's PNG writer
// (what the tool used before) on the same 8-bit pixels, so the table shows
// what the picture format costs and that the files are no larger. Random
// bytes are the worst case for PNG's compression; a real image (the Virtual
// Boy one, four times over) shows a usual case. Then a whole small export as
// a build script runs it, process start to exit, beside a bare program that
// only writes the same PNG with libpng.

#include <benchmark/benchmark.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <cstring>
#include <filesystem>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "batch/format_names.h"
#include "batch/tiles_block.h"
#include "batch/tiles_command.h"
#include "batch/tiles_palette.h"
#include "codec/decode.h"
#include "codec/packed_rows.h"
#include "picture/bmp_write.h"
#include "picture/picture_write.h"
#include "picture/png_write.h"
#include "picture/tiles_png.h"
#include "export_images.h"

namespace {

using namespace vorbelle;
namespace fs = std::filesystem;
using bench::Image;
using bench::Input;
using bench::kImageBytes;
using bench::kRandom;
using bench::kReal;

constexpr int64_t kColumns = DefaultExportColumns;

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

// The picture of the image in memory, decoding plus the picture: what a BMP
// export is made from (a PNG export does without it).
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

// The same pixels and colours through Qt's PNG writer, nothing else: what the
// tool wrote before, all 256 colours at 8 bits a pixel.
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
  qsizetype size = 0;
  for (auto _ : state) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(qt)) state.SkipWithError("Qt's PNG writer failed");
    benchmark::DoNotOptimize(bytes.data());
    size = bytes.size();
  }
  state.counters["file_bytes"] = double(size);
  Finish(state);
}

// An export to PNG in memory: the block of tiles and write(block), its PNG.
template <typename Write>
void ExportPngThrough(benchmark::State& state, Write&& write) {
  TTileFormat f;
  const std::vector<uint8_t>* image;
  if (!Arguments(state, f, image)) return;
  size_t size = 0;
  for (auto _ : state) {
    const TilesExport e = ExportTilesBlock(*image, f, 0, std::nullopt, kColumns, Colours(f));
    const EncodedPicture png = write(e.Block);
    if (!png.ok) state.SkipWithError(png.error.c_str());
    benchmark::DoNotOptimize(png.bytes.data());
    size = png.bytes.size();
  }
  state.counters["file_bytes"] = double(size);
  Finish(state);
}

// The tool's export to PNG in memory, the rows packed straight from the tile
// bytes.
void BM_ExportPng(benchmark::State& state) {
  ExportPngThrough(state, [](const TilesBlock& b) { return EncodeTilesBlock(b, PictureFormat::Png); });
}

// The same export with the rows deflated in one part, on one thread: what
// the parts of a large picture save.
void BM_ExportPngOnePart(benchmark::State& state) {
  ExportPngThrough(state, [](const TilesBlock& b) {
    return WriteTilesPng(b.Tiles, b.Format, b.Columns, b.Rows, b.Colours, 1);
  });
}

// The limit: zlib's compress2 at the writer's level over the same pixels,
// packed at the PNG's depth (first pixel in the highest bits) beforehand.
void BM_PackedCompress2(benchmark::State& state) {
  TTileFormat f;
  const std::vector<uint8_t>* image;
  if (!Arguments(state, f, image)) return;
  const IndexedPicture picture = ExportTiles(*image, f, 0, std::nullopt, kColumns, Colours(f)).Picture;
  const int bits = FormatInfo(f).BitsPerPixel;
  const int depth = bits == 3 ? 4 : bits;
  std::vector<uint8_t> packed(picture.Pixels.size() * size_t(depth) / 8);
  for (size_t i = 0; i < picture.Pixels.size(); ++i)
    packed[i * size_t(depth) / 8] |= uint8_t(picture.Pixels[i] << (8 - depth - int(i * size_t(depth) % 8)));
  std::vector<uint8_t> out(compressBound(uLong(packed.size())));
  uLongf size = 0;
  for (auto _ : state) {
    size = uLongf(out.size());
    if (compress2(out.data(), &size, packed.data(), uLong(packed.size()), PngZlibLevel) != Z_OK)
      state.SkipWithError("compress2 failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["file_bytes"] = double(size);
  Finish(state);
}

// What no PNG writer can do without: compress2 at the same level over the
// PNG's rows, each with its filter byte (a 16-tile row at 1 bpp is 16 bytes
// and one more), packed beforehand. Beside the export it shows what the
// writer costs beyond zlib; beside the limit, what the rows' filter bytes do
// to zlib (random rows with them are no longer incompressible, so zlib codes
// them instead of storing them).
void BM_RowsCompress2(benchmark::State& state) {
  TTileFormat f;
  const std::vector<uint8_t>* image;
  if (!Arguments(state, f, image)) return;
  const int depth = PackedDepth(FormatInfo(f).BitsPerPixel);
  const int64_t rows = int64_t(kImageBytes) / FormatInfo(f).BytesPerTile / kColumns * 8;
  const size_t stride = PackedRowBytes(size_t(kColumns) * 8, depth) + 1;
  std::vector<uint8_t> raw(stride * size_t(rows), 0);
  PackTileRows(image->data(), f, int32_t(kColumns), 0, rows, raw.data() + 1, stride);
  std::vector<uint8_t> out(compressBound(uLong(raw.size())));
  uLongf size = 0;
  for (auto _ : state) {
    size = uLongf(out.size());
    if (compress2(out.data(), &size, raw.data(), uLong(raw.size()), PngZlibLevel) != Z_OK)
      state.SkipWithError("compress2 failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["file_bytes"] = double(size);
  Finish(state);
}

// The tool's export to BMP, from the picture; its writer only copies.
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

// A folder for the files of a process benchmark: in memory where the
// machine has one, so that what is measured is the programs, not the disk.
fs::path ProcessFolder() {
  const fs::path shm = "/dev/shm";
  const fs::path parent = fs::is_directory(shm) ? shm : fs::temp_directory_path();
  const fs::path folder = parent / ("vorbelle-tiles-process-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  return folder;
}

// Runs a program to its end; its exit code, or -1.
int RunProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::vector<uint8_t> FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The 16 x 16 Game Boy tiles both process benchmarks write.
constexpr size_t kSmallImageBytes = 16 * 16 * 16;

// vorbelle-tiles export of 16 x 16 tiles, from its start to its exit.
void BM_ExportProcess(benchmark::State& state) {
  const fs::path folder = ProcessFolder();
  const std::string rom = (folder / "small.gb").string();
  const std::vector<uint8_t>& random = Image(kRandom);
  std::ofstream(rom, std::ios::binary).write(reinterpret_cast<const char*>(random.data()), kSmallImageBytes);
  const std::vector<std::string> args = {VORBELLE_TILES, "export", rom, "--format", "gb", "--offset", "0",
                                         "-o", (folder / "tiles.png").string()};
  for (auto _ : state)
    if (RunProgram(args) != 0) state.SkipWithError("vorbelle-tiles failed");
  fs::remove_all(folder);
}

// The bare libpng program writing the same PNG: the file the tool wrote is
// taken apart into its packed rows and colours first, and the bare program's
// file must be the same bytes.
void BM_BarePngProcess(benchmark::State& state) {
  const fs::path folder = ProcessFolder();
  const std::vector<uint8_t>& random = Image(kRandom);
  const TilesExport e = ExportTiles(std::span(random.data(), kSmallImageBytes), tfGameBoy, 0, std::nullopt,
                                    kColumns, Colours(tfGameBoy));
  const EncodedPicture png = EncodeTilesBlock(e.Block, PictureFormat::Png);
  std::vector<uint8_t> raw;
  const auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) raw.push_back(uint8_t(v >> (8 * i)));
  };
  put(uint32_t(e.Picture.Width));
  put(uint32_t(e.Picture.Height));
  put(2);
  put(4);
  for (int i = 0; i < 4; ++i)
    raw.insert(raw.end(), {e.Picture.Colours[size_t(i)].rgbRed, e.Picture.Colours[size_t(i)].rgbGreen,
                           e.Picture.Colours[size_t(i)].rgbBlue});
  for (size_t i = 0; i < e.Picture.Pixels.size(); i += 4)
    raw.push_back(uint8_t(e.Picture.Pixels[i] << 6 | e.Picture.Pixels[i + 1] << 4 |
                          e.Picture.Pixels[i + 2] << 2 | e.Picture.Pixels[i + 3]));
  const fs::path rawPath = folder / "tiles.raw", out = folder / "tiles.png";
  std::ofstream(rawPath, std::ios::binary).write(reinterpret_cast<const char*>(raw.data()),
                                                 std::streamsize(raw.size()));
  const std::vector<std::string> args = {BARE_PNG_WRITE, rawPath.string(), out.string()};
  if (RunProgram(args) != 0 || FileBytes(out) != png.bytes) {
    state.SkipWithError("the bare program did not write the tool's PNG");
    fs::remove_all(folder);
    return;
  }
  for (auto _ : state)
    if (RunProgram(args) != 0) state.SkipWithError("the bare program failed");
  fs::remove_all(folder);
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
// The export deflates on several threads: it and its limit are read in
// real time, what the user waits.
BENCHMARK(BM_ExportPng)->Apply(Formats)->UseRealTime();
BENCHMARK(BM_ExportPngOnePart)->Apply(Formats)->UseRealTime();
BENCHMARK(BM_PackedCompress2)->Apply(Formats)->UseRealTime();
BENCHMARK(BM_RowsCompress2)->Apply(Formats);
BENCHMARK(BM_ExportBmp)->Apply(Formats);
BENCHMARK(BM_ExportCommand)->Apply(Formats);
BENCHMARK(BM_ExportProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BarePngProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
