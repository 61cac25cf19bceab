// The monkey soak: thousands of random user actions on the real windows, each
// through the window system's events (mouse and keys through the windows'
// QWindows, menu items as a click on them triggers them, real activation
// changes), with every dialog answered by the scripted platform. After each
// step the invariants that keep a user's bytes safe are checked against a
// model of the folder and of every view: the bytes a view holds change only
// through the actions that edit them, and only where they edit; every file is
// its old bytes or the bytes of a completed save; Modified tells whether the
// bytes differ from the last save; positions and selections stay inside their
// pages; nothing names a closed view. Views of compressed blocks (F4 finds
// them, Enter opens them) hold what their stream decodes to by the tests' own
// decoder, unless they were told that it changed; their save goes into the
// parent's bytes, within the stream's room, and into no file.
//
// The run is reproducible: step n's actions come from a random stream that
// depends only on the seed and n (see soak_settings.h for the environment
// that sets the seed, the number of steps and the steps left out).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "arranger/clip_form.h"
#include "arranger/tile_drag_ui.h"
#include "codec/codec_test_support.h"
#include "codec/tile_format.h"
#include "compression/compression.h"
#include "compression/reference_codecs.h"
#include "editor/edit_form.h"
#include "image/header_fix.h"
#include "palette/pal_form.h"
#include "palette/palette_file.h"
#include "picture/picture_read.h"
#include "shell/main_form.h"
#include "soak/soak_settings.h"
#include "support/temp_dir.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"
#include "view/goto_form.h"
#include "view/paste_area_widget.h"
#include "view/paste_block_widget.h"
#include "view/scroll_range.h"

#if defined(__SANITIZE_ADDRESS__)
#define VORBELLE_SOAK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORBELLE_SOAK_SANITIZED 1
#endif
#endif
#ifdef VORBELLE_SOAK_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace vorbelle {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using soak::Rng;

// --- the last steps, for the report of a finding (also when a sanitizer stops the process) ---

constexpr size_t kRecentSteps = 40;
std::deque<std::string> recentSteps;
uint64_t runSeed = 0;

[[maybe_unused]] void PrintRecentSteps() {
  std::fprintf(stderr, "soak: seed %llu; the last %zu steps (the last one failed):\n",
               static_cast<unsigned long long>(runSeed), recentSteps.size());
  for (const std::string& s : recentSteps) std::fprintf(stderr, "  %s\n", s.c_str());
  std::fflush(stderr);
}

// Qt's notes on what the offscreen platform cannot do, and on mouse events
// that the monkey sends beyond a window (as a held button does), would bury
// the report of a long run.
QtMessageHandler previousHandler = nullptr;
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QStringLiteral("This plugin does not support")) ||
      message.contains(QStringLiteral("occurs outside target window")))
    return;
  if (previousHandler) previousHandler(type, context, message);
}

// --- where a user's hand goes ---

QWindow* WindowOf(const QWidget* w) { return w->window()->windowHandle(); }

// The mouse as the window system drives it: every event goes to a window, and
// while a button is held, to the window that took the press, so that Qt's
// implicit grab routes the moves and the release to the widget under the
// press wherever the cursor is.
class Hand {
 public:
  // Told of every press and release before it happens, at its point of the screen.
  std::function<void(QWidget* window, QPoint, Qt::MouseButton)> BeforePress;
  std::function<void(QPoint, Qt::MouseButton)> BeforeRelease;
  // Whether a press at a point of a window reaches what the monkey aims at.
  std::function<bool(QWidget* aimed, QPoint)> Reaches;

  void Press(QWidget* w, Qt::MouseButton b, QPoint p, Qt::KeyboardModifiers m = {}) {
    if (!held_ && Reaches && !Reaches(w, w->mapToGlobal(p))) return;
    if (!window_) window_ = WindowOf(w);
    if (BeforePress && !held_) BeforePress(w->window(), w->mapToGlobal(p), b);
    held_ |= b;
    QTest::mousePress(window_, b, m, In(w, p));
  }
  void Move(QWidget* w, QPoint p) {
    QWindow* target = window_ ? window_ : WindowOf(w);
    QTest::mouseMove(target, target->mapFromGlobal(w->mapToGlobal(p)));
  }
  void Release(QWidget* w, Qt::MouseButton b, QPoint p, Qt::KeyboardModifiers m = {}) {
    if (!window_ || !(held_ & b)) return;
    if (BeforeRelease) BeforeRelease(w->mapToGlobal(p), b);
    QTest::mouseRelease(window_, b, m, In(w, p));
    held_ &= ~b;
    if (!held_) window_ = nullptr;
  }
  void Click(QWidget* w, Qt::MouseButton b, QPoint p, Qt::KeyboardModifiers m = {}) {
    Press(w, b, p, m);
    Release(w, b, p, m);
  }
  // Lets go of whatever is held, where the cursor was last.
  void ReleaseAll() {
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
      if (held_ & b) {
        if (BeforeRelease) BeforeRelease(QCursor::pos(), b);
        QTest::mouseRelease(window_, b, {}, window_->mapFromGlobal(QCursor::pos()));
      }
    held_ = {};
    window_ = nullptr;
  }
  bool Holding() const { return held_ != Qt::NoButton; }

 private:
  QPoint In(QWidget* w, QPoint p) const { return window_->mapFromGlobal(w->mapToGlobal(p)); }
  QWindow* window_ = nullptr;
  Qt::MouseButtons held_;
};

// The menu as a click on it works: the menu opens (its aboutToShow runs),
// the item is chosen if it is enabled then, the menu closes, and the item's
// action is triggered.
bool Choose(QMenu* menu, QAction* item) {
  emit menu->aboutToShow();
  const bool enabled = item->isEnabled() && item->isVisible();
  emit menu->aboutToHide();
  if (enabled) item->trigger();
  return enabled;
}

bool IsScratchName(const std::string& name) {
  return name.find(".vorbelle-tmp") != std::string::npos ||
         name.find(".vorbelle-bak") != std::string::npos;
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

struct Span {
  int64_t Begin;
  int64_t End;
};

// What one step may do to the views and the folder.
struct Effects {
  enum class Kind { Image, Palette, Picture };
  struct Write {
    std::string Name;  // a file of the folder; "" for a palette: any ".vrp" file
    Kind What;
    int ViewId;
    int Width = 0, Height = 0;  // a picture's, in pixels
    int PaletteCount = 0;       // a palette's entries, as the step began
  };
  std::map<int, std::vector<Span>> Edits;  // by view id
  std::map<int, std::vector<Span>> EditsButBlockSaves;  // the same, less what block views' saves may write
  std::set<int> Saves;                     // views whose save may have run (header fix)
  std::set<int> BlockSaves;                // block views whose save into their parent may have run
  std::vector<Write> Writes;
  bool ErrorsExpected = false;
  std::vector<QString> ExpectedErrors;  // the starts of the error messages this step may show
  bool Opens = false;
  bool OpensBlock = false;  // Enter: a view of a compressed block may appear
  bool Closes = false;

  // F4 or Shift+F4 on a view: where its search starts, and where the view was.
  struct Search {
    int ViewId;
    bool Forward;
    int64_t From;      // the first position the search may take
    int64_t At;        // the position a note of nothing found before names
    int32_t OffsetBefore;
    int32_t BytesPerTile;
  };
  std::optional<Search> BlockSearch;
  // Enter on a view: the position whose block it opens.
  struct Opening {
    int ViewId;
    int64_t At;
    int32_t BytesPerTile;
    std::map<int64_t, int> OpenBlocks;  // its block views before, by their stream's offset
  };
  std::optional<Opening> BlockOpening;
  // The close of one view, with its title: its block views at the step's start
  // (and theirs), whether each was modified, and their titles.
  struct Member {
    int Id;
    bool Modified;
    QString Title;
  };
  std::optional<Member> CloseTarget;
  std::vector<Member> CloseFamily;
};

// A block the tests' decoder finds: where, its type byte, its stream's
// length (header included) and its decompressed bytes.
struct ReferenceBlock {
  int64_t Offset;
  uint8_t Type;
  int64_t Length;
  Bytes Out;
};

struct ViewModel {
  const TChildForm* View = nullptr;
  std::string Name;
  QString FileExt;
  Bytes Shadow;     // the bytes after the last step
  Bytes LastSaved;  // the bytes of the last completed save, or of the opening
  const uint8_t* Data = nullptr;
  bool EditedSinceSave = false;
  TPaletteFormat PaletteFormat = pfRGB;
  int32_t PaletteCount = 0;
  bool WasModified = false;  // Modified after the last step
  // A view of a compressed block: its parent's view, the stream's place, type
  // and length (whose room a save may fill), and whether the view was told
  // that another window wrote over its stream since it was last read or written.
  int ParentId = -1;
  int64_t BlockOffset = 0;
  uint8_t BlockType = 0;
  int64_t BlockLength = 0;
  bool Told = false;
  bool WasTold = false;  // Told after the last step
  // In this step: it read its block again, it may have (with the same bytes), its save was written.
  bool ReadNow = false, MayHaveReadNow = false, SavedNow = false;
};

class MonkeySoak : public test::FormsTest {
 protected:
  void SetUp() override {
    previousHandler = qInstallMessageHandler(QuietHandler);
    FormsTest::SetUp();
    // Whatever the monkey aims at, a press on a view writes its waiting block,
    // and a press with another button than the right one on a view or the
    // arranger may start a drag that drops where the button is let go.
    hand_.BeforePress = [this](QWidget* window, QPoint global, Qt::MouseButton b) {
      QWidget* w = window->childAt(window->mapFromGlobal(global));
      if (!w) w = window;
      // The title bar of a view's window, where its close button may be.
      for (QWidget* up = w; up; up = up->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(up)) {
          if (auto* v = qobject_cast<TChildForm*>(sub->widget()); v && !v->isAncestorOf(w) && v != w) {
            effects_.Closes = true;
            AllowClose(v);
          }
          break;
        }
      while (w && !qobject_cast<TChildForm*>(w) && w != ClipForm) w = w->parentWidget();
      if (auto* v = qobject_cast<TChildForm*>(w)) AllowPasteCommit(v);
      dragMayDrop_ = w && b != Qt::RightButton;
    };
    // The monkey aims at views, tool windows and their controls: a view moved
    // under the frame's menu bar or tool bar is not clicked through them.
    hand_.Reaches = [](QWidget* aimed, QPoint global) {
      if (aimed->window() != MainForm) return true;
      for (QWidget* w = MainForm->childAt(MainForm->mapFromGlobal(global)); w; w = w->parentWidget()) {
        if (w == aimed) return true;
        if (qobject_cast<QMenuBar*>(w) || qobject_cast<QToolBar*>(w)) return false;
      }
      return true;
    };
    hand_.BeforeRelease = [this](QPoint global, Qt::MouseButton b) {
      if (dragMayDrop_ && b != Qt::RightButton) AllowDropAt(global);
    };
    // A menu that pops up (the context menu of a scroll bar or of an edit
    // box) runs a loop of its own: the monkey answers it from inside, with
    // Esc or one of its items. A dialog that no action opens is a finding.
    popupWatch_.setInterval(5);
    QObject::connect(&popupWatch_, &QTimer::timeout, [this] { AnswerPopup(); });
    popupWatch_.start();
    // The offscreen screen is 800 x 600: nothing beyond it is under the cursor.
    MainForm->resize(800, 600);
    ProcessEvents();
    PrepareFolder();
  }

  void TearDown() override {
    popupWatch_.stop();
    hand_.ReleaseAll();
    FormsTest::TearDown();
    qInstallMessageHandler(previousHandler);
  }

  // --- the folder ---

  std::string PathOf(const std::string& name) const { return (dir.Path() / name).string(); }

  void AddFile(const std::string& name, const Bytes& bytes) {
    dir.Write(name, bytes);
    files_[name] = bytes;
  }

  void PrepareFolder() {
    const fs::path roms = test::FixturePath("");
    if (roms.empty() || !fs::is_directory(roms)) {
      std::printf("soak: the real images are absent (%s): only generated images are opened\n",
                  roms.string().c_str());
    } else {
      for (const auto& entry : fs::recursive_directory_iterator(roms)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
        std::string name = fs::relative(entry.path(), roms).string();
        std::replace(name.begin(), name.end(), '/', '_');
        AddFile(name, test::ReadFileBytes(entry.path()));
        images_.push_back(name);
      }
    }
    // Odd sizes around the header checksums (0x150 and 0xC0) and a few ordinary ones.
    struct Generated {
      const char* name;
      size_t size;
    };
    const Generated generated[] = {
        {"odd0.gb", 0},         {"odd0.smc", 0},      {"odd1.nes", 1},       {"odd5.sms", 5},
        {"odd14f.gb", 0x14F},   {"oddbf.gba", 0xBF},  {"edge150.gbc", 0x150}, {"edgec0.gba", 0xC0},
        {"small.bin", 0x400},   {"uneven.smc", 0x2001}, {"plain.vb", 0x8000}, {"wide.ngp", 0x10000},
        {"noext", 0x333},       {"tiles.gb", 0x4000}, {"page.gba", 0x3000},
    };
    uint32_t seed = 1;
    for (const Generated& g : generated) {
      AddFile(g.name, test::RandomBytes(g.size, seed++));
      images_.push_back(g.name);
    }
    PlantBlocks();
    // iNES headers whose CHR banks start inside and past the end of the file.
    Bytes nes = test::RandomBytes(0x6010, 77);
    std::copy_n("NES\x1A", 4, nes.begin());
    nes[5] = 1;
    AddFile("chr.nes", nes);
    Bytes past = test::RandomBytes(0x200, 78);
    std::copy_n("NES\x1A", 4, past.begin());
    past[5] = 200;
    AddFile("pastchr.nes", past);
    images_.insert(images_.end(), {"chr.nes", "pastchr.nes"});

    // Palettes and pictures that are not what they claim to be.
    AddFile("junk.VRP", test::RandomBytes(300, 90));
    AddFile("short.VRP", {'V', 'R', 'P'});
    AddFile("state.STA", test::RandomBytes(0x5907 + 96, 91));
    AddFile("short.ST1", test::RandomBytes(0x100, 92));
    AddFile("state.ZST", test::RandomBytes(0xCC13 + 512, 93));
    palettes_ = {"junk.VRP", "short.VRP", "state.STA", "short.ST1", "state.ZST"};
    AddFile("junk.bmp", test::RandomBytes(200, 94));
    AddFile("empty.bmp", {});
    AddPicture("tiny.bmp", QImage(3, 3, QImage::Format_Indexed8));
    AddPicture("strip.bmp", QImage(40, 8, QImage::Format_Indexed8));
    AddPicture("colour.png", QImage(24, 16, QImage::Format_RGB32));
    AddPicture("huge.png", QImage(2100, 2100, QImage::Format_Mono));
    pictures_.insert(pictures_.end(), {"junk.bmp", "empty.bmp"});

    // Targets that cannot be written: folders with a file's name.
    for (const char* name : {"folder.gb", "folder.BMP", "folder.VRP"}) {
      fs::create_directory(dir.Path() / name);
      folders_.push_back(name);
    }
  }

  // Compressed blocks of tiles at known aligned places, written by the tests'
  // own encoders: literal-only LZ77 and plain run-length streams with room to
  // spare for an edit's save, and tight ones of repeated or blank tiles whose
  // edits often no longer fit.
  void PlantBlocks() {
    const auto real = files_.find("genesis_sgdk-basics-image_rom.bin");
    const Bytes source = real != files_.end() ? real->second : test::RandomBytes(0x8000, 95);
    if (real == files_.end()) std::printf("soak: the blocks are planted with generated tiles\n");
    const auto tiles = [&](size_t count, size_t from) {
      from %= source.size() - count * 32;
      return Bytes(source.begin() + long(from), source.begin() + long(from + count * 32));
    };
    Bytes repeated, blank(8 * 32, 0);
    for (int i = 0; i < 8; ++i) {
      const Bytes one = tiles(1, 0x6020);
      repeated.insert(repeated.end(), one.begin(), one.end());
    }
    const Bytes stripe = tiles(1, 0x6420);
    std::copy(stripe.begin(), stripe.end(), blank.begin() + 3 * 32);
    struct Plant {
      const char* image;
      int64_t offset;
      Bytes stream;
    };
    const Plant plants[] = {
        {"page.gba", 0x0400, test::LiteralLz77(tiles(32, 0x6000))},
        {"page.gba", 0x0C00, test::GreedyRunLength(tiles(16, 0x6400))},
        {"page.gba", 0x1000, test::GreedyLz77(repeated)},
        {"page.gba", 0x1400, test::GreedyRunLength(blank)},
        {"gba_arm.gba", 0x0400, test::LiteralLz77(tiles(32, 0x6800))},
        {"gba_arm.gba", 0x1E00, test::GreedyLz77(tiles(8, 0x6400))},
    };
    for (const Plant& p : plants) {
      const auto file = files_.find(p.image);
      if (file == files_.end()) continue;
      Bytes bytes = file->second;
      ASSERT_LE(p.offset + int64_t(p.stream.size()), int64_t(bytes.size())) << p.image;
      std::copy(p.stream.begin(), p.stream.end(), bytes.begin() + p.offset);
      AddFile(p.image, bytes);
      if (std::find(plantedImages_.begin(), plantedImages_.end(), p.image) == plantedImages_.end())
        plantedImages_.push_back(p.image);
    }
  }

  void AddPicture(const std::string& name, QImage picture) {
    Rng rng(picture.width() * 131 + picture.height());
    if (picture.format() == QImage::Format_Indexed8 || picture.format() == QImage::Format_Mono) {
      const int colours = picture.format() == QImage::Format_Mono ? 2 : 256;
      picture.setColorCount(colours);
      for (int i = 0; i < colours; ++i) picture.setColor(i, qRgb(i * 7 % 256, i * 13 % 256, i));
    }
    for (int y = 0; y < std::min(picture.height(), 64); ++y)
      for (int x = 0; x < std::min(picture.width(), 64); ++x) {
        if (picture.format() == QImage::Format_RGB32)
          picture.setPixel(x, y, qRgb(rng.Below(256), rng.Below(256), rng.Below(256)));
        else
          picture.setPixel(x, y, uint(rng.Below(picture.format() == QImage::Format_Mono ? 2 : 256)));
      }
    ASSERT_TRUE(picture.save(QString::fromStdString(PathOf(name))));
    files_[name] = test::ReadFileBytes(PathOf(name));
    pictures_.push_back(name);
  }

  // --- the open views ---

  int IdOf(const TChildForm* v) const {
    const QVariant id = v->property("soakId");
    return id.isValid() ? id.toInt() : -1;
  }

  std::vector<TChildForm*> OpenViews() const {
    std::vector<TChildForm*> views;
    for (int i = 0; i < MainForm->MDIChildCount(); ++i)
      if (!MainForm->MDIChildren(i)->Released()) views.push_back(MainForm->MDIChildren(i));
    return views;
  }

  TChildForm* SomeView(Rng& rng) {
    const std::vector<TChildForm*> views = OpenViews();
    if (views.empty()) return nullptr;
    // The active view most of the time, as a user mostly works in one.
    if (TChildForm* active = MainForm->ActiveMDIChild(); active && rng.Percent(60)) return active;
    return views[size_t(rng.Below(int(views.size())))];
  }

  bool IsOpen(const QWidget* w) const {
    for (TChildForm* v : OpenViews())
      if (v == w) return true;
    return false;
  }

  // --- what a step may do ---

  void Allow(const TOpenImage* image, int64_t begin, int64_t end) {
    Allow(dynamic_cast<const TChildForm*>(image), begin, end);
  }

  void Allow(const TChildForm* v, int64_t begin, int64_t end) {
    if (!v || end <= begin) return;
    effects_.Edits[IdOf(v)].push_back({std::max<int64_t>(begin, 0), std::min<int64_t>(end, v->RomSize)});
    effects_.EditsButBlockSaves[IdOf(v)].push_back(effects_.Edits[IdOf(v)].back());
  }

  // A press on a view writes a waiting pasted block.
  void AllowPasteCommit(const TChildForm* v) {
    if (!v || !v->Placing || !v->PastePanel) return;
    const TTileBitmap& block = v->PastePanel->Block;
    const int64_t d = int64_t(v->Offset) + int64_t(v->PasteRow) * v->BytesPerRow +
                      int64_t(v->PasteCol) * v->BytesPerTile;
    // Rows of a block wider than the page run on into the next page rows.
    const int64_t tiles = int64_t(block.RowCount - 1) * v->Cols + block.ColCount;
    Allow(v, d, d + tiles * v->BytesPerTile);
  }

  // A drop at a point of the screen writes the one tile under it, wholly inside its view.
  void AllowDropAt(QPoint global) {
    QWidget* under = QApplication::widgetAt(global);
    // The area the floating block lies in covers the view's tiles and passes drops to it.
    if (qobject_cast<TPasteArea*>(under)) under = under->parentWidget();
    auto* v = qobject_cast<TChildForm*>(under);
    if (!v || v->Released() || v->CellWidth <= 0 || v->CellHeight <= 0) return;
    const QPoint p = v->mapFromGlobal(global);
    if (p.x() < 0 || p.y() < 0 || p.x() >= v->Cols * v->CellWidth || p.y() >= v->Rows * v->CellHeight)
      return;
    const int64_t o = int64_t(v->Offset) + int64_t(p.y() / v->CellHeight) * v->BytesPerRow +
                      int64_t(p.x() / v->CellWidth) * v->BytesPerTile;
    Allow(v, o, o + v->BytesPerTile);
  }

  void AllowEditorTile() {
    if (EditForm->HasTile && EditForm->OwnerView)
      Allow(EditForm->OwnerView, EditForm->TileOffset, int64_t(EditForm->TileOffset) + EditForm->BytesPerTile);
  }

  void AllowEditorUndo() {
    const TOpenImage* v = EditForm->OwnerView;
    if (!v || v->Undo.UndoCount == 0) return;
    const TTileUndoEntry& e = v->Undo.UndoStack[0];
    Allow(v, e.Offset, int64_t(e.Offset) + e.Length);
  }

  void AllowEditorRedo() {
    const TOpenImage* v = EditForm->OwnerView;
    if (!v || v->Redo.UndoCount == 0) return;
    const TTileUndoEntry& e = v->Redo.UndoStack[0];
    Allow(v, e.Offset, int64_t(e.Offset) + e.Length);
  }

  // A revert writes the file's bytes over the selected cells still on the page.
  void AllowRevert(const TChildForm* v) {
    if (!v || !v->SelShown) return;
    const CellRect cells = CellsOnPage(v->Selection(), v->Cols, v->Rows);
    if (cells.Empty()) return;
    Allow(v, v->CellOffset(cells.Left, cells.Top), v->CellOffset(cells.Right - 1, cells.Bottom - 1) + v->BytesPerTile);
  }

  void AllowDropUndo() {
    const TWorkspace& m = *Workspace;
    if (m.DropUndoValid && m.DropUndoView)
      Allow(m.DropUndoView, m.DropUndoOffset, int64_t(m.DropUndoOffset) + m.DropUndoLength);
  }

  void AllowSave(const TChildForm* v, const std::string& name) {
    if (v->IsBlockView()) return AllowBlockSave(v);
    effects_.Saves.insert(IdOf(v));
    effects_.Writes.push_back({name, Effects::Kind::Image, IdOf(v)});
  }

  // A block view's save writes into its parent's bytes, within the room of
  // the stream it was read from, or says why it cannot; no file.
  void AllowBlockSave(const TChildForm* v) {
    effects_.BlockSaves.insert(IdOf(v));
    const ViewModel* m = ModelOf(IdOf(v));
    if (!m || !v->BlockParent) return;
    const int64_t end = std::min<int64_t>(m->BlockOffset + RoomOf(*m, v->BlockParent->RomSize), v->BlockParent->RomSize);
    if (end > m->BlockOffset) effects_.Edits[IdOf(v->BlockParent)].push_back({m->BlockOffset, end});
    effects_.ExpectedErrors.push_back(QStringLiteral("Πρόβλημα: το %1 δεν γράφτηκε στο '%2': ")
                                          .arg(BlockNameOf(*m), TitleOf(v->BlockParent)));
  }

  // A close asks about the view's block views too, and a Yes saves each.
  void AllowClose(const TChildForm* v) {
    AllowSave(v, NameOf(v->FileName));
    for (const TChildForm* block : v->BlockViews()) AllowClose(block);
  }

  // --- compressed blocks, as the tests' decoder reads them ---

  // The stream's room: its length padded to 4, not past the parent's end.
  static int64_t RoomOf(const ViewModel& m, int64_t parentSize) {
    return std::max<int64_t>(0, std::min((m.BlockLength + 3) / 4 * 4, parentSize - m.BlockOffset));
  }

  static QString Hex(int64_t offset) {
    return QStringLiteral("0x") + QString::number(offset, 16).toUpper().rightJustified(8, QLatin1Char('0'));
  }
  static QString Count(int64_t n) { return QLocale(QLocale::Greek).toString(qlonglong(n)); }

  static QString TypeName(uint8_t type) {
    switch (type) {
      case 0x10: return QStringLiteral("lz77");
      case 0x30: return QStringLiteral("rle");
      case 0x24: return QStringLiteral("huffman4");
      case 0x28: return QStringLiteral("huffman8");
      case 0x81: return QStringLiteral("diff8");
      case 0x82: return QStringLiteral("diff16");
    }
    return QStringLiteral("?");
  }

  static QString BlockNameOf(const ViewModel& m) {
    return QStringLiteral("μπλοκ %1 στη θέση %2").arg(TypeName(m.BlockType), Hex(m.BlockOffset));
  }

  // What a view's caption names: its file, or its parent's title and the block.
  QString TitleOf(const TChildForm* v) const {
    if (!v->IsBlockView()) return QString::fromStdString(NameOf(v->FileName));
    const ViewModel* m = ModelOf(IdOf(v));
    if (!m || !v->BlockParent) return QStringLiteral("(a block view the model does not know)");
    return TitleOf(v->BlockParent) + QStringLiteral(": ") + BlockNameOf(*m);
  }

  // Whether a Huffman stream's tree keeps inside itself: a node the root
  // reaches whose children lie past the tree makes the stream invalid, whether
  // the bit stream walks there or not (the tests' decoder looks only where it walks).
  static bool TreeInside(const Bytes& image, int64_t at) {
    const size_t tree = size_t(at) + 4;
    if (tree >= image.size()) return false;
    const size_t bytes = (size_t(image[tree]) + 1) * 2;
    if (tree + bytes > image.size()) return false;
    std::vector<bool> seen(bytes, false);
    std::vector<size_t> pending{1};
    while (!pending.empty()) {
      const size_t node = pending.back();
      pending.pop_back();
      const uint8_t byte = image[tree + node];
      const size_t first = (node & ~size_t(1)) + size_t(byte & 0x3F) * 2 + 2;
      if (first + 1 >= bytes) return false;
      for (size_t c = 0; c < 2; ++c)
        if ((byte & (0x80 >> c)) == 0 && !seen[first + c]) {
          seen[first + c] = true;
          pending.push_back(first + c);
        }
    }
    return true;
  }

  // The block a search may take at `at`: an aligned stream of a known type
  // whose size is whole tiles, 8 to 1 MiB of them, decoding inside the image.
  static std::optional<ReferenceBlock> ReferenceBlockAt(const Bytes& image, int64_t at, int32_t bytesPerTile) {
    if (at < 0 || at % 4 != 0 || at + 4 > int64_t(image.size()) || bytesPerTile <= 0) return std::nullopt;
    const uint8_t type = image[size_t(at)];
    if (type != 0x10 && type != 0x24 && type != 0x28 && type != 0x30 && type != 0x81 && type != 0x82)
      return std::nullopt;
    const int64_t size = image[size_t(at) + 1] | image[size_t(at) + 2] << 8 | image[size_t(at) + 3] << 16;
    if (size == 0 || size % bytesPerTile != 0 || size / bytesPerTile < 8 || size > (int64_t{1} << 20))
      return std::nullopt;
    if ((type == 0x24 || type == 0x28) && !TreeInside(image, at)) return std::nullopt;
    std::optional<test::ReferenceDecode> decoded =
        test::ReferenceDecodeStream(Bytes(image.begin() + long(at), image.end()));
    if (!decoded) return std::nullopt;
    return ReferenceBlock{at, type, int64_t(decoded->Used), std::move(decoded->Out)};
  }

  // The nearest such block at or after `from`, or at or before it.
  static std::optional<ReferenceBlock> ReferenceSearch(const Bytes& image, int64_t from, bool forward,
                                                       int32_t bytesPerTile) {
    if (forward) {
      for (int64_t at = (std::max<int64_t>(from, 0) + 3) / 4 * 4; at + 4 <= int64_t(image.size()); at += 4)
        if (auto found = ReferenceBlockAt(image, at, bytesPerTile)) return found;
    } else {
      for (int64_t at = from < 0 ? -4 : from / 4 * 4; at >= 0; at -= 4)
        if (auto found = ReferenceBlockAt(image, at, bytesPerTile)) return found;
    }
    return std::nullopt;
  }

  std::string NameOf(const QString& path) const {
    return fs::path(path.toStdString()).filename().string();
  }

  // --- the step log ---

  std::ostringstream& Note() { return note_; }
  static std::string Describe(const TChildForm* v) {
    if (!v) return "(no view)";
    if (v->IsBlockView()) return v->Title().toStdString();
    return fs::path(v->FileName.toStdString()).filename().string();
  }
  static std::string PointText(QPoint p) {
    return "(" + std::to_string(p.x()) + "," + std::to_string(p.y()) + ")";
  }

  // --- actions ---

  // A point of a view: mostly the middle of a cell, sometimes anywhere, even
  // beside the tiles or off the view.
  QPoint PointIn(const TChildForm* v, Rng& rng) {
    if (rng.Percent(80) && v->CellWidth > 0 && v->CellHeight > 0)
      return {rng.Below(v->Cols) * v->CellWidth + rng.Below(v->CellWidth),
              rng.Below(v->Rows) * v->CellHeight + rng.Below(v->CellHeight)};
    return {rng.Between(-20, v->width() + 20), rng.Between(-20, v->height() + 20)};
  }

  void ActivateMain() { test::Activate(MainForm); }

  // Brings a view to the front the way a user does: a click on its title
  // bar, or its item in the Window menu.
  void BringForward(TChildForm* v, Rng& rng) {
    QMdiSubWindow* sub = MainForm->SubWindowOf(v);
    if (!sub) return;
    ActivateMain();
    if (rng.Percent(50) && !sub->isMinimized()) {
      const QPoint title(sub->width() / 2, 6);
      hand_.Click(sub, Qt::LeftButton, title);
    } else {
      // Its item in the list of open views at the end of the Window menu.
      emit MainForm->WindowMenu->aboutToShow();
      QAction* item = nullptr;
      int index = 0;
      while (index < MainForm->MDIChildCount() && MainForm->MDIChildren(index) != v) ++index;
      const QString prefix = QStringLiteral("&%1 ").arg(index + 1);
      for (QAction* a : MainForm->WindowMenu->actions())
        if (a->property("viewList").toBool() && a->text().startsWith(prefix)) item = a;
      emit MainForm->WindowMenu->aboutToHide();
      if (item) item->trigger();
    }
    ProcessEvents();
  }

  void PressView(TChildForm* v, Qt::MouseButton b, QPoint p, Qt::KeyboardModifiers m = {}) {
    hand_.Press(v, b, p, m);
  }

  // Opens a random file, mostly an image; `image`, when given, is the file chosen.
  void OpenImage(Rng& rng) { OpenImage(rng, {}); }
  void OpenImage(Rng& rng, const std::string& image) {
    if (OpenViews().size() >= 5) return CloseView(rng);
    effects_.Opens = true;
    std::optional<QString> answer;
    const int kind = image.empty() ? rng.Below(20) : -1;
    if (kind < 0) {
      answer = QString::fromStdString(PathOf(image));
    } else if (kind < 16) {
      std::vector<std::string> candidates = images_;
      if (kind >= 14) {
        candidates.clear();
        for (const auto& [name, bytes] : files_) candidates.push_back(name);  // any file at all
      }
      answer = QString::fromStdString(PathOf(rng.Pick(candidates)));
    } else if (kind < 18) {
      answer = QString::fromStdString(PathOf(rng.Percent(50) ? "missing.gb" : "folder.gb"));
      effects_.ErrorsExpected = true;
    }
    if (answer && BrokenPaletteBeside(NameOf(*answer))) effects_.ErrorsExpected = true;
    Note() << "open " << (answer ? NameOf(*answer) : std::string("(cancel)"));
    test::Scripted().FileAnswers.push_back(answer);
    ActivateMain();
    switch (rng.Below(3)) {
      case 0: Choose(MainForm->FileMenu, MainForm->Open1); break;
      case 1: QTest::keyClick(WindowOf(MainForm), Qt::Key_O, Qt::ControlModifier); break;
      default: hand_.Click(MainForm->OpenSpdBtn, Qt::LeftButton, MainForm->OpenSpdBtn->rect().center());
    }
  }

  // Opening an image reads the palette file of its name, and says so when
  // that file is no palette.
  bool BrokenPaletteBeside(const std::string& image) const {
    const std::string stem = fs::path(image).stem().string();
    for (const char* ext : {".VRP", ".vrp"}) {
      const auto found = files_.find(stem + ext);
      if (found == files_.end()) continue;
      const PaletteParseError e = ParsePaletteFile(found->second, PaletteFileKind::Vrp).Error;
      return e == PaletteParseError::BadMagic || e == PaletteParseError::BadFormatByte;
    }
    return false;
  }

  void QueueAnswers(Rng& rng) {
    const int answers[] = {IDYES, IDNO, IDCANCEL};
    for (int i = 0; i < 6; ++i)
      if (rng.Percent(85)) test::Scripted().MessageAnswers.push_back(answers[rng.Below(3)]);
  }

  void CloseView(Rng& rng) {
    TChildForm* v = SomeView(rng);
    if (!v) return OpenImage(rng);
    Close(v, rng);
  }

  void Close(TChildForm* v, Rng& rng) {
    effects_.Closes = true;
    QueueAnswers(rng);
    // A close that answers Yes saves first.
    for (TChildForm* each : OpenViews()) AllowSave(each, NameOf(each->FileName));
    if (rng.Percent(85)) {
      BringForward(v, rng);
      TChildForm* target = MainForm->ActiveMDIChild();
      Note() << "close " << Describe(target);
      if (target) {
        effects_.CloseTarget = Effects::Member{IdOf(target), target->Modified, TitleOf(target)};
        for (const TChildForm* block : Descendants(target))
          effects_.CloseFamily.push_back({IdOf(block), block->Modified, TitleOf(block)});
      }
      Choose(MainForm->FileMenu, MainForm->Close1);
    } else {
      ActivateMain();
      Note() << "close all";
      Choose(MainForm->WindowMenu, MainForm->CloseAll1);
    }
  }

  void ViewKeys(Rng& rng) {
    TChildForm* v = SomeView(rng);
    if (!v) return OpenImage(rng);
    if (rng.Percent(70)) BringForward(v, rng);
    else ActivateMain();
    struct Key {
      Qt::Key key;
      const char* name;
    };
    static const Key keys[] = {
        {Qt::Key_Escape, "Esc"},   {Qt::Key_Delete, "Del"}, {Qt::Key_PageUp, "PgUp"},
        {Qt::Key_PageDown, "PgDn"}, {Qt::Key_End, "End"},    {Qt::Key_Home, "Home"},
        {Qt::Key_Left, "Left"},    {Qt::Key_Right, "Right"}, {Qt::Key_Up, "Up"},
        {Qt::Key_Down, "Down"},    {Qt::Key_1, "1"},        {Qt::Key_Equal, "="},
        {Qt::Key_Plus, "+"},       {Qt::Key_Minus, "-"},    {Qt::Key_Underscore, "_"},
        {Qt::Key_Exclam, "!"},     {Qt::Key_2, "2"},        {Qt::Key_Space, "Space"},
    };
    Note() << "keys on " << Describe(MainForm->ActiveMDIChild()) << ":";
    const int count = rng.Between(1, 6);
    for (int i = 0; i < count; ++i) {
      const Key& k = keys[rng.Below(int(std::size(keys)))];
      Qt::KeyboardModifiers m;
      if (rng.Percent(30)) m |= Qt::ShiftModifier;
      if (rng.Percent(20)) m |= Qt::ControlModifier;
      if (rng.Percent(5)) m |= Qt::AltModifier;
      if (rng.Percent(5)) m |= Qt::KeypadModifier;
      Note() << " " << (m & Qt::ShiftModifier ? "S-" : "") << (m & Qt::ControlModifier ? "C-" : "")
             << (m & Qt::AltModifier ? "A-" : "") << (m & Qt::KeypadModifier ? "KP-" : "") << k.name;
      // Ctrl with these keys reaches no shortcut but Ctrl+- and Ctrl+=; none edits.
      QTest::keyClick(WindowOf(MainForm), k.key, m);
    }
  }

  void ViewClick(Rng& rng) {
    TChildForm* v = SomeView(rng);
    if (!v) return OpenImage(rng);
    const QPoint p = PointIn(v, rng);
    const Qt::MouseButton b = rng.Percent(85) ? Qt::LeftButton : Qt::MiddleButton;
    Note() << "click " << (b == Qt::LeftButton ? "left" : "middle") << " on " << Describe(v) << " at "
           << PointText(p);
    PressView(v, b, p);
    if (rng.Percent(30)) hand_.Move(v, p + QPoint(rng.Between(-2, 2), rng.Between(-2, 2)));
    hand_.Release(v, b, p);
  }

  void ViewSelect(Rng& rng) {
    TChildForm* v = SomeView(rng);
    if (!v) return OpenImage(rng);
    const QPoint from = PointIn(v, rng);
    Note() << "select on " << Describe(v) << " from " << PointText(from);
    PressView(v, Qt::RightButton, from);
    QPoint at = from;
    const int moves = rng.Between(0, 5);
    for (int i = 0; i < moves; ++i) {
      at = PointIn(v, rng);
      Note() << " " << PointText(at);
      hand_.Move(v, at);
    }
    hand_.Release(v, Qt::RightButton, at);
  }

  // Where a drag may end: a view, the arranger, a tool window, the frame.
  std::pair<QWidget*, QPoint> DropPoint(Rng& rng) {
    const int kind = rng.Below(10);
    if (kind < 5) {
      if (TChildForm* v = SomeView(rng)) return {v, PointIn(v, rng)};
    }
    if (kind < 8)
      return {ClipForm, {rng.Between(-4, ClipForm->width() + 4), rng.Between(-4, ClipForm->height() + 4)}};
    if (kind == 8) return {EditForm, {rng.Below(EditForm->width()), rng.Below(EditForm->height())}};
    return {MainForm->MdiArea->viewport(), {rng.Below(800), rng.Below(560)}};
  }

  void TileDrag(Rng& rng) {
    const bool fromArranger = rng.Percent(30) && ClipForm->isVisible();
    TChildForm* v = fromArranger ? nullptr : SomeView(rng);
    if (!fromArranger && !v) return OpenImage(rng);
    QWidget* source = fromArranger ? static_cast<QWidget*>(ClipForm) : v;
    const QPoint from = fromArranger ? QPoint(rng.Below(ClipForm->width()), rng.Below(ClipForm->height()))
                                     : PointIn(v, rng);
    auto [target, to] = DropPoint(rng);
    Note() << "drag from " << (fromArranger ? "arranger" : Describe(v)) << " " << PointText(from) << " to "
           << (qobject_cast<TChildForm*>(target) ? Describe(qobject_cast<TChildForm*>(target))
                                                  : target->objectName().isEmpty()
                                                        ? std::string(target->metaObject()->className())
                                                        : target->objectName().toStdString())
           << " " << PointText(to);
    if (fromArranger) {
      if (rng.Percent(50)) test::Activate(ClipForm);
      hand_.Press(ClipForm, Qt::LeftButton, from);
    } else {
      PressView(v, Qt::LeftButton, from);
    }
    const QPoint start = source->mapToGlobal(from);
    const QPoint end = target->mapToGlobal(to);
    const int steps = rng.Between(1, 5);
    for (int s = 1; s <= steps; ++s) {
      const QPoint at = start + (end - start) * s / steps;
      hand_.Move(source, source->mapFromGlobal(at));
      if (rng.Percent(5)) {
        Note() << " Esc";
        QTest::keyClick(QApplication::focusWindow() ? QApplication::focusWindow() : WindowOf(MainForm),
                        Qt::Key_Escape);
      }
      if (rng.Percent(4)) {  // another button in the middle of the drag
        Note() << " right";
        hand_.Press(source, Qt::RightButton, source->mapFromGlobal(at));
        hand_.Release(source, Qt::RightButton, source->mapFromGlobal(at));
      }
    }
    hand_.Release(target, Qt::LeftButton, to);
  }

  // An item of the active view's Edit menu, given by its shortcut or chosen in the menu.
  void EditCommand(Rng& rng, Qt::Key shortcut, QAction* TChildForm::*item) {
    if (rng.Percent(50))
      QTest::keyClick(WindowOf(MainForm), shortcut, Qt::ControlModifier);
    else if (TChildForm* active = MainForm->ActiveMDIChild())
      Choose(active->Edit1, active->*item);
  }

  void Copy(Rng& rng) {
    TChildForm* v = SomeView(rng);
    if (!v) return OpenImage(rng);
    BringForward(v, rng);
    Note() << "copy from " << Describe(MainForm->ActiveMDIChild());
    EditCommand(rng, Qt::Key_C, &TChildForm::Copy1);
  }

  void Paste(Rng& rng) {
    TChildForm* v = SomeView(rng);
    if (!v) return OpenImage(rng);
    BringForward(v, rng);
    QueueAnswers(rng);
    Note() << "paste into " << Describe(MainForm->ActiveMDIChild());
    EditCommand(rng, Qt::Key_V, &TChildForm::Paste1);
  }

  // Moves a waiting block with any button, or places it with a press beside it.
  void MoveBlock(Rng& rng) {
    TChildForm* v = nullptr;
    for (TChildForm* each : OpenViews())
      if (each->Placing && each->PastePanel && each->PastePanel->isVisible()) v = each;
    if (!v) return Paste(rng);
    TPasteBlock* block = v->PastePanel;
    const Qt::MouseButton b = rng.Percent(70) ? Qt::LeftButton : Qt::RightButton;
    QPoint grab(rng.Below(std::max(1, block->width())), rng.Below(std::max(1, block->height())));
    Note() << "move block on " << Describe(v) << " from " << PointText(grab);
    const QPoint global = block->mapToGlobal(grab);
    hand_.Press(block, b, grab);
    const int moves = rng.Between(1, 4);
    QPoint to = v->mapFromGlobal(global);
    for (int i = 0; i < moves; ++i) {
      to = QPoint(rng.Between(-40, v->width() + 40), rng.Between(-40, v->height() + 40));
      Note() << " " << PointText(to);
      hand_.Move(v, to);
    }
    hand_.Release(v, b, to);
    if (rng.Percent(40)) {
      const QPoint place = PointIn(v, rng);
      Note() << "; place with a press at " << PointText(place);
      PressView(v, Qt::LeftButton, place);
      hand_.Release(v, Qt::LeftButton, place);
    }
  }

  void UndoDrop(Rng& rng) {
    TChildForm* v = SomeView(rng);
    if (!v) return OpenImage(rng);
    BringForward(v, rng);
    Note() << "undo drop";
    AllowDropUndo();
    EditCommand(rng, Qt::Key_Z, &TChildForm::Undodrop1);
  }

  // Some view brought forward as the user would bring it, and the view that is
  // active then; none, when there was none to bring and an image was opened.
  TChildForm* ViewBroughtForward(Rng& rng) {
    TChildForm* v = SomeView(rng);
    if (!v) {
      OpenImage(rng);
      return nullptr;
    }
    BringForward(v, rng);
    return MainForm->ActiveMDIChild();
  }

  void ViewMenus(Rng& rng) {
    TChildForm* a = ViewBroughtForward(rng);
    if (!a) return;
    switch (rng.Below(9)) {
      case 0:
      case 1: {
        QAction* item = a->FormatItems[size_t(rng.Below(TileFormatCount))];
        Note() << "format " << item->text().toStdString();
        Choose(a->Window1, item);
        break;
      }
      case 2: {
        QAction* item = a->SizeItems[size_t(rng.Below(4))];
        Note() << "zoom " << item->text().toStdString();
        Choose(a->Window1, item);
        break;
      }
      case 3: {
        QToolButton* b = rng.Percent(50) ? MainForm->ZoomInSpdBtn : MainForm->ZoomOutSpdBtn;
        Note() << (b == MainForm->ZoomInSpdBtn ? "zoom in" : "zoom out") << " button";
        hand_.Click(b, Qt::LeftButton, b->rect().center());
        break;
      }
      case 4:
        Note() << "grid";
        if (rng.Percent(50)) Choose(a->Window1, a->Gridlines1);
        else hand_.Click(MainForm->GridSpdBtn, Qt::LeftButton, MainForm->GridSpdBtn->rect().center());
        break;
      case 5: {
        QAction* items[] = {a->RGB1, a->NES2, a->GBC2, a->GBA2, a->SNES2};
        QAction* item = items[rng.Below(5)];
        Note() << "palette type " << item->text().toStdString();
        Choose(a->Palette1, item);
        break;
      }
      case 6: {
        QAction* item = a->EntriesItems[size_t(rng.Below(5))];
        Note() << "palette entries " << item->text().toStdString();
        Choose(a->Palette1, item);
        break;
      }
      case 7:
        Note() << "palette to the arranger";
        Choose(a->Palette1, a->Transfertoclipboard1);
        break;
      default:
        Note() << "clear the arranger";
        Choose(a->Edit1, a->ClearArranger1);
        break;
    }
  }

  // The change marks, the walk over the changes, and the revert of a selection.
  void Changes(Rng& rng) {
    TChildForm* a = ViewBroughtForward(rng);
    if (!a) return;
    switch (rng.Below(4)) {
      case 0:
        Note() << "change marks";
        Choose(a->Window1, a->Changes1);
        break;
      case 1:
      case 2: {
        const bool next = rng.Percent(50);
        Note() << (next ? "next" : "previous") << " change";
        if (rng.Percent(50))
          QTest::keyClick(WindowOf(MainForm), Qt::Key_F8, next ? Qt::NoModifier : Qt::ShiftModifier);
        else
          Choose(a->Window1, next ? a->NextChange1 : a->PreviousChange1);
        break;
      }
      default:
        Note() << "revert selection";
        AllowRevert(a);
        Choose(a->Edit1, a->RevertSelection1);
        break;
    }
  }

  // --- compressed blocks ---

  // Every block view of a view, and theirs.
  static std::vector<const TChildForm*> Descendants(const TChildForm* v) {
    std::vector<const TChildForm*> all;
    for (const TChildForm* block : v->BlockViews()) {
      all.push_back(block);
      for (const TChildForm* below : Descendants(block)) all.push_back(below);
    }
    return all;
  }

  bool IsPlanted(const TChildForm* v) const {
    return std::find(plantedImages_.begin(), plantedImages_.end(), NameOf(v->FileName)) != plantedImages_.end();
  }

  // A view brought forward near the compressed blocks: mostly a view of an
  // image they were planted in, or of a block; now and then such an image is
  // opened instead, and there is no view yet.
  TChildForm* BlockTarget(Rng& rng) {
    std::vector<TChildForm*> near;
    for (TChildForm* v : OpenViews())
      if (v->IsBlockView() || IsPlanted(v)) near.push_back(v);
    if (near.empty() && !plantedImages_.empty() && rng.Percent(50)) {
      OpenImage(rng, rng.Pick(plantedImages_));
      return nullptr;
    }
    if (near.empty() || rng.Percent(25)) {
      if (!ViewBroughtForward(rng)) return nullptr;  // an image was opened instead
    } else {
      BringForward(rng.Pick(near), rng);
    }
    // A click on a small window's title bar may have opened its menu: Esc
    // closes it, and the frame has the keys again, before they go to the view.
    while (QWidget* popup = QApplication::activePopupWidget()) {
      Note() << "[Esc on a menu] ";
      popup->close();
      ProcessEvents();
    }
    if (QApplication::activeWindow() != MainForm) ActivateMain();
    return MainForm->ActiveMDIChild();
  }

  // F4 or Shift+F4: the view moves to the nearest block, or stays and says there is none.
  void BlockSearch(Rng& rng) {
    if (TChildForm* a = BlockTarget(rng)) Search(a, rng);
  }

  void Search(TChildForm* a, Rng& rng) {
    const bool forward = rng.Percent(60);
    // Where a search left the view, the next one goes on past that block's stream.
    const bool onFound = a->LastFound && a->Offset == a->LastFoundOffset;
    const int64_t at = onFound ? a->LastFound->Offset : a->Offset;
    const int64_t from = forward ? (onFound ? at + std::max<int64_t>(a->LastFound->Length, 1) : at) : at - 1;
    effects_.BlockSearch = Effects::Search{IdOf(a), forward, from, at, a->Offset, a->BytesPerTile};
    Note() << (forward ? "F4" : "Shift+F4") << " on " << Describe(a) << " from " << from;
    if (rng.Percent(70))
      QTest::keyClick(WindowOf(MainForm), Qt::Key_F4, forward ? Qt::NoModifier : Qt::ShiftModifier);
    else
      Choose(a->Compression1, forward ? a->NextBlock1 : a->PreviousBlock1);
  }

  // Enter, mostly right after F4: opens the block found where the view
  // stands, or says there is none.
  void BlockOpen(Rng& rng) {
    if (OpenViews().size() >= 6) return CloseView(rng);
    TChildForm* a = BlockTarget(rng);
    if (!a) return;
    if (rng.Percent(60)) {
      Search(a, rng);
      Note() << "; ";
    }
    const int64_t at = a->LastFound && a->Offset == a->LastFoundOffset ? a->LastFound->Offset : a->Offset;
    Effects::Opening opening{IdOf(a), at, a->BytesPerTile, {}};
    for (const TChildForm* block : a->BlockViews()) opening.OpenBlocks[block->Block->Offset] = IdOf(block);
    effects_.BlockOpening = opening;
    effects_.OpensBlock = true;
    Note() << "open the block of " << Describe(a) << " at " << at;
    const int how = rng.Below(3);
    Note() << (how == 0 ? " (Enter)" : how == 1 ? " (keypad Enter)" : " (menu)");
    switch (how) {
      case 0: QTest::keyClick(WindowOf(MainForm), Qt::Key_Return); break;
      case 1: QTest::keyClick(WindowOf(MainForm), Qt::Key_Enter, Qt::KeypadModifier); break;
      default: Choose(a->Compression1, a->OpenBlock1);
    }
  }

  std::vector<TChildForm*> BlockViews() const {
    std::vector<TChildForm*> blocks;
    for (TChildForm* v : OpenViews())
      if (v->IsBlockView()) blocks.push_back(v);
    return blocks;
  }

  // The save of a block view, as of any view: Ctrl+S, File > Save or its
  // button; often after an edit, as a user saves what they changed: a click
  // that takes one of its tiles into the editor, and a stroke there.
  void BlockSave(Rng& rng) {
    const std::vector<TChildForm*> blocks = BlockViews();
    if (blocks.empty()) return BlockOpen(rng);
    TChildForm* v = rng.Pick(blocks);
    if (rng.Percent(50)) {
      const QPoint p = PointIn(v, rng);
      Note() << "click left on " << Describe(v) << " at " << PointText(p) << "; ";
      hand_.Click(v, Qt::LeftButton, p);
      EditorStroke(rng);
      Note() << "; ";
      if (!IsOpen(v)) return;
    }
    BringForward(v, rng);
    if (TChildForm* a = MainForm->ActiveMDIChild()) SaveActive(a, rng);
  }

  // The close of a block view or of its parent.
  void BlockClose(Rng& rng) {
    const std::vector<TChildForm*> blocks = BlockViews();
    if (blocks.empty()) return BlockOpen(rng);
    TChildForm* v = rng.Pick(blocks);
    if (rng.Percent(50) && v->BlockParent) v = v->BlockParent;
    Close(v, rng);
  }

  void WindowMenu(Rng& rng) {
    ActivateMain();
    QAction* items[] = {MainForm->Tile1, MainForm->Cascade1, MainForm->ArrangeIcons1, MainForm->MinimizeAll1};
    if (rng.Percent(70)) {
      QAction* item = items[rng.Below(4)];
      Note() << "window " << item->text().toStdString();
      Choose(MainForm->WindowMenu, item);
      return;
    }
    // An item of the list of open views at the end of the menu.
    emit MainForm->WindowMenu->aboutToShow();
    std::vector<QAction*> listed;
    for (QAction* a : MainForm->WindowMenu->actions())
      if (a->property("viewList").toBool()) listed.push_back(a);
    emit MainForm->WindowMenu->aboutToHide();
    Note() << "window list";
    if (!listed.empty()) {
      QAction* item = rng.Pick(listed);
      Note() << " " << item->text().toStdString();
      item->trigger();
    }
  }

  void MoveSubWindow(Rng& rng) {
    TChildForm* v = SomeView(rng);
    if (!v) return OpenImage(rng);
    QMdiSubWindow* sub = MainForm->SubWindowOf(v);
    if (!sub || sub->isMinimized()) return ViewClick(rng);
    ActivateMain();
    const QPoint title(sub->width() / 2, 6);
    const QPoint by(rng.Between(-200, 200), rng.Between(-150, 150));
    Note() << "move " << Describe(v) << " by " << PointText(by);
    hand_.Press(sub, Qt::LeftButton, title);
    hand_.Move(sub, title + by / 2);
    hand_.Move(sub, title + by);
    hand_.Release(sub, Qt::LeftButton, title + by);
  }

  void ViewScrollBar(Rng& rng) {
    TChildForm* v = SomeView(rng);
    if (!v) return OpenImage(rng);
    QScrollBar* bar = v->ScrollBar;
    const int h = bar->height();
    const QPoint points[] = {{8, 4}, {8, h - 4}, {8, h / 3}, {8, 2 * h / 3}, {8, rng.Below(std::max(h, 1))}};
    const QPoint p = points[rng.Below(5)];
    Note() << "scroll bar of " << Describe(v) << " at " << PointText(p);
    hand_.Press(bar, Qt::LeftButton, p);
    if (rng.Percent(40)) {
      const QPoint to(8, rng.Between(-20, h + 20));
      Note() << " to " << PointText(to);
      hand_.Move(bar, to);
      hand_.Release(bar, Qt::LeftButton, to);
    } else {
      hand_.Release(bar, Qt::LeftButton, p);
    }
  }

  void Wheel(Rng& rng) {
    TChildForm* v = SomeView(rng);
    if (!v) return OpenImage(rng);
    const QPoint p = PointIn(v, rng);
    const int notches = rng.Between(-3, 3);
    Note() << "wheel " << notches << " on " << Describe(v);
    QWheelEvent wheel(p, v->mapToGlobal(p), QPoint(), QPoint(0, notches * QWheelEvent::DefaultDeltasPerStep),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(v, &wheel);
  }

  // The go-to dialog is modal: it is driven from inside its own event loop.
  void GoTo(Rng& rng) {
    TChildForm* v = SomeView(rng);
    if (!v) return OpenImage(rng);
    BringForward(v, rng);
    effects_.ErrorsExpected = true;  // text that is no number of the base is reported
    if (rng.Percent(30)) {
      Note() << "go-to again (F3)";
      QTest::keyClick(WindowOf(MainForm), Qt::Key_F3);
      return;
    }
    static const char* const texts[] = {"0", "10", "7FFFFFFF", "-1", "150", "ffff", "80000000",
                                        "12345678", "fff", "-80000000", "200", "1g", ""};
    const std::string text = texts[rng.Below(int(std::size(texts)))];
    const int radix = rng.Below(3);  // 0, 1: click that base; 2: keep
    const int method = rng.Below(3);
    const int finish = rng.Below(4);  // Enter, Go, Cancel, Esc
    Note() << "go-to '" << text << "' base " << radix << " method " << method << " finish " << finish;
    // Ticks until the dialog shows, then works it once, from inside its loop.
    QTimer driver;
    driver.setInterval(0);
    QObject::connect(&driver, &QTimer::timeout, [this, &driver, text, radix, method, finish] {
      if (!GotoForm->isVisible()) return;
      driver.stop();
      QWindow* w = GotoForm->windowHandle();
      const auto click = [this](QWidget* b) { hand_.Click(b, Qt::LeftButton, b->rect().center()); };
      if (radix < 2) click(GotoForm->RadixGroup->findChildren<QRadioButton*>()[radix]);
      if (method < 2) click(GotoForm->MethodGroup->findChildren<QRadioButton*>()[method]);
      click(GotoForm->GotoEdit);
      QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(w, Qt::Key_Backspace);
      for (char c : text) QTest::keyClick(w, c);
      if (finish == 0) QTest::keyClick(w, Qt::Key_Return);
      else if (finish == 1) click(GotoForm->GoButton);
      else if (finish == 2) click(GotoForm->CancelButton);
      if (GotoForm->isVisible()) QTest::keyClick(w, Qt::Key_Escape);
      if (GotoForm->isVisible()) GotoForm->reject();  // what the close box does
    });
    driver.start();
    goToRunning_ = true;
    QTest::keyClick(WindowOf(MainForm), Qt::Key_G, Qt::ControlModifier);
    driver.stop();  // the shortcut may not have reached the view
    goToRunning_ = false;
  }

  void Export(Rng& rng) {
    TChildForm* a = ViewBroughtForward(rng);
    if (!a) return;
    std::optional<QString> answer;
    std::string name;
    const int kind = rng.Below(10);
    if (kind < 7) {
      static const char* const endings[] = {".BMP", ".png", ".bmp", ".PNG", ""};
      name = "pic" + std::to_string(++counter_) + endings[rng.Below(5)];
    } else if (kind < 9) {
      name = rng.Percent(50) ? "folder.BMP" : "missing/pic.bmp";
      effects_.ErrorsExpected = true;
    }
    if (!name.empty()) answer = QString::fromStdString(PathOf(name));
    Note() << "export " << Describe(a) << " to " << (answer ? name : "(cancel)");
    test::Scripted().FileAnswers.push_back(answer);
    if (a->SelShown && answer) {
      const int w = std::min(a->SelRight, a->TileBitmap.ColCount) - std::max(a->SelLeft, 0);
      const int h = std::min(a->SelBottom, a->TileBitmap.RowCount) - std::max(a->SelTop, 0);
      for (const std::string& n : {name, name + ".BMP"})
        effects_.Writes.push_back({n, Effects::Kind::Picture, IdOf(a), w * 8, h * 8});
    }
    Choose(a->Edit1, a->ExportBitmap1);
  }

  void Import(Rng& rng) {
    TChildForm* a = ViewBroughtForward(rng);
    if (!a) return;
    effects_.ErrorsExpected = true;  // the prepared pictures include broken ones
    std::optional<QString> answer;
    if (rng.Percent(90)) {
      std::vector<std::string> candidates = pictures_;
      if (rng.Percent(10)) candidates = images_;
      answer = QString::fromStdString(PathOf(rng.Pick(candidates)));
    }
    Note() << "import " << (answer ? NameOf(*answer) : "(cancel)") << " into " << Describe(a);
    test::Scripted().FileAnswers.push_back(answer);
    Choose(a->Edit1, a->ImportBitmap1);
  }

  void Save(Rng& rng) {
    TChildForm* a = ViewBroughtForward(rng);
    if (!a) return;
    SaveActive(a, rng);
  }

  void SaveActive(TChildForm* a, Rng& rng) {
    Note() << "save " << Describe(a);
    AllowSave(a, NameOf(a->FileName));
    // A block view whose stream another window changed asks before it writes.
    if (a->IsBlockView()) QueueAnswers(rng);
    switch (rng.Below(3)) {
      case 0: Choose(MainForm->FileMenu, MainForm->Save1); break;
      case 1: QTest::keyClick(WindowOf(MainForm), Qt::Key_S, Qt::ControlModifier); break;
      default: hand_.Click(MainForm->SaveSpdBtn, Qt::LeftButton, MainForm->SaveSpdBtn->rect().center());
    }
  }

  void SaveAs(Rng& rng) {
    TChildForm* a = ViewBroughtForward(rng);
    if (!a) return;
    if (a->IsBlockView()) {  // not offered: a block view has no file
      Note() << "save as on " << Describe(a);
      test::Scripted().FileAnswers.push_back(QString::fromStdString(PathOf("block" + std::to_string(++counter_))));
      Choose(MainForm->FileMenu, MainForm->SaveAs1);
      return;
    }
    std::optional<QString> answer;
    std::string name;
    const std::string ext = fs::path(a->FileName.toStdString()).extension().string();
    const int kind = rng.Below(12);
    if (kind < 4) {
      name = "saved" + std::to_string(++counter_) + (rng.Percent(80) ? ext : ".gba");
    } else if (kind < 6) {
      name = "noext" + std::to_string(++counter_);
    } else if (kind < 9) {
      name = rng.Pick(images_);  // over an image, maybe one that is open
      // Another open view's file is refused, by any name.
      for (TChildForm* v : OpenViews())
        if (v != a && NameOf(v->FileName) == name) effects_.ErrorsExpected = true;
    } else if (kind < 11) {
      name = rng.Percent(50) ? "folder.gb" : "missing/saved.gb";
      effects_.ErrorsExpected = true;
    }
    if (!name.empty()) {
      answer = QString::fromStdString(PathOf(name));
      AllowSave(a, name);
      AllowSave(a, name + ext);
    }
    Note() << "save " << Describe(a) << " as " << (answer ? name : "(cancel)");
    test::Scripted().FileAnswers.push_back(answer);
    Choose(MainForm->FileMenu, MainForm->SaveAs1);
  }

  void PaletteFile(Rng& rng) {
    TChildForm* a = ViewBroughtForward(rng);
    if (!a) return;
    QueueAnswers(rng);
    effects_.Writes.push_back({"", Effects::Kind::Palette, IdOf(a), 0, 0, a->PaletteCount});
    const int what = rng.Below(3);
    std::optional<QString> answer;
    if (what == 0) {
      effects_.ErrorsExpected = true;  // broken palettes are reported
      std::vector<std::string> candidates = palettes_;
      if (rng.Percent(20)) candidates = images_;
      if (rng.Percent(90)) answer = QString::fromStdString(PathOf(rng.Pick(candidates)));
      // A modified palette read from a save state, or a block view's, which has none
      // yet, asks first where its own file goes.
      if (a->PaletteModified && (a->PaletteFileName.isEmpty() ||
                                 TChildForm::PaletteSaveName(a->PaletteFileName) != a->PaletteFileName))
        test::Scripted().FileAnswers.push_back(
            QString::fromStdString(PathOf("pal" + std::to_string(++counter_) + ".VRP")));
      Note() << "palette load " << (answer ? NameOf(*answer) : "(cancel)");
      test::Scripted().FileAnswers.push_back(answer);
      Choose(a->Palette1, a->Load1);
      return;
    }
    const int kind = rng.Below(10);
    std::string name;
    if (kind < 5) name = "pal" + std::to_string(++counter_) + (rng.Percent(70) ? ".VRP" : "");
    else if (kind < 7) name = rng.Percent(50) ? "state.STA" : "state.ZST";
    else if (kind < 9) {
      name = "folder.VRP";
      effects_.ErrorsExpected = true;
    }
    if (!name.empty()) answer = QString::fromStdString(PathOf(name));
    test::Scripted().FileAnswers.push_back(answer);
    // A palette file that is an open image's own file is refused, by any name.
    std::vector<std::string> targets;
    // A block view's palette has no file yet: its save asks for one as Save as does.
    const bool asks = what == 2 || a->PaletteFileName.isEmpty() ||
                      TChildForm::PaletteSaveName(a->PaletteFileName) != a->PaletteFileName;
    if (!asks) targets.push_back(NameOf(a->PaletteFileName));
    else if (answer) targets = {NameOf(TChildForm::PaletteSaveName(*answer)), name + ".VRP"};
    for (TChildForm* v : OpenViews())
      for (const std::string& t : targets)
        if (NameOf(v->FileName) == t) effects_.ErrorsExpected = true;
    // Saving into an unwritable place is reported.
    if (a->PaletteFileName.contains(QStringLiteral("folder"))) effects_.ErrorsExpected = true;
    Note() << (what == 1 ? "palette save" : "palette save as ") << (what == 2 ? (answer ? name : "(cancel)") : "");
    Choose(a->Palette1, what == 1 ? a->Save1 : a->SaveAs1);
  }

  // --- the tile editor ---

  void EditorStroke(Rng& rng) {
    if (!EditForm->isVisible()) return OpenImage(rng);
    if (rng.Percent(50)) test::Activate(EditForm);
    const Qt::MouseButton b = rng.Percent(60) ? Qt::LeftButton : Qt::RightButton;
    QPoint p(rng.Below(128), rng.Below(128));
    Note() << "stroke " << (b == Qt::LeftButton ? "left" : "right") << " " << PointText(p);
    AllowEditorTile();
    hand_.Press(EditForm, b, p);
    const int moves = rng.Between(0, 6);
    for (int i = 0; i < moves; ++i) {
      p = QPoint(rng.Between(-30, 160), rng.Between(-30, 160));
      Note() << " " << PointText(p);
      hand_.Move(EditForm, p);
    }
    if (rng.Percent(5)) {  // the other button joins in and is let go first
      const Qt::MouseButton other = b == Qt::LeftButton ? Qt::RightButton : Qt::LeftButton;
      Note() << " both";
      hand_.Press(EditForm, other, p);
      hand_.Release(EditForm, other, p);
    }
    hand_.Release(EditForm, b, p);
  }

  void EditorTool(Rng& rng) {
    if (!EditForm->isVisible()) return OpenImage(rng);
    if (rng.Percent(50)) test::Activate(EditForm);
    QToolButton* buttons[] = {EditForm->SpeedButton1, EditForm->SpeedButton2, EditForm->SpeedButton3,
                              EditForm->SpeedButton4, EditForm->SpeedButton5};
    const int i = rng.Below(5);
    Note() << "editor button " << i + 1;
    if (i == 3) AllowEditorUndo();
    else if (i == 4) AllowEditorRedo();
    else AllowEditorTile();
    hand_.Click(buttons[i], Qt::LeftButton, buttons[i]->rect().center());
  }

  void EditorKeys(Rng& rng) {
    if (!EditForm->isVisible()) return OpenImage(rng);
    test::Activate(EditForm);
    static const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_A};
    const int count = rng.Between(1, 4);
    Note() << "editor keys:";
    AllowEditorTile();
    for (int i = 0; i < count; ++i) {
      const Qt::Key k = keys[rng.Below(5)];
      const Qt::KeyboardModifiers m = rng.Percent(80) ? Qt::ShiftModifier : Qt::NoModifier;
      Note() << " " << (m ? "S-" : "") << QKeySequence(QKeyCombination(k)).toString().toStdString();
      QTest::keyClick(WindowOf(EditForm), k, m);
    }
  }

  // --- the palette window ---

  void Swatch(Rng& rng) {
    if (!PalForm->isVisible()) return OpenImage(rng);
    if (rng.Percent(60)) test::Activate(PalForm);
    std::vector<TShape*> shown;
    for (TShape* s : PalForm->Shapes)
      if (s->isVisible()) shown.push_back(s);
    if (shown.empty()) return;
    TShape* s = rng.Pick(shown);
    const bool twice = rng.Percent(30);
    const Qt::MouseButton b = rng.Percent(70) ? Qt::LeftButton : Qt::RightButton;
    Note() << (twice ? "double click" : "click") << (b == Qt::LeftButton ? " left" : " right") << " swatch "
           << s->Tag;
    test::Scripted().Tick += 10000;
    hand_.Click(s, b, {2, 2});
    if (twice) {
      const int answer = rng.Below(3);
      if (answer < 2)
        test::Scripted().ColorAnswers.push_back(uint32_t(rng.Next() & 0xFFFFFF));
      else
        test::Scripted().ColorAnswers.push_back(std::nullopt);
      test::Scripted().Tick += 100;
      hand_.Click(s, b, {2, 2});
    }
  }

  void PaletteRow(Rng& rng) {
    if (!PalForm->isVisible()) return OpenImage(rng);
    if (rng.Percent(60)) test::Activate(PalForm);
    QToolButton* b = rng.Percent(50) ? PalForm->PalUpDown->UpButton : PalForm->PalUpDown->DownButton;
    const int count = rng.Between(1, 4);
    Note() << "palette row " << (b == PalForm->PalUpDown->UpButton ? "up" : "down") << " x" << count;
    for (int i = 0; i < count; ++i) hand_.Click(b, Qt::LeftButton, b->rect().center());
  }

  void ColourBar(Rng& rng) {
    if (!PalForm->isVisible()) return OpenImage(rng);
    if (rng.Percent(60)) test::Activate(PalForm);
    QScrollBar* bars[] = {PalForm->RedBar, PalForm->GreenBar, PalForm->BlueBar};
    QScrollBar* bar = bars[rng.Below(3)];
    const int w = bar->width();
    const QPoint points[] = {{4, 8}, {w - 4, 8}, {w / 3, 8}, {2 * w / 3, 8}, {rng.Below(std::max(w, 1)), 8}};
    const QPoint p = points[rng.Below(5)];
    Note() << "colour bar " << (bar == PalForm->RedBar ? "R" : bar == PalForm->GreenBar ? "G" : "B") << " at "
           << PointText(p);
    hand_.Press(bar, Qt::LeftButton, p);
    if (rng.Percent(40)) {
      const QPoint to(rng.Between(-20, w + 20), 8);
      hand_.Move(bar, to);
      hand_.Release(bar, Qt::LeftButton, to);
    } else {
      hand_.Release(bar, Qt::LeftButton, p);
    }
  }

  void ColourEdit(Rng& rng) {
    if (!PalForm->isVisible()) return OpenImage(rng);
    if (rng.Percent(80)) test::Activate(PalForm);
    QLineEdit* edits[] = {PalForm->REdit, PalForm->GEdit, PalForm->BEdit};
    QLineEdit* edit = edits[rng.Below(3)];
    hand_.Click(edit, Qt::LeftButton, edit->rect().center());
    static const Qt::Key keys[] = {Qt::Key_0, Qt::Key_1, Qt::Key_2, Qt::Key_5, Qt::Key_9, Qt::Key_Backspace,
                                   Qt::Key_Delete, Qt::Key_A, Qt::Key_Minus, Qt::Key_End, Qt::Key_Home};
    const int count = rng.Between(1, 5);
    Note() << "colour edit:";
    for (int i = 0; i < count; ++i) {
      const Qt::Key k = keys[rng.Below(int(std::size(keys)))];
      Note() << " " << QKeySequence(QKeyCombination(k)).toString().toStdString();
      QTest::keyClick(WindowOf(PalForm), k);
    }
  }

  // --- the arranger ---

  void ArrangerPress(Rng& rng) {
    if (!ClipForm->isVisible()) return OpenImage(rng);
    if (rng.Percent(40)) test::Activate(ClipForm);
    const Qt::MouseButton b = rng.Percent(60) ? Qt::LeftButton : Qt::RightButton;
    QPoint p(rng.Between(-2, ClipForm->width() + 2), rng.Between(-2, ClipForm->height() + 2));
    Note() << (b == Qt::LeftButton ? "arranger press " : "arranger stamp ") << PointText(p);
    hand_.Press(ClipForm, b, p);
    const int moves = b == Qt::RightButton ? rng.Between(0, 5) : rng.Between(0, 1);
    for (int i = 0; i < moves; ++i) {
      p = QPoint(rng.Between(-10, ClipForm->width() + 10), rng.Between(-10, ClipForm->height() + 10));
      Note() << " " << PointText(p);
      hand_.Move(ClipForm, p);
    }
    hand_.Release(ClipForm, b, p);
  }

  void ActivateSome(Rng& rng) {
    QWidget* windows[] = {MainForm, PalForm, EditForm, ClipForm};
    QWidget* w = windows[rng.Below(4)];
    Note() << "activate " << w->metaObject()->className();
    if (w->isVisible()) test::Activate(w);
  }

  // Runs from a timer inside whatever loop is running, so it only schedules
  // what the monkey does: the loop of the menu or dialog must go on to act.
  void AnswerPopup() {
    if (QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      if (answering_ == menu) {
        // Enter on an entry that is disabled leaves the menu open.
        if (answered_) menu->close();
        return;
      }
      answering_ = menu;
      answered_ = false;
      // The context menus of scroll bars and edit boxes only scroll and edit
      // text; any other menu (one of the menu bar, a view window's system
      // menu) reached by a stray click is closed again.
      QWidget* owner = menu->parentWidget();
      const bool choose = rng_ && (qobject_cast<QScrollBar*>(owner) || qobject_cast<QLineEdit*>(owner)) &&
                          rng_->Percent(60);
      const int downs = choose ? rng_->Between(1, 12) : 0;
      Note() << " [" << (owner ? owner->metaObject()->className() : "?") << " menu: "
             << (choose ? std::to_string(downs) + " down, Enter" : std::string("Esc")) << "]";
      QTimer::singleShot(0, menu, [this, menu, downs] {
        answered_ = true;
        QWindow* w = menu->windowHandle();
        if (!w) {
          menu->close();
        } else if (downs == 0) {
          QTest::keyClick(w, Qt::Key_Escape);
        } else {
          for (int i = 0; i < downs; ++i) QTest::keyClick(w, Qt::Key_Down);
          QTest::keyClick(w, Qt::Key_Return);
        }
      });
      return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && !(modal == GotoForm && goToRunning_) && answering_ != modal) {
      answering_ = modal;
      unexpectedDialog_ = modal->metaObject()->className();
      QTimer::singleShot(0, modal, [modal] { modal->close(); });
    }
  }

  // --- the run ---

  struct Action {
    const char* Name;
    int Weight;
    void (MonkeySoak::*Run)(Rng&);
  };

  static const std::vector<Action>& Actions() {
    static const std::vector<Action> actions = {
        {"open", 5, &MonkeySoak::OpenImage},        {"close", 2, &MonkeySoak::CloseView},
        {"keys", 12, &MonkeySoak::ViewKeys},        {"click", 8, &MonkeySoak::ViewClick},
        {"select", 7, &MonkeySoak::ViewSelect},     {"drag", 7, &MonkeySoak::TileDrag},
        {"copy", 4, &MonkeySoak::Copy},             {"paste", 4, &MonkeySoak::Paste},
        {"block", 4, &MonkeySoak::MoveBlock},       {"undo drop", 2, &MonkeySoak::UndoDrop},
        {"view menus", 7, &MonkeySoak::ViewMenus},  {"window menu", 1, &MonkeySoak::WindowMenu},
        {"changes", 3, &MonkeySoak::Changes},
        {"move window", 1, &MonkeySoak::MoveSubWindow}, {"scroll bar", 3, &MonkeySoak::ViewScrollBar},
        {"wheel", 2, &MonkeySoak::Wheel},           {"go-to", 2, &MonkeySoak::GoTo},
        {"export", 2, &MonkeySoak::Export},         {"import", 2, &MonkeySoak::Import},
        {"save", 2, &MonkeySoak::Save},             {"save as", 2, &MonkeySoak::SaveAs},
        {"palette file", 2, &MonkeySoak::PaletteFile}, {"stroke", 6, &MonkeySoak::EditorStroke},
        {"editor tool", 3, &MonkeySoak::EditorTool}, {"editor keys", 2, &MonkeySoak::EditorKeys},
        {"swatch", 4, &MonkeySoak::Swatch},         {"palette row", 2, &MonkeySoak::PaletteRow},
        {"colour bar", 2, &MonkeySoak::ColourBar},  {"colour edit", 2, &MonkeySoak::ColourEdit},
        {"arranger", 4, &MonkeySoak::ArrangerPress}, {"activate", 3, &MonkeySoak::ActivateSome},
        {"block search", 3, &MonkeySoak::BlockSearch}, {"block open", 3, &MonkeySoak::BlockOpen},
        {"block save", 2, &MonkeySoak::BlockSave},     {"block close", 1, &MonkeySoak::BlockClose},
    };
    return actions;
  }

  const Action& PickAction(Rng& rng) {
    int total = 0;
    for (const Action& a : Actions()) total += a.Weight;
    int at = rng.Below(total);
    for (const Action& a : Actions()) {
      if (at < a.Weight) return a;
      at -= a.Weight;
    }
    return Actions().front();
  }

  // --- the invariants ---

  std::map<std::string, Bytes> ReadFolder(std::vector<std::string>& failures) const {
    std::map<std::string, Bytes> found;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
      const std::string name = entry.path().filename().string();
      if (IsScratchName(name)) failures.push_back("a scratch file was left behind: " + name);
      if (entry.is_directory()) {
        if (!fs::is_empty(entry.path())) failures.push_back("something was written into the folder " + name);
        continue;
      }
      found[name] = test::ReadFileBytes(entry.path());
    }
    return found;
  }

  const ViewModel* ModelOf(int id) const {
    auto it = views_.find(id);
    return it == views_.end() ? nullptr : &it->second;
  }

  std::vector<Span> EditsOf(int id) const {
    const auto spans = effects_.Edits.find(id);
    return spans == effects_.Edits.end() ? std::vector<Span>{} : spans->second;
  }

  // What a save in this step gives: the view's bytes of the last step with the
  // spans the step may edit as they are now, then the header fix, whose stored
  // checksum follows from those edits too.
  static Bytes SavedAfterEdits(const ViewModel& m, const Bytes& now, const std::vector<Span>& edits) {
    Bytes saved = m.Shadow;
    for (const Span& s : edits)
      for (int64_t i = std::max<int64_t>(s.Begin, 0); i < s.End && i < int64_t(std::min(saved.size(), now.size())); ++i)
        saved[size_t(i)] = now[size_t(i)];
    ApplyHeaderFix(m.FileExt.toStdString(), saved);
    return saved;
  }

  // Whether bytes now in a file are what the declared write would have put there.
  bool WriteMatches(const Effects::Write& w, const Bytes& bytes, const std::map<int, TChildForm*>& open) const {
    const auto view = open.find(w.ViewId);
    const ViewModel* model = ModelOf(w.ViewId);
    switch (w.What) {
      case Effects::Kind::Image: {
        if (view != open.end()) return bytes == test::RomBytes(view->second);
        if (!model || bytes.size() != model->Shadow.size()) return false;
        // The view closed after saving: its bytes as they were, apart from what
        // this step may have edited before the close (a press that placed a
        // waiting block), with the header fix.
        if (bytes == model->Shadow) return true;
        const std::vector<Span> allowed = EditsOf(w.ViewId);
        return FirstDifference(bytes, SavedAfterEdits(*model, bytes, allowed), allowed).empty();
      }
      case Effects::Kind::Palette: {
        const ParsedPalette parsed = ParsePaletteFile(bytes, PaletteFileKind::Vrp);
        return parsed.Error == PaletteParseError::None && parsed.Count == w.PaletteCount;
      }
      case Effects::Kind::Picture: {
        const PictureReadResult read = ReadPicture(bytes, {});
        return read.status == PictureReadResult::Status::Ok && read.picture.Width == w.Width &&
               read.picture.Height == w.Height;
      }
    }
    return false;
  }

  static std::string FirstDifference(const Bytes& a, const Bytes& b, const std::vector<Span>& allowed) {
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
      if (a[i] == b[i]) continue;
      bool inside = false;
      for (const Span& s : allowed) inside = inside || (int64_t(i) >= s.Begin && int64_t(i) < s.End);
      if (!inside) {
        char text[64];
        std::snprintf(text, sizeof text, "0x%zX (%02X, was %02X)", i, a[i], b[i]);
        return text;
      }
    }
    return "";
  }

  // --- compressed blocks ---

  // What the stream of a block's type at `at` of an image decodes to, as a
  // block view reads it again: nothing where another type, no stream, no
  // bytes or more than 1 MiB is.
  static std::optional<test::ReferenceDecode> DecodedAt(const Bytes& image, int64_t at, uint8_t type) {
    if (at < 0 || at + 4 > int64_t(image.size()) || image[size_t(at)] != type) return std::nullopt;
    const int64_t size = image[size_t(at) + 1] | image[size_t(at) + 2] << 8 | image[size_t(at) + 3] << 16;
    if (size == 0 || size > (int64_t{1} << 20)) return std::nullopt;
    if ((type == 0x24 || type == 0x28) && !TreeInside(image, at)) return std::nullopt;
    return test::ReferenceDecodeStream(Bytes(image.begin() + long(at), image.end()));
  }

  using Fail = std::function<void(const std::string&)>;

  // A block view that appeared: Enter opened it on a block the tests' decoder
  // finds in its parent, and it holds what that stream decodes to.
  void NewBlockView(int id, TChildForm* v, const std::map<int, TChildForm*>& open, const Fail& fail) {
    if (!effects_.OpensBlock) fail("a view without a file appeared without an Enter");
    if (!v->IsBlockView() || !v->BlockParent) return fail("a view without a file that is no block view");
    const int parentId = IdOf(v->BlockParent);
    if (!open.count(parentId) || !views_.count(parentId)) return fail("a block view of a view the model does not know");
    const Bytes now = test::RomBytes(v);
    const std::optional<ReferenceBlock> block =
        ReferenceBlockAt(test::RomBytes(v->BlockParent), v->Block->Offset, v->BlockParent->BytesPerTile);
    if (!block) {
      fail("opened at " + Hex(v->Block->Offset).toStdString() + ", where the tests' decoder finds no block");
    } else {
      if (now != block->Out) fail("opened with other bytes than its stream decodes to");
      if (TypeByte(v->Block->Type) != block->Type || v->Block->Length != block->Length ||
          v->Block->Size != int64_t(block->Out.size()))
        fail("its block's type, length or size is not its stream's");
    }
    if (!v->FileName.isEmpty() || v->Journal) fail("a block view with a file or a journal of its own");
    if (v->Modified) fail("modified at opening");
    if (v->TileFormat != v->BlockParent->TileFormat) fail("opened in another format than its parent's");
    ViewModel m;
    m.View = v;
    m.FileExt = v->FileExt;
    m.Shadow = m.LastSaved = now;
    m.Data = v->RomData;
    m.ParentId = parentId;
    m.BlockOffset = v->Block->Offset;
    m.BlockType = block ? block->Type : TypeByte(v->Block->Type);
    m.BlockLength = block ? block->Length : v->Block->Length;
    views_[id] = m;
    ++blockCounts_.Opened;
  }

  // A block view whose bytes were replaced, or may have been: with no edits
  // of its own, it read its block again (what it holds is checked with its
  // parent, below).
  void BlockReadAgain(const TChildForm* v, ViewModel& m, const Fail& fail) {
    if (v->Modified) fail("read its block again and is modified");
    if (m.WasModified) fail("read its block again over its edits");
    const Bytes now = test::RomBytes(v);
    const bool replaced = v->RomData != m.Data || now != m.Shadow;
    if (replaced) ++blockCounts_.ReadAgain;
    m.Data = v->RomData;
    m.Shadow = m.LastSaved = now;
    m.EditedSinceSave = false;
    (replaced ? m.ReadNow : m.MayHaveReadNow) = true;
  }

  // What this step did to a block view's stream's room in its parent,
  // taken before the model takes the parent's new bytes.
  struct RoomWrite {
    bool Changed = false;  // its bytes differ, or the parent's bytes were replaced
    bool MayHave = false;  // that, or the step may write there (a write of the same bytes)
    bool ChangedByBlockSave = false;  // a byte differs where only a block view's save may write
  };
  std::map<int, RoomWrite> RoomsWritten(const std::map<int, TChildForm*>& open) const {
    std::map<int, RoomWrite> written;
    for (const auto& [id, m] : views_) {
      if (m.ParentId < 0 || !open.count(id) || !open.count(m.ParentId)) continue;
      const TChildForm* parent = open.at(m.ParentId);
      const ViewModel& p = views_.at(m.ParentId);
      const int64_t begin = m.BlockOffset, end = m.BlockOffset + std::max<int64_t>(RoomOf(m, parent->RomSize), 1);
      RoomWrite& w = written[id];
      w.Changed = parent->RomData != p.Data || parent->RomSize != int32_t(p.Shadow.size());
      const Bytes now = test::RomBytes(parent);
      const auto plainEdits = effects_.EditsButBlockSaves.find(m.ParentId);
      for (int64_t i = begin; i < end && i < int64_t(now.size()) && !w.Changed; ++i) {
        if (now[size_t(i)] == p.Shadow[size_t(i)]) continue;
        w.Changed = true;
        bool edited = false;
        if (plainEdits != effects_.EditsButBlockSaves.end())
          for (const Span& s : plainEdits->second) edited = edited || (i >= s.Begin && i < s.End);
        w.ChangedByBlockSave = !edited;
      }
      w.MayHave = w.Changed;
      if (plainEdits != effects_.EditsButBlockSaves.end())
        for (const Span& s : plainEdits->second) w.MayHave = w.MayHave || (s.Begin < end && s.End > begin);
    }
    return written;
  }

  // F4 found the block the tests' decoder finds nearest from where the search
  // starts, and the view moved to it; Enter opened the block found where the
  // view stands. Either says so in the status bar when nothing is there.
  void CheckBlockActions(const std::map<int, TChildForm*>& open, std::vector<std::string>& failures) {
    const QString note = MainForm->statusBar()->currentMessage();
    if (const auto& s = effects_.BlockSearch; s && open.count(s->ViewId)) {
      const TChildForm* v = open.at(s->ViewId);
      const auto fail = [&](const std::string& what) { failures.push_back(Describe(v) + ": " + what); };
      const std::optional<ReferenceBlock> found = ReferenceSearch(test::RomBytes(v), s->From, s->Forward, s->BytesPerTile);
      QString expected;
      if (!found) {
        if (v->Offset != s->OffsetBefore) fail("moved, though the tests' decoder finds no block");
        expected = s->Forward
                       ? QStringLiteral("Δεν βρέθηκε συμπιεσμένο μπλοκ από τη θέση %1 ως το τέλος").arg(Hex(s->From))
                       : QStringLiteral("Δεν βρέθηκε συμπιεσμένο μπλοκ πριν από τη θέση %1").arg(Hex(s->At));
      } else {
        const ScrollRange range = v->Range();
        const int64_t page = std::clamp<int64_t>(found->Offset, range.Min, range.Max);
        if (!v->LastFound || v->LastFound->Offset != found->Offset || TypeByte(v->LastFound->Type) != found->Type ||
            v->LastFound->Length != found->Length || v->LastFound->Size != int64_t(found->Out.size()))
          fail("the search did not take the block the tests' decoder finds first, at " + Hex(found->Offset).toStdString());
        if (v->Offset != page || v->LastFoundOffset != v->Offset) fail("the view did not move to the block found");
        ++blockCounts_.Found;
        const int64_t size = int64_t(found->Out.size());
        expected = QStringLiteral("Μπλοκ %1 στη θέση %2: %3 bytes συμπιεσμένο, %4 bytes (%5 πλακίδια) αποσυμπιεσμένο")
                       .arg(TypeName(found->Type), Hex(found->Offset), Count(found->Length), Count(size),
                            Count(size / s->BytesPerTile));
        if (page != found->Offset)
          expected += QStringLiteral(" · η σελίδα αρχίζει όσο πιο κοντά γίνεται, στη θέση %1").arg(Hex(page));
        expected += QStringLiteral(" · Enter: άνοιγμα");
      }
      // Enter right after it may say something else.
      if (note != expected && !effects_.BlockOpening)
        fail("the search's note is '" + note.toStdString() + "', not '" + expected.toStdString() + "'");
    }
    if (const auto& o = effects_.BlockOpening; o && open.count(o->ViewId)) {
      const TChildForm* v = open.at(o->ViewId);
      const auto fail = [&](const std::string& what) { failures.push_back(Describe(v) + ": " + what); };
      std::vector<const TChildForm*> opened;
      for (const auto& [id, w] : open)
        if (!views_.count(id)) opened.push_back(w);
      const std::optional<ReferenceBlock> found = ReferenceBlockAt(test::RomBytes(v), o->At, o->BytesPerTile);
      const auto known = o->OpenBlocks.find(o->At);
      if (!found) {
        if (!opened.empty()) fail("Enter opened a view where the tests' decoder finds no block");
        const QString expected =
            QStringLiteral("Δεν υπάρχει συμπιεσμένο μπλοκ στη θέση %1· το F4 βρίσκει το επόμενο").arg(Hex(o->At));
        if (note != expected) fail("Enter's note is '" + note.toStdString() + "', not '" + expected.toStdString() + "'");
      } else if (known != o->OpenBlocks.end()) {
        if (!opened.empty()) fail("Enter opened a second view of a block");
        if (IdOf(MainForm->ActiveMDIChild()) != known->second) fail("the open view of the block did not come to the front");
      } else if (opened.size() != 1 || opened[0]->BlockParent != v || !opened[0]->Block ||
                 opened[0]->Block->Offset != o->At) {
        fail("Enter on the block at " + Hex(o->At).toStdString() + " did not open its view");
      } else if (MainForm->ActiveMDIChild() != opened[0]) {
        fail("the new view of the block is not the active one");
      }
    }
  }

  // Every block view names its parent and its block, and lives while its
  // parent does. With no edits it holds what its stream decodes to now,
  // unless it was told that the stream changed (and then no longer decodes);
  // it is told once, after a write there, until it reads the block again or
  // writes it back. Its save asks over such a change only when it was told,
  // and a refused save leaves the parent's room as it was.
  void CheckBlockViews(const std::map<int, TChildForm*>& open, const std::map<int, RoomWrite>& roomsWritten,
                       std::vector<std::string>& failures) {
    for (auto& [id, m] : views_) {
      if (m.ParentId < 0 || !open.count(id)) continue;
      const TChildForm* v = open.at(id);
      const auto fail = [&](const std::string& what) {
        failures.push_back(Describe(v) + "#" + std::to_string(id) + ": " + what);
      };
      if (!open.count(m.ParentId) || open.at(m.ParentId) != v->BlockParent) {
        fail("a block view outlived its parent, or names another");
        continue;
      }
      const TChildForm* parent = v->BlockParent;
      const Bytes now = test::RomBytes(v);
      const std::optional<test::ReferenceDecode> decoded = DecodedAt(test::RomBytes(parent), m.BlockOffset, m.BlockType);
      const bool holdsTheStream = decoded && decoded->Out == now;
      // Read again, the room is the new stream's (unless a write after that
      // broke it, and it was told); else it stays that of the stream it was
      // read from, however short the streams its saves wrote.
      const bool newRoom = (m.ReadNow || m.MayHaveReadNow) &&
                           (holdsTheStream ? v->Block->Length == int64_t(decoded->Used) : true);
      if (!v->IsBlockView() || v->Block->Offset != m.BlockOffset || TypeByte(v->Block->Type) != m.BlockType ||
          (v->Block->Length != m.BlockLength && !newRoom))
        fail("its block's place, type or room is not the stream's it was read from");
      if (newRoom) m.BlockLength = v->Block->Length;
      if (!v->FileName.isEmpty()) fail("a block view with a file name");
      if (v->Title() != TitleOf(v))
        fail("its title is '" + v->Title().toStdString() + "', not '" + TitleOf(v).toStdString() + "'");

      const QString changed = QStringLiteral("Το %1 του '%2' άλλαξε από άλλο παράθυρο").arg(BlockNameOf(m), TitleOf(parent));
      const QString refused = QStringLiteral("Πρόβλημα: το %1 δεν γράφτηκε στο '%2': ").arg(BlockNameOf(m), TitleOf(parent));
      int told = 0;
      // Two views of one file may each hold a view of the same block, under
      // the same title: a message then names either, so it is counted as
      // this view's but proves nothing against it.
      bool titleShared = false;
      for (const auto& [otherId, other] : open)
        titleShared = titleShared || (otherId != id && other->IsBlockView() && TitleOf(other) == TitleOf(v));
      const auto failUnlessShared = [&](const std::string& what) {
        if (!titleShared) fail(what);
      };
      for (const auto& shown : test::Scripted().Messages) {
        if (!shown.Text.startsWith(changed) && !shown.Text.startsWith(refused)) continue;
        const unsigned icon = shown.Flags & MB_ICONMASK;
        if (icon == MB_ICONWARNING) {
          ++told;
          ++blockCounts_.Told;
          if (!roomsWritten.count(id) || !roomsWritten.at(id).MayHave)
            failUnlessShared("told that its stream changed, with no write there");
        } else if (icon == MB_ICONQUESTION) {
          if (!m.WasTold && told == 0) failUnlessShared("its save asks over a change it was not told of");
        } else if (icon == MB_ICONERROR) {
          if (!v->Modified) failUnlessShared("its save was refused, and it is not modified");
          ++blockCounts_.Refused;
          bool others = false;
          for (int saving : effects_.BlockSaves)
            others = others || (saving != id && views_.count(saving) && views_.at(saving).ParentId == m.ParentId);
          if (roomsWritten.count(id) && roomsWritten.at(id).ChangedByBlockSave && !others)
            failUnlessShared("its save was refused, but its stream's room in the parent changed");
        }
      }
      // Told again only after reading the block again or writing it back in this step.
      const bool cleared = m.ReadNow || m.SavedNow || (m.MayHaveReadNow && holdsTheStream);
      if (!cleared && told > (m.WasTold ? 0 : 1)) failUnlessShared("told twice that its stream changed");
      const bool stillTold = m.WasTold && !cleared;
      if (v->Modified) {
        m.Told = stillTold || told > 0;
      } else if (holdsTheStream) {
        m.Told = false;
      } else {
        if (!stillTold && told == 0)
          fail(m.ReadNow ? "read its block again, but holds other bytes than the stream there decodes to"
                         : "unmodified and never told of a change, it holds other bytes than its stream decodes to");
        m.Told = true;
      }
    }
  }

  // The close of a view asks about its block views first: the view's own
  // question comes after theirs, and a view that stays keeps them all.
  void CheckCloseOrder(const std::map<int, TChildForm*>& open, std::vector<std::string>& failures) const {
    if (!effects_.CloseTarget) return;
    const Effects::Member& target = *effects_.CloseTarget;
    std::vector<QString> questions;
    for (const auto& shown : test::Scripted().Messages)
      if (shown.Flags == unsigned(MB_YESNOCANCEL | MB_ICONQUESTION)) questions.push_back(shown.Text);
    const auto at = [&](const QString& title) {
      const auto found = std::find(questions.begin(), questions.end(), QStringLiteral(" Αποθήκευση του %1?").arg(title));
      return found == questions.end() ? -1 : int(found - questions.begin());
    };
    const int targetAt = at(target.Title);
    for (const Effects::Member& block : effects_.CloseFamily) {
      if (block.Modified && targetAt >= 0 && (at(block.Title) < 0 || at(block.Title) > targetAt))
        failures.push_back(target.Title.toStdString() + ": its close asked about it before its block view " +
                           block.Title.toStdString());
      if (open.count(target.Id) && !open.count(block.Id))
        failures.push_back(target.Title.toStdString() + ": stays open, but its block view " +
                           block.Title.toStdString() + " closed");
    }
  }

  void CheckViews(const std::map<int, TChildForm*>& open, const std::set<std::string>& savedFiles,
                  bool errorShown, const std::map<int, RoomWrite>& roomsWritten, std::vector<std::string>& failures) {
    for (const auto& [id, v] : open) {
      const std::string name = Describe(v) + "#" + std::to_string(id);
      const auto fail = [&](const std::string& what) { failures.push_back(name + ": " + what); };
      // Geometry.
      if (v->RomSize != int32_t(v->Rom.size())) fail("RomSize is not the size of its bytes");
      if (v->Cols < 8 || v->Cols > 64 || v->Rows < 8 || v->Rows > 64)
        fail("a page of " + std::to_string(v->Cols) + " x " + std::to_string(v->Rows) + " tiles");
      if (v->BytesPerTile != FormatInfo(v->TileFormat).BytesPerTile || v->BytesPerRow != v->BytesPerTile * v->Cols ||
          v->BytesPerPage != v->BytesPerRow * v->Rows)
        fail("page sizes do not follow from the format and the page");
      // A block's bytes have no header to skip: its page may start at 0.
      const int32_t lowest = v->IsBlockView() ? 0 : ScrollMinimum(v->TileFormat, {v->RomData, size_t(v->RomSize)});
      const ScrollRange expected = PageScrollRange(v->RomSize, v->BytesPerPage, lowest);
      const ScrollRange range = v->Range();
      if (range.Min != expected.Min || range.Max != expected.Max)
        fail("scroll range " + std::to_string(range.Min) + ".." + std::to_string(range.Max) + ", not " +
             std::to_string(expected.Min) + ".." + std::to_string(expected.Max));
      if (v->Offset < range.Min || v->Offset > range.Max) fail("Offset " + std::to_string(v->Offset) + " outside the scroll range");
      if (v->ScrollBar->value() != v->Offset) fail("the scroll bar is not at Offset");
      if (v->SelShown && (v->SelLeft < 0 || v->SelTop < 0 || v->SelRight > v->Cols || v->SelBottom > v->Rows ||
                          v->SelLeft >= v->SelRight || v->SelTop >= v->SelBottom))
        fail("selection " + std::to_string(v->SelLeft) + "," + std::to_string(v->SelTop) + ".." +
             std::to_string(v->SelRight) + "," + std::to_string(v->SelBottom) + " not inside the page");
      if (v->Placing && (!v->PastePanel || v->PastePanel->isHidden() || v->PasteCol < 0 || v->PasteRow < 0 ||
                         v->PasteCol >= v->Cols || v->PasteRow >= v->Rows))
        fail("a waiting block off its page");

      const Bytes now = test::RomBytes(v);
      auto known = views_.find(id);
      if (known == views_.end() && (v->IsBlockView() || v->FileName.isEmpty())) {
        NewBlockView(id, v, open, fail);
        continue;
      }
      if (known == views_.end()) {
        // A new view holds exactly its file's bytes.
        const std::string file = NameOf(v->FileName);
        if (!effects_.Opens) fail("a view appeared without an open");
        const auto f = files_.find(file);
        if (f == files_.end() || f->second != now) fail("opened with other bytes than its file's");
        if (v->Modified) fail("modified at opening");
        ViewModel m;
        m.View = v;
        m.FileExt = v->FileExt;
        m.Shadow = m.LastSaved = now;
        m.Data = v->RomData;
        views_[id] = m;
        continue;
      }
      ViewModel& m = known->second;
      // Another view's save changes the file under this one, which then asks
      // to read it again: a Yes makes it a view of the file as it is now.
      const std::string shownFile = NameOf(v->FileName);
      if (AskedToReload(v) && !v->Modified && files_.count(shownFile) && files_.at(shownFile) == now) {
        m.Data = v->RomData;
        m.FileExt = v->FileExt;
        m.Shadow = m.LastSaved = now;
        m.EditedSinceSave = false;
        continue;
      }
      // A block view may read its block again when its parent wrote over the
      // stream (the new buffer may even have the old one's address, after
      // two readings in one step).
      const auto room = roomsWritten.find(id);
      if (m.ParentId >= 0 && (v->RomData != m.Data || (room != roomsWritten.end() && room->second.MayHave &&
                                                       !m.WasModified && !v->Modified))) {
        BlockReadAgain(v, m, fail);
        continue;
      }
      if (v->RomData != m.Data) fail("the image buffer moved");
      const std::vector<Span> allowed = EditsOf(id);
      std::string outside = FirstDifference(now, m.Shadow, allowed);
      if (!outside.empty() && effects_.Saves.count(id) &&
          FirstDifference(now, SavedAfterEdits(m, now, allowed), allowed).empty())
        outside.clear();
      if (now.size() != m.Shadow.size()) fail("the image changed its size");
      else if (!outside.empty()) fail("bytes changed where this step edits nothing, first at " + outside);
      // An edit that wrote the same bytes still marks the view, and so does a
      // header fix that a failed save left behind.
      if (!allowed.empty() || (effects_.Saves.count(id) && now != m.Shadow)) m.EditedSinceSave = true;
      const bool changedNow = now != m.Shadow;
      m.Shadow = now;

      // A completed save: the file holds the bytes and the view is no longer modified.
      const std::string file = NameOf(v->FileName);
      if (effects_.Saves.count(id) && savedFiles.count(file) && !v->Modified && !errorShown) {
        m.LastSaved = now;
        m.EditedSinceSave = false;
      }
      // A completed save of a block view: its parent's bytes hold it now.
      if (effects_.BlockSaves.count(id) && (m.WasModified || changedNow) && !v->Modified) {
        m.LastSaved = now;
        m.EditedSinceSave = false;
        m.SavedNow = true;
        if (!v->BlockParent || !v->BlockParent->Modified) fail("its save left its parent unmodified");
        ++blockCounts_.Written;
      }
      if (now != m.LastSaved && !v->Modified)
        fail("its bytes differ from the last save but it is not modified, first at " +
             FirstDifference(now, m.LastSaved, {}));
      if (now == m.LastSaved && v->Modified && !m.EditedSinceSave) fail("modified without an edit");
    }
  }

  static bool AskedToReload(const TChildForm* v) {
    for (const auto& shown : test::Scripted().Messages)
      if (shown.Text.startsWith(QStringLiteral("Το αρχείο '%1' άλλαξε στο δίσκο").arg(v->FileName)) &&
          shown.Text.contains(QStringLiteral("Να ξαναδιαβαστεί;")))
        return true;
    return false;
  }

  void CheckToolWindows(const std::map<int, TChildForm*>& open, std::vector<std::string>& failures) const {
    const auto isOpen = [&](const TPaletteTarget* w) {
      for (const auto& [id, v] : open)
        if (static_cast<const TPaletteTarget*>(v) == w) return true;
      return false;
    };
    const auto fail = [&](const std::string& what) { failures.push_back(what); };
    if (EditForm->OwnerView && !isOpen(EditForm->OwnerView)) fail("the tile editor names a closed view");
    if (EditForm->HasTile) {
      if (!EditForm->OwnerView) fail("the tile editor holds a tile of no view");
      else if (EditForm->TileOffset < 0 ||
               int64_t(EditForm->TileOffset) + EditForm->BytesPerTile > EditForm->OwnerView->RomSize)
        fail("the tile editor's tile is not wholly inside its image");
      if (EditForm->BytesPerTile != FormatInfo(EditForm->TileFormat).BytesPerTile)
        fail("the tile editor's tile size does not follow from its format");
    }
    // What a window shows of a tile is never older than the tile's bytes.
    const auto decoded = [](const TOpenImage* view, int32_t offset, TTileFormat f) {
      TTileBitmap one = test::MakeTileBitmap(1, 1, f);
      test::DecodeCell(view->RomData + offset, one, 0, 0);
      return test::CellPixels(one, 0, 0);
    };
    if (EditForm->HasTile && EditForm->OwnerView && isOpen(EditForm->OwnerView) &&
        EditForm->OwnerView->HoldsTile(EditForm->TileOffset, EditForm->BytesPerTile)) {
      Bytes shown = test::CellPixels(EditForm->TileBitmap, 0, 0);
      for (uint8_t& p : shown) p = uint8_t(p & ((1 << EditForm->BitsPerPixel) - 1));
      if (shown != decoded(EditForm->OwnerView, EditForm->TileOffset, EditForm->TileFormat))
        fail("the tile editor shows other pixels than its tile's bytes");
    }
    for (const auto& row : ClipForm->Cells)
      for (const TArrangerCell& cell : row) {
        if (cell.Empty()) continue;
        if (!isOpen(cell.View)) {
          fail("an arranger cell names a closed view");
        } else if (cell.Offset < 0 || int64_t(cell.Offset) + cell.BytesPerTile > cell.View->RomSize) {
          fail("an arranger cell's tile is not wholly inside its image");
        } else {
          Bytes expected = decoded(cell.View, cell.Offset, cell.Format);
          for (uint8_t& p : expected) p = uint8_t(p | (cell.PaletteRow << cell.BitsPerPixel));
          if (test::CellPixels(ClipForm->TileBitmap, cell.Col, cell.Row) != expected)
            fail("an arranger cell's pixels are not its tile's bytes in its row");
        }
      }
    const TWorkspace& m = *Workspace;
    if (m.DragView && !isOpen(m.DragView)) fail("the drag source is a closed view");
    if (m.DragView && int64_t(m.DragOffset) + m.DragTile.BytesPerTile > m.DragView->RomSize)
      fail("the drag source's tile is not wholly inside its image");
    if (m.DropUndoView && !isOpen(m.DropUndoView)) fail("the drop undo names a closed view");
    if (m.DropUndoValid && (!m.DropUndoView || int64_t(m.DropUndoOffset) + m.DropUndoLength > m.DropUndoView->RomSize))
      fail("the drop undo is not inside its image");
    const TPaletteTarget* served = m.ActiveView();
    if (served && served != ClipForm && !isOpen(served)) fail("the tool windows serve a closed view");
    if (served && PalForm->Target() != served) fail("the palette window serves another window");
    if (served && PalForm->isVisible()) {
      const int32_t rowSize = PalForm->RowSize();
      if (served->FGIndex >= rowSize || served->BGIndex >= rowSize || served->PaletteRow < 0 ||
          served->PaletteRow >= 256 / rowSize)
        fail("the indexes or the row of the served window are outside its palette");
    }
    if (QApplication::overrideCursor()) fail("a drag cursor stays after the mouse was let go");
    if (QApplication::activeModalWidget()) fail("a modal dialog stays open");
    if (!unexpectedDialog_.empty()) fail("a dialog opened that no action asked for: " + unexpectedDialog_);
  }

  // Checks everything after a step; the failures, none when all holds.
  std::vector<std::string> CheckStep() {
    std::vector<std::string> failures;
    bool errorShown = false;
    for (const auto& shown : test::Scripted().Messages)
      if ((shown.Flags & MB_ICONMASK) == MB_ICONERROR) {
        errorShown = true;
        bool expected = effects_.ErrorsExpected;
        for (const QString& start : effects_.ExpectedErrors) expected = expected || shown.Text.startsWith(start);
        if (!expected)
          failures.push_back("an error was shown where none was expected: " + shown.Text.toStdString());
      }

    std::map<int, TChildForm*> open;
    for (TChildForm* v : OpenViews()) {
      if (IdOf(v) < 0) v->setProperty("soakId", ++lastId_);
      open[IdOf(v)] = v;
    }

    // The folder: each file holds its old bytes or those of a completed save.
    std::set<std::string> changed;
    const std::map<std::string, Bytes> disk = ReadFolder(failures);
    for (const auto& [name, bytes] : disk) {
      const auto known = files_.find(name);
      if (known != files_.end() && known->second == bytes) continue;
      bool matched = false;
      for (const Effects::Write& w : effects_.Writes) {
        const bool named = w.Name.empty() ? EndsWith(Lower(name), ".vrp") : w.Name == name;
        if (named && WriteMatches(w, bytes, open)) matched = true;
      }
      if (!matched) {
        std::string where;
        if (known != files_.end()) where = ", first at " + FirstDifference(bytes, known->second, {});
        for (const Effects::Write& w : effects_.Writes)
          if (const ViewModel* m = ModelOf(w.ViewId); m && w.Name == name && w.What == Effects::Kind::Image)
            where += "; from its view's bytes at " + FirstDifference(bytes, m->Shadow, {});
        failures.push_back("the file " + name + (known == files_.end() ? " appeared" : " changed") +
                           " without a completed save of those bytes" + where);
        continue;
      }
      files_[name] = bytes;
      changed.insert(name);
    }
    for (const auto& [name, bytes] : files_)
      if (!disk.count(name)) failures.push_back("the file " + name + " vanished");
    // A save of the bytes the file already held changes nothing on disk.
    std::set<std::string> saved = changed;
    for (const Effects::Write& w : effects_.Writes)
      if (w.What == Effects::Kind::Image && disk.count(w.Name)) {
        const auto view = open.find(w.ViewId);
        if (view != open.end() && disk.at(w.Name) == test::RomBytes(view->second)) saved.insert(w.Name);
      }

    CheckBlockActions(open, failures);
    const std::map<int, RoomWrite> roomsWritten = RoomsWritten(open);
    CheckViews(open, saved, errorShown, roomsWritten, failures);
    CheckBlockViews(open, roomsWritten, failures);
    for (auto it = views_.begin(); it != views_.end();) {
      if (open.count(it->first)) {
        ++it;
        continue;
      }
      if (!effects_.Closes) failures.push_back("a view closed without a close: " + it->second.Name);
      it = views_.erase(it);
    }
    for (auto& [id, m] : views_) {
      m.Name = Describe(open.at(id));
      m.WasModified = open.at(id)->Modified;
      m.WasTold = m.Told;
      m.ReadNow = m.MayHaveReadNow = m.SavedNow = false;
    }
    CheckCloseOrder(open, failures);
    CheckToolWindows(open, failures);
    return failures;
  }

  // The test's own driver.
  void Run() {
    const soak::Settings settings = soak::ReadSettings();
    runSeed = settings.Seed;
#ifdef VORBELLE_SOAK_SANITIZED
    __sanitizer_set_death_callback(PrintRecentSteps);
#endif
    std::printf("soak: seed %llu, %lld actions\n", static_cast<unsigned long long>(settings.Seed),
                static_cast<long long>(settings.Actions));
    std::fflush(stdout);
    CheckStep();  // the model takes the folder as it is
    const auto started = std::chrono::steady_clock::now();
    int64_t ran = 0;
    for (int64_t step = 0; step < settings.Actions; ++step) {
      if (settings.Skipped(step)) continue;
      Rng rng = Rng::ForStep(settings.Seed, step);
      effects_ = Effects{};
      note_.str("");
      test::Scripted().Reset();
      test::Scripted().Tick = tick_;  // the clock never goes back
      const Action& action = PickAction(rng);
      note_ << "step " << step << ": ";
      recentSteps.push_back(note_.str() + action.Name + "...");
      if (recentSteps.size() > kRecentSteps) recentSteps.pop_front();
      if (settings.Trace) {
        std::fprintf(stderr, "%s\n", recentSteps.back().c_str());
        std::fflush(stderr);
      }
      rng_ = &rng;
      unexpectedDialog_.clear();
      (this->*action.Run)(rng);
      hand_.ReleaseAll();
      tick_ = test::Scripted().Tick + 1000;
      ProcessEvents();
      rng_ = nullptr;
      recentSteps.back() = note_.str();
      if (settings.Trace) {
        std::fprintf(stderr, "  %s\n", recentSteps.back().c_str());
        std::fflush(stderr);
      }
      ++ran;
      const std::vector<std::string> failures = CheckStep();
      if (!failures.empty()) {
        std::ostringstream report;
        report << "soak finding at step " << step << " (seed " << settings.Seed << "):\n";
        for (const std::string& f : failures) report << "  " << f << "\n";
        for (const auto& shown : test::Scripted().Messages)
          report << "  shown: " << shown.Text.toStdString() << "\n";
        report << "the last steps:\n";
        for (const std::string& s : recentSteps) report << "  " << s << "\n";
        report << "replay: VORBELLE_SOAK_SEED=" << settings.Seed << " VORBELLE_SOAK_ACTIONS=" << step + 1
               << "; shrink with VORBELLE_SOAK_SKIP=<ranges of steps to leave out>\n";
        ADD_FAILURE() << report.str();
        return;
      }
      if (ran % 1000 == 0) {
        std::printf("soak: %lld steps\n", static_cast<long long>(ran));
        std::fflush(stdout);
      }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("soak: %lld actions from seed %llu without a finding in %.1f s\n", static_cast<long long>(ran),
                static_cast<unsigned long long>(settings.Seed), seconds);
    std::printf("soak: compressed blocks: %d found, %d views opened, %d saves written, %d refused, "
                "%d read again, %d told of a change\n",
                blockCounts_.Found, blockCounts_.Opened, blockCounts_.Written, blockCounts_.Refused,
                blockCounts_.ReadAgain, blockCounts_.Told);
  }

  Hand hand_;
  Effects effects_;
  std::ostringstream note_;
  std::map<int, ViewModel> views_;
  std::map<std::string, Bytes> files_;
  std::vector<std::string> images_, pictures_, palettes_, folders_;
  std::vector<std::string> plantedImages_;  // those with compressed blocks written into them
  // What the run did with compressed blocks, for its last line.
  struct {
    int Found = 0, Opened = 0, Written = 0, Refused = 0, ReadAgain = 0, Told = 0;
  } blockCounts_;
  int lastId_ = 0;
  bool dragMayDrop_ = false;
  QTimer popupWatch_;
  QPointer<QWidget> answering_;  // the popup or dialog already answered
  bool answered_ = false;        // and its answer has been given
  Rng* rng_ = nullptr;  // the step's stream, for what answers the popups
  bool goToRunning_ = false;
  std::string unexpectedDialog_;
  uint32_t tick_ = 100000;
  int counter_ = 0;
};

TEST_F(MonkeySoak, RandomUserActionsKeepEveryImageAndFileSafe) { Run(); }

}  // namespace
}  // namespace vorbelle
