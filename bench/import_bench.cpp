// Importing a 2048 x 2048 picture and placing it, as the user does it, at zoom 4
// beside the same at zoom 1 (scripts/bench reads the one against the other), and
// the bytes the floating block holds while it floats (its packed pixels and what
// its paints keep, counted by the block itself) beside its tiles' bytes at the
// format's depth.
//
// Each round: Edit > Import, the file dialog (scripted) answering a 4-bit PNG of
// 2048 x 2048 random indexes written beforehand in the view's own colours (so no
// colour question comes), a drag of the floating block by one cell in four moves,
// and the press on the view that places it; each step's paints included. The view
// is a 4 MiB SNES (4 bpp) image in a main window of 2400 x 2400, its page the same
// in tiles at both zooms, as the zoom menu keeps it: 64 x 64 tiles (the largest
// page, 512 x 512 pixels at zoom 1 and 2048 x 2048 at zoom 4) or 16 x 16 (the page
// a view opens with, 128 x 128 and 512 x 512). The block covers the whole page.
// Runs on Qt's offscreen platform.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMenu>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "export_images.h"
#include "picture/picture_write.h"
#include "platform/platform.h"
#include "platform/scripted_platform.h"
#include "shell/main_form.h"
#include "shell/vorbelle_app.h"
#include "support/real_mouse.h"
#include "view/child_form.h"
#include "view/paste_block_widget.h"
#include "workspace/workspace.h"

namespace vorbelle {
namespace {

namespace fs = std::filesystem;

constexpr int kSide = 2048;  // the largest picture the editor places
constexpr int kDepth = 4;    // SNES tiles' bits a pixel
constexpr int64_t kTileBytes = int64_t(kSide) * kSide * kDepth / 8;

ScriptedPlatform* Scripted = nullptr;

// The run's own folder: the image, the picture and the views' journals, gone at exit.
struct Folder {
  Folder() {
    std::random_device seed;
    path = fs::temp_directory_path() / ("vorbelle-import-bench-" + std::to_string(seed()));
    fs::create_directories(path);
    const std::vector<uint8_t>& bytes = bench::Image(bench::kRandom);
    std::ofstream(path / "tiles.smc", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

Folder& TheFolder() {
  static Folder folder;
  return folder;
}

// Runs what is queued, paints included: the window is on screen when it returns.
void Settle() {
  QCoreApplication::sendPostedEvents();
  QApplication::processEvents();
}

// The picture: random indexes of the format's depth, in the colours the view
// shows for them, written once as the PNG the dialog answers.
struct Picture {
  IndexedPicture pixels;
  QString path;
};

bool WritePicture(const TChildForm* view, Picture& picture) {
  IndexedPicture& p = picture.pixels;
  p.Width = p.Height = kSide;
  p.BitsPerPixel = kDepth;
  p.Pixels.resize(size_t(kSide) * kSide);
  std::mt19937 random(29);
  for (uint8_t& x : p.Pixels) x = uint8_t(random() & ((1u << kDepth) - 1));
  std::copy_n(view->TileBitmap.Info.bmiColors.begin(), 1 << kDepth, p.Colours.begin());
  for (RgbQuad& c : p.Colours) c.rgbReserved = 0;
  const EncodedPicture png = EncodePicture(p, PictureFormat::Png);
  if (!png.ok) return false;
  const fs::path file = TheFolder().path / "picture.png";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.bytes.data()), std::streamsize(png.bytes.size()));
  picture.path = QString::fromStdString(file.string());
  return true;
}

// A view of the image, SNES, a page of tiles x tiles at the zoom; null after
// telling why not.
TChildForm* OpenView(benchmark::State& state, int zoom, int tiles) {
  MainForm->resize(2400, 2400);
  Settle();
  const int before = MainForm->MDIChildCount();
  MainForm->OpenImage(QString::fromStdString((TheFolder().path / "tiles.smc").string()));
  if (MainForm->MDIChildCount() == before) {
    state.SkipWithError("the image did not open");
    return nullptr;
  }
  TChildForm* view = MainForm->MDIChildren(MainForm->MDIChildCount() - 1);
  view->FormatItems[tfSNES]->trigger();
  view->Cols = tiles;
  view->Rows = tiles;
  view->N4x1Click(view->SizeItems[size_t(zoom - 1)]);
  Settle();
  const int side = tiles * 8 * zoom;
  if (view->TileFormat != tfSNES || view->BackBuffer.size() != QSize(side, side) ||
      !view->visibleRegion().boundingRect().contains(QRect(0, 0, side, side))) {
    state.SkipWithError("the view is not a whole SNES page of its tiles at the zoom");
    return nullptr;
  }
  return view;
}

void CloseView(TChildForm* view) {
  view->Modified = false;
  view->RequestClose();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Settle();
}

// Edit > Import, the dialog answering the picture: true when the block floats,
// painted, with no message shown.
bool Import(TChildForm* view, const Picture& picture) {
  Scripted->Messages.clear();
  Scripted->FileAnswers.push_back(picture.path);
  emit view->Edit1->aboutToShow();
  const bool offered = view->ImportBitmap1->isEnabled();
  emit view->Edit1->aboutToHide();
  if (!offered) return false;
  view->ImportBitmap1->trigger();
  Settle();
  return view->Placing && view->PastePanel && view->PastePanel->isVisible() && Scripted->Messages.empty() &&
         Scripted->FileAnswers.empty();
}

// The block dragged from cell (0, 0) to cell (1, 1) in four moves; true when it
// waits there.
bool MoveBlock(TChildForm* view) {
  test::Mouse mouse;
  const QPoint grab = test::Cell(view, 0, 0);
  const QPoint step(view->CellWidth, view->CellHeight);
  mouse.Press(view->PastePanel, Qt::LeftButton, grab);
  for (int i = 1; i <= 4; ++i) {
    mouse.Move(view, grab + step * i / 4);
    Settle();
  }
  mouse.Release(view, Qt::LeftButton, grab + step);
  Settle();
  return view->Placing && view->PasteCol == 1 && view->PasteRow == 1;
}

// A press on the view's free cell (0, 0) places the waiting block; true when it
// was written.
bool PlaceBlock(TChildForm* view) {
  test::Mouse mouse;
  mouse.Click(view, Qt::LeftButton, test::Cell(view, 0, 0));
  Settle();
  return !view->Placing && view->PastePanel && view->PastePanel->isHidden();
}

// Whether the page shows the picture where the block was placed: rows of the
// 256-tile-wide block follow the page's, each overwriting the next ones from
// its second tile on, so page cell (c, r) of c, r >= 1 holds the block's tile
// (c - 1, r - 1).
bool PageShowsPicture(const TChildForm* view, const IndexedPicture& picture) {
  const TTileBitmap& page = view->TileBitmap;
  if (page.ColCount != view->Cols || page.RowCount != view->Rows) return false;
  for (int y = 8; y < page.PixelHeight(); ++y)
    for (int x = 8; x < page.PixelWidth(); ++x)
      if (page.Bits[size_t(y) * size_t(page.PixelWidth()) + size_t(x)] != picture.At(x - 8, y - 8))
        return false;
  return true;
}

void BM_ImportPlaced(benchmark::State& state) {
  const int zoom = int(state.range(0));
  TChildForm* view = OpenView(state, zoom, int(state.range(1)));
  if (!view) return;
  Picture picture;
  if (!WritePicture(view, picture)) return state.SkipWithError("the picture was not written");
  // One round first, checked: the picture reaches the bytes, and the next rounds
  // find every cache warm.
  if (!Import(view, picture)) return state.SkipWithError("the picture did not float");
  if (!MoveBlock(view) || !PlaceBlock(view) || !PageShowsPicture(view, picture.pixels))
    return state.SkipWithError("the picture was not placed at cell (1, 1)");
  size_t held = 0;
  for (auto _ : state) {
    if (!Import(view, picture)) return state.SkipWithError("the picture did not float");
    if (!MoveBlock(view)) return state.SkipWithError("the block did not move to cell (1, 1)");
    state.PauseTiming();
    held = std::max(held, view->PastePanel->HeldBytes());
    state.ResumeTiming();
    if (!PlaceBlock(view)) return state.SkipWithError("the picture was not placed");
  }
  state.SetLabel("zoom " + std::to_string(zoom) + ", " + std::to_string(view->Cols) + " x " +
                 std::to_string(view->Rows) + " tiles");
  state.counters["tile_bytes"] = double(kTileBytes);
  state.counters["block_bytes"] = double(held);
  CloseView(view);
}

BENCHMARK(BM_ImportPlaced)->ArgsProduct({{1, 4}, {64, 16}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vorbelle

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::filesystem::path state = vorbelle::TheFolder().path / "state";
  ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  vorbelle::TApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  vorbelle::ScriptedPlatform scripted;
  vorbelle::InstallPlatform(&scripted);
  vorbelle::Scripted = &scripted;
  vorbelle::CreateForms();
  vorbelle::MainForm->show();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  vorbelle::DestroyForms();
  vorbelle::InstallPlatform(nullptr);
  return 0;
}
