// The ROM view's two costs a user waits for, each beside the limit it is read against:
// - BM_PageStep: one Page Down on a 64 x 64-tile view at zoom 4 with the grid on, until
//   the window is painted (decode, compose, grid, the widget's paint), beside
//   BM_FrameMemcpy, one memcpy of the same 2048 x 2048 frame of 32-bit pixels.
//   BM_PageStepMarked is the same step with the change marks on and every tile of
//   every page changed, so that each paint outlines all 4,096 cells.
// - BM_OpenImage: opening a 64 MiB image until its first paint, beside BM_ReadFile, one
//   read() of the same file into fresh memory.
// Runs on Qt's offscreen platform; scripts/bench turns the results into ratios.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "editor/edit_form.h"
#include "journal/journal.h"
#include "shell/main_form.h"
#include "shell/vorbelle_app.h"
#include "view/child_form.h"
#include "workspace/workspace.h"

namespace vorbelle {
namespace {

constexpr int kTiles = 64;
constexpr int kZoom = 4;
constexpr size_t kFrameBytes = size_t(kTiles) * 8 * kZoom * kTiles * 8 * kZoom * 4;  // 16 MiB
constexpr size_t kImageBytes = size_t(64) << 20;
constexpr size_t kHugePage = size_t(2) << 20;

// The one image both benchmarks use: 64 MiB of pseudo-random SNES tiles, in a
// folder of its own that goes at exit.
struct Image {
  Image() {
    std::random_device seed;
    folder = std::filesystem::temp_directory_path() / ("vorbelle-bench-" + std::to_string(seed()));
    std::filesystem::create_directories(folder);
    std::vector<uint32_t> words(kImageBytes / 4);
    std::mt19937 random(13);
    for (uint32_t& w : words) w = random();
    const std::filesystem::path file = folder / "bench.smc";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(words.data()), std::streamsize(kImageBytes));
    path = QString::fromStdString(file.string());
  }
  ~Image() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::filesystem::path folder;
  QString path;
};

Image& TheImage() {
  static Image image;
  return image;
}

// Runs what is queued, paints included: the window is on screen when it returns.
void Settle() {
  QCoreApplication::sendPostedEvents();
  QApplication::processEvents();
}

TChildForm* OpenView() {
  const int before = MainForm->MDIChildCount();
  MainForm->OpenImage(TheImage().path);
  if (MainForm->MDIChildCount() == before) return nullptr;
  return MainForm->MDIChildren(MainForm->MDIChildCount() - 1);
}

void CloseView(TChildForm* view) {
  view->Modified = false;
  view->RequestClose();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Settle();
}

int64_t ResidentBytes() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return int64_t(resident) * ::sysconf(_SC_PAGESIZE);
}

// Whether the window shows the view's back buffer where the view lies.
bool WindowShowsBackBuffer(TChildForm* view) {
  // The offscreen platform grabs a window from what its backing store holds.
  QWidget* window = view->window();
  const QPoint at = view->mapTo(window, QPoint(0, 0));
  const QImage shown = window->screen()
                           ->grabWindow(window->winId(), at.x(), at.y(), view->BackBuffer.width(),
                                        view->BackBuffer.height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
  return shown == view->BackBuffer;
}

void PageSteps(benchmark::State& state, bool marked) {
  // Room for a 64 x 64-tile view at zoom 4 with its frame, wholly visible.
  MainForm->resize(2400, 2400);
  Settle();
  TChildForm* view = OpenView();
  if (!view) return state.SkipWithError("the image did not open");
  view->Cols = kTiles;
  view->Rows = kTiles;
  view->N4x1Click(view->SizeItems[kZoom - 1]);
  Settle();
  if (view->BackBuffer.size() != QSize(kTiles * 8 * kZoom, kTiles * 8 * kZoom) ||
      !view->Gridlines1->isChecked())
    return state.SkipWithError("the view is not 64 x 64 tiles at zoom 4 with the grid on");
  if (marked) {
    // Every byte differs from the file, written and announced once, unjournalled.
    view->Journal.reset();
    Workspace->Write(view, 0, view->RomSize, [&] {
      for (int32_t i = 0; i < view->RomSize; ++i) view->RomData[i] = uint8_t(~view->RomData[i]);
    });
    view->Changes1->trigger();
    Settle();
    if (!view->Changes1->isChecked() || view->Changes.DifferingBytes() != view->RomSize)
      return state.SkipWithError("the marks are not on over a changed image");
  }
  QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
  const auto step = [&] {
    QApplication::sendEvent(view, &pageDown);
    Settle();
  };
  const int32_t first = view->Offset;
  step();
  // Marked, the window shows the outlines over the back buffer instead.
  if (view->Offset != first + view->BytesPerPage || WindowShowsBackBuffer(view) == marked)
    return state.SkipWithError("a page step did not reach the window");
  for (auto _ : state) {
    if (view->Offset + view->BytesPerPage > view->Range().Max) {
      state.PauseTiming();
      view->MoveTo(first);
      Settle();
      state.ResumeTiming();
    }
    step();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
  CloseView(view);
}

void BM_PageStep(benchmark::State& state) { PageSteps(state, false); }
void BM_PageStepMarked(benchmark::State& state) { PageSteps(state, true); }

// glibc copies this size with its vector loop, whatever the two blocks' offsets in
// their pages, so two plain vectors give the machine's copy rate.
void BM_FrameMemcpy(benchmark::State& state) {
  std::vector<uint32_t> from(kFrameBytes / 4, 0x00C0C0C0u), to(kFrameBytes / 4, 1u);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kFrameBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}

void BM_OpenImage(benchmark::State& state) {
  MainForm->resize(1920, 1080);  // a maximised window on a common screen
  Settle();
  // The very first open of the process also creates the tool windows' native windows
  // and fills font and style caches: that is not part of every open.
  if (TChildForm* warm = OpenView()) CloseView(warm);
  int64_t growth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const int64_t before = ResidentBytes();
    state.ResumeTiming();
    TChildForm* view = OpenView();
    Settle();
    state.PauseTiming();
    if (!view) return state.SkipWithError("the image did not open");
    growth = std::max(growth, ResidentBytes() - before);
    CloseView(view);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kImageBytes));
  state.counters["file_bytes"] = double(kImageBytes);
  state.counters["resident_growth_bytes"] = double(growth);
}

// The least any open must do: take fresh memory for the bytes, the fastest way this
// system gives it (aligned to huge pages and advised to use them, so the kernel
// faults it in 2 MiB at a time), and read() the file into it once.
void BM_ReadFile(benchmark::State& state) {
  const std::string path = TheImage().path.toStdString();
  for (auto _ : state) {
    void* mapped = ::mmap(nullptr, kImageBytes + kHugePage, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return state.SkipWithError("no memory");
    auto* buffer = reinterpret_cast<uint8_t*>(
        (reinterpret_cast<uintptr_t>(mapped) + kHugePage - 1) & ~(kHugePage - 1));
    ::madvise(buffer, kImageBytes, MADV_HUGEPAGE);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    size_t done = 0;
    while (fd >= 0 && done < kImageBytes) {
      const ssize_t n = ::read(fd, buffer + done, kImageBytes - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    if (fd >= 0) ::close(fd);
    benchmark::DoNotOptimize(buffer);
    state.PauseTiming();
    ::munmap(mapped, kImageBytes + kHugePage);
    if (done != kImageBytes) return state.SkipWithError("the file did not read whole");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kImageBytes));
}

// The journal's cost beside the edit itself, as the user makes it: a commit of
// the tile editor on a 16 x 16-tile view at zoom 3, and a 64 x 64-tile block
// placed on a 64 x 64-tile view at zoom 1, each with everything the windows do
// for it (the undo step, the announcement, the page decoded and painted), with
// the view's journal and without one.
void EditorCommits(benchmark::State& state, bool journalled) {
  MainForm->resize(1920, 1080);
  Settle();
  TChildForm* view = OpenView();
  if (!view) return state.SkipWithError("the image did not open");
  Settle();
  std::unique_ptr<TJournal> journal = std::move(view->Journal);
  if (journalled) view->Journal = std::move(journal);
  view->PickTile(view->CellWidth / 2, view->CellHeight / 2);
  if (!EditForm->HasTile) return state.SkipWithError("no tile in the editor");
  uint8_t colour = 0;
  for (auto _ : state) {
    SetPixel(EditForm->TileBitmap, 3, 3, colour++ & 15);
    EditForm->CommitTile();
    Settle();
  }
  if (journalled && view->Journal && view->Journal->Fault() != TJournalFault::None)
    return state.SkipWithError("the journal failed");
  CloseView(view);
}

void PastesPlaced(benchmark::State& state, bool journalled) {
  MainForm->resize(2400, 2400);
  Settle();
  TChildForm* view = OpenView();
  if (!view) return state.SkipWithError("the image did not open");
  view->Cols = kTiles;
  view->Rows = kTiles;
  view->N4x1Click(view->SizeItems[0]);
  Settle();
  std::unique_ptr<TJournal> journal = std::move(view->Journal);
  if (journalled) view->Journal = std::move(journal);
  view->SetSelection({0, 0, kTiles, kTiles});  // right and bottom exclusive
  view->SelShown = true;
  view->Copy1Click();
  if (!Workspace->ClipFull || Workspace->ClipTiles.ColCount != kTiles)
    return state.SkipWithError("the block was not copied");
  for (auto _ : state) {
    state.PauseTiming();
    view->BeginPaste();
    Settle();
    state.ResumeTiming();
    view->CommitPaste();
    Settle();
  }
  if (journalled && view->Journal && view->Journal->Fault() != TJournalFault::None)
    return state.SkipWithError("the journal failed");
  CloseView(view);
}

void BM_EditorCommit(benchmark::State& state) { EditorCommits(state, false); }
void BM_EditorCommitJournalled(benchmark::State& state) { EditorCommits(state, true); }
void BM_PastePlaced(benchmark::State& state) { PastesPlaced(state, false); }
void BM_PastePlacedJournalled(benchmark::State& state) { PastesPlaced(state, true); }

BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EditorCommit)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EditorCommitJournalled)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PastePlaced)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PastePlacedJournalled)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PageStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageStepMarked)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenImage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vorbelle

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The journals of the edits measured go to a folder of the run's own.
  const std::filesystem::path state = vorbelle::TheImage().folder / "state";
  ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  vorbelle::TApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  vorbelle::CreateForms();
  vorbelle::MainForm->show();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  vorbelle::DestroyForms();
  return 0;
}
