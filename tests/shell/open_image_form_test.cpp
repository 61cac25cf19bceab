// The main window at start-up, opening images into views, the main window's
// commands and the About box.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <set>

#include "arranger/clip_form.h"
#include "editor/edit_form.h"
#include "palette/pal_form.h"
#include "palette/palette_file.h"
#include "shell/about_form.h"
#include "shell/main_form.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"
#include "view/goto_form.h"

namespace vorbelle {
namespace {

using test::FormsTest;
using test::Scripted;

// Drives the main window through the scripted dialogs and message boxes of FormsTest and checks
// what opening an image changes: the view's format, offset and palette, the tool windows, the
// menus, the buttons and the status panels. Item, ItemsOf and VisibleMenuBar turn live menus into
// plain values that can be compared with tables. ExpectNoImageState describes the window without
// an image and is used at start-up, after failed opens and just before a successful one. A
// scripted answer has to be queued before the command that asks for it, since the dialogs answer
// from that queue.
struct Item {
  QString Caption;
  QKeySequence Shortcut;
  friend bool operator==(const Item&, const Item&) = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it when a comparison of items fails,
// so it has to stay in the namespace of Item. Without it the failure would show raw bytes instead
// of captions and shortcuts.
void PrintTo(const Item& item, std::ostream* os) {
  *os << '"' << item.Caption.toStdString() << "\" " << item.Shortcut.toString().toStdString();
}

// The items a menu shows, separators and the frame's list of views left out.
std::vector<Item> ItemsOf(const QMenu* menu) {
  // The list of views carries the viewList property, which is what tells its entries from the
  // fixed commands. A submenu counts as an item here, with its title as the caption and an empty
  // shortcut.
  std::vector<Item> items;
  for (const QAction* a : menu->actions())
    if (!a->isSeparator() && !a->property("viewList").toBool())
      items.push_back({a->text(), a->shortcut()});
  return items;
}

// The Window menu stays in the bar while no image is open and is merely hidden, so hidden actions
// have to be skipped to get the titles a user sees.
std::vector<QString> VisibleMenuBar() {
  std::vector<QString> titles;
  for (const QAction* a : MainForm->menuBar()->actions())
    if (a->isVisible()) titles.push_back(a->text());
  return titles;
}

QKeySequence Ctrl(Qt::Key key) { return QKeySequence(Qt::CTRL | key); }

class OpenImageForm : public FormsTest {
 protected:
  // The state both before the first image and after a failed open with no other view. Open stays
  // enabled, as it is the way out of this state; the other four buttons are disabled and the three
  // status panels are empty.
  void ExpectNoImageState() {
    EXPECT_FALSE(MainForm->WindowMenu->menuAction()->isVisible());
    EXPECT_FALSE(PalForm->isVisible());
    EXPECT_FALSE(ClipForm->isVisible());
    EXPECT_FALSE(EditForm->isVisible());
    for (QToolButton* b : {MainForm->SaveSpdBtn, MainForm->ZoomInSpdBtn, MainForm->ZoomOutSpdBtn,
                           MainForm->GridSpdBtn})
      EXPECT_FALSE(b->isEnabled()) << b->toolTip().toStdString();
    EXPECT_TRUE(MainForm->OpenSpdBtn->isEnabled());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(MainForm->StatusPanel(i), QString()) << i;
    EXPECT_EQ(Workspace->ActiveView(), nullptr);
  }
};

TEST_F(OpenImageForm, StartsWithSixWindowsInOrderAndNoImage) {
  ASSERT_TRUE(MainForm && GotoForm && PalForm && EditForm && ClipForm && AboutForm);
  // The five other windows are the main window's, created one after another.
  const QObjectList& children = MainForm->children();
  // indexOf gives -1 for an object that is not a child. As the list is then checked to be sorted,
  // a first place of at least 0 proves that none of the five is missing.
  const std::vector<qsizetype> places = {children.indexOf(GotoForm), children.indexOf(PalForm),
                                         children.indexOf(EditForm), children.indexOf(ClipForm),
                                         children.indexOf(AboutForm)};
  EXPECT_GE(places.front(), 0);
  EXPECT_TRUE(std::is_sorted(places.begin(), places.end()));
  // In a sorted list equal places would be neighbours, so finding no equal pair means five
  // different windows.
  EXPECT_EQ(std::adjacent_find(places.begin(), places.end()), places.end());

  EXPECT_EQ(MainForm->windowTitle(), QStringLiteral("Vorbelle"));
  EXPECT_EQ(MainForm->MDIChildCount(), 0);
  EXPECT_FALSE(Workspace->ClipFull);
  EXPECT_FALSE(MainForm->CloseAccepted);
  EXPECT_FALSE(GotoForm->isVisible());
  EXPECT_FALSE(AboutForm->isVisible());
  ExpectNoImageState();
  EXPECT_EQ(VisibleMenuBar(),
            (std::vector<QString>{QStringLiteral("&Αρχείο"), QStringLiteral("&Βοήθεια")}));
}

TEST_F(OpenImageForm, ToolButtonsCarryTheirHints) {
  struct Case {
    // A pointer to member, so the table names the button and the loop reads it from the current
    // MainForm with the ->* operator.
    QToolButton* TMainForm::*button;
    const char* hint;
    bool enabledAtStart;
  };
  const Case cases[] = {
      {&TMainForm::OpenSpdBtn, "Άνοιγμα", true},
      {&TMainForm::SaveSpdBtn, "Αποθήκευση", false},
      {&TMainForm::ZoomInSpdBtn, "Μεγέθυνση", false},
      {&TMainForm::ZoomOutSpdBtn, "Σμίκρυνση", false},
      {&TMainForm::GridSpdBtn, "Πλέγμα", false},
  };
  for (const Case& c : cases) {
    QToolButton* b = MainForm->*c.button;
    ASSERT_NE(b, nullptr) << c.hint;
    EXPECT_EQ(b->toolTip(), QString::fromUtf8(c.hint));
    EXPECT_EQ(b->isEnabled(), c.enabledAtStart) << c.hint;
    EXPECT_FALSE(b->icon().isNull()) << c.hint;
  }
}

TEST_F(OpenImageForm, MainMenusHaveTheirCaptionsAndShortcuts) {
  struct Case {
    QMenu* menu;
    const char* title;
    std::vector<Item> items;
  };
  // Captions are compared with their ampersands, so a moved access key fails the test as well as a
  // changed word. An empty pair of braces stands for no shortcut.
  const Case cases[] = {
      {MainForm->FileMenu,
       "&Αρχείο",
       {{"Άνοι&γμα...", Ctrl(Qt::Key_O)},
        {"&Νέο...", Ctrl(Qt::Key_N)},
        {"&Κλείσιμο", {}},
        {"&Αποθήκευση", Ctrl(Qt::Key_S)},
        {"Αποθήκευση &ως...", {}},
        {"Εξαγωγή διόρθωσης...", {}},
        {"Έ&ξοδος", {}}}},
      {MainForm->WindowMenu,
       "&Παράθυρο",
       {{"&Παράθεση", {}},
        {"&Επικάλυψη", {}},
        {"&Τακτοποίηση", {}},
        {"Ε&λαχιστοποίηση", {}},
        {"&Κλείσιμο", {}}}},
      {MainForm->HelpMenu,
       "&Βοήθεια",
       {{"&Βοήθεια", QKeySequence(Qt::Key_F1)}, {"&Πληροφορίες για το πρόγραμμα", {}}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.menu->title(), QString::fromUtf8(c.title));
    EXPECT_EQ(ItemsOf(c.menu), c.items) << c.title;
  }
}

TEST_F(OpenImageForm, OpenCommandAsksWithItsDialogAndOpensTheChosenFile) {
  // A name left in the dialog from earlier use must not be proposed again; ProposedName below has
  // to be empty although this was set.
  MainForm->OpenROMDialog.FileName = QStringLiteral("left over");
  // An empty optional plays the user cancelling the dialog, after which no view may appear.
  Scripted().FileAnswers.push_back(std::nullopt);
  QTest::mouseClick(MainForm->OpenSpdBtn, Qt::LeftButton);
  ASSERT_EQ(Scripted().FileDialogs.size(), 1u);
  const auto& shown = Scripted().FileDialogs[0];
  EXPECT_EQ(shown.Kind, FileDialogKind::Open);
  EXPECT_EQ(shown.Title, QStringLiteral("Άνοιγμα"));
  EXPECT_EQ(shown.Filter,
            QStringLiteral("Όλα τα αρχεία|*.*|Όλα τα roms|*.ADF;*.BIN;*.GB;*.GBA;*.GBC;*.NES;*.NGP;"
                           "*.PCE;*.SMC;*.SMD;*.SMS;*.VB;*.XDF|Amiga|*.ADF|Gameboy/Gameboy color|"
                           "*.GB;*.GBC|Gameboy Advance|*.GBA|Genesis|*.SMD;*.BIN|NES|*.NES|NGPC|"
                           "*.NGP|PC Engine|*.PCE|Sega Master System|*.SMS|SNES|*.SMC|Virtual boy|"
                           "*.VB|X68000|*.XDF|Άλλα roms: SNES, Genesis, Game Gear|"
                           "*.SFC;*.MD;*.GEN;*.GG"));
  // The flags are compared as one value, so an option added to the dialog fails here just as a
  // missing one does.
  EXPECT_EQ(shown.Options, unsigned(ofHideReadOnly | ofPathMustExist | ofFileMustExist |
                                    ofNoReadOnlyReturn));
  EXPECT_EQ(shown.DefaultExt, QString());
  EXPECT_EQ(shown.ProposedName, QString());
  EXPECT_EQ(MainForm->OpenROMDialog.FilterIndex, 1);  // all files
  EXPECT_EQ(MainForm->MDIChildCount(), 0);  // cancelled

  const QString path = QString::fromStdString(dir.Write("pick.gb", test::RandomBytes(0x4000, 1)));
  Scripted().FileAnswers.push_back(path);
  MainForm->Open1->trigger();
  ASSERT_EQ(MainForm->MDIChildCount(), 1);
  EXPECT_EQ(MainForm->MDIChildren(0)->FileName, path);
  // The second dialog follows a cancelled one and must start without a proposed name too.
  EXPECT_EQ(Scripted().FileDialogs.back().ProposedName, QString());
}

TEST_F(OpenImageForm, ExtensionPicksTheFirstFormatAndThePaletteFileName) {
  struct Case {
    const char* name;
    TTileFormat format;
    const char* ext;
    const char* paletteName;
    int32_t minimum;
  };
  // The extension runs from the last dot of the file name, is put in upper case and keeps its dot.
  // For a.b.Nes that gives .NES and the palette a.b.VRP. A dot in a folder name does not count:
  // shots.v2/readme has no extension, and .VRP is added to the whole name. An extension without a
  // format of its own, such as .PCE or .BAK, falls back to tf1bpp.
  const Case cases[] = {
      {"GAME.gbc", tfGameBoy, ".GBC", "GAME.VRP", 0x150},
      {"GAME.BIN", tf1bpp, ".BIN", "GAME.VRP", 0},
      {"readme", tf1bpp, "", "readme.VRP", 0},
      {"Game.smc", tfSNES, ".SMC", "Game.VRP", 512},
      {"shots.v2/readme", tf1bpp, "", "shots.v2/readme.VRP", 0},
      {"a.b.Nes", tfNES, ".NES", "a.b.VRP", 0},
      {"x.gb", tfGameBoy, ".GB", "x.VRP", 0x150},
      {"x.vb", tfVirtualBoy, ".VB", "x.VRP", 0},
      {"x.ngp", tfNGPC, ".NGP", "x.VRP", 0},
      {"x.sms", tfSMS, ".SMS", "x.VRP", 0},
      {"x.SMD", tfGenesis, ".SMD", "x.VRP", 512},
      {"x.gba", tfGBA, ".GBA", "x.VRP", 0xC0},
      {"x.pce", tf1bpp, ".PCE", "x.VRP", 0},
      {"x.adf", tf1bpp, ".ADF", "x.VRP", 0},
      {"x.xdf", tf1bpp, ".XDF", "x.VRP", 0},
      {"x.sfc", tfSNES, ".SFC", "x.VRP", 512},
      {"x.md", tfGenesis, ".MD", "x.VRP", 512},
      {"x.Gen", tfGenesis, ".GEN", "x.VRP", 512},
      {"x.gg", tfSMS, ".GG", "x.VRP", 0},
      {"x.nes.bak", tf1bpp, ".BAK", "x.nes.VRP", 0},
      {".gb", tfGameBoy, ".GB", ".VRP", 0x150},  // the name is all extension
      {"dot.", tf1bpp, ".", "dot.VRP", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed for shots.v2/readme, whose folder does not exist yet. For the plain names the parent
    // is the temporary folder itself and the call changes nothing.
    std::filesystem::create_directories((dir.Path() / c.name).parent_path());
    // 0x10000 bytes is well above the largest minimum in the table, 512, so each view has room to
    // start at its minimum. Earlier views are not closed in this loop, so the status panel check
    // also shows that the newest view took over.
    TChildForm* view = Open(c.name, test::RandomBytes(0x10000, 7));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->TileFormat, c.format);
    EXPECT_EQ(view->FileExt, QString::fromUtf8(c.ext));
    EXPECT_EQ(view->PaletteFileName, PathOf(c.paletteName));
    EXPECT_TRUE(view->FormatItems[c.format]->isChecked());
    // The minimum keeps the view from scrolling into the bytes before it, and a fresh view starts
    // exactly there: 0x150 for x.gb, 0 for x.sms.
    EXPECT_EQ(view->ScrollBar->minimum(), c.minimum);
    EXPECT_EQ(view->Offset, c.minimum);
    EXPECT_FALSE(view->Modified);
    EXPECT_EQ(MainForm->StatusPanel(2), QString::fromUtf8(FormatInfo(c.format).StatusName));
  }
}

TEST_F(OpenImageForm, FileThatCannotBeOpenedGivesTheMessageAndNoView) {
  std::filesystem::create_directories(dir.Path() / "folder.gb");
  // One byte more than a 32-bit size holds (sparse, so nothing is written).
  dir.Write("huge.bin", {});
  // The shift is done in uintmax_t because 1 << 31 does not fit a 32-bit int. It gives 2147483648,
  // one above the limit that the message quotes.
  std::filesystem::resize_file(dir.Path() / "huge.bin", uintmax_t{1} << 31);
  dir.Write("file.gb", {1, 2, 3});
  // The target is relative and names the link itself, so resolving it goes round until the system
  // gives up with its error for too many links.
  std::filesystem::create_symlink("loop.gb", dir.Path() / "loop.gb");
  const QString missing = QStringLiteral("\n(το αρχείο ή ο φάκελός του δεν υπάρχει)");
  struct Case {
    QString name;
    bool otherOpen;
    QString why;  // the reason after the message
  };
  // Each row reaches a different reason or a different starting state. An empty name is reported
  // like a missing file, file.gb/inner.gb uses a regular file as if it were a folder, and
  // /dev/zero exists but has no end to read to. The row with otherOpen checks that a failure
  // leaves an open view alone.
  const Case cases[] = {
      {PathOf("gone.gb"), false, missing},
      {PathOf("no/such/dir/gone.smc"), false, missing},
      {PathOf("folder.gb"), false, QStringLiteral("\n(στη θέση του αρχείου υπάρχει φάκελος)")},  // a folder is no image
      {PathOf("huge.bin"), false, QStringLiteral(", γιατί είναι πολύ μεγάλο (πάνω από 2.147.483.647 bytes)")},
      {QString(), false, missing},
      {PathOf("gone.gb"), true, missing},
      {PathOf("file.gb/inner.gb"), false, QStringLiteral("\n(ένα μέρος της διαδρομής δεν είναι φάκελος)")},
      {PathOf("loop.gb"), false,
       QStringLiteral("\n(η διαδρομή έχει πάρα πολλούς συμβολικούς συνδέσμους (ίσως κύκλο))")},
      {QStringLiteral("/dev/zero"), false, QStringLiteral("\n(δεν είναι κανονικό αρχείο)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString() + (c.otherOpen ? " with another view" : ""));
    // The files made above must outlive this restart, as the rows refer to them. The restart also
    // empties the scripted messages, which is why exactly one is expected in each round.
    TearDown();  // each case starts from a fresh start-up
    SetUp();
    TChildForm* other = nullptr;
    if (c.otherOpen) {
      other = Open("other.bin", test::RandomBytes(4096, 3));
      ASSERT_NE(other, nullptr);
    }
    // A copy taken before the failing open. A reference to the view's own buffer would compare it
    // with itself and could not show a change.
    const std::vector<uint8_t> otherBytes =
        other ? std::vector<uint8_t>(other->Rom.begin(), other->Rom.end()) : std::vector<uint8_t>{};
    const QString panel0 = MainForm->StatusPanel(0);

    EXPECT_EQ(OpenPath(c.name), nullptr);
    // Lets pending window events run first, so that the checks see the settled state and not one
    // that a queued activation would still alter.
    ProcessEvents();
    ASSERT_EQ(Scripted().Messages.size(), 1u);
    const auto& m = Scripted().Messages[0];
    // Each with its reason; a file past the size limit says so.
    EXPECT_EQ(m.Text.toStdString(),
              (QStringLiteral("Πρόβλημα: το αρχείο '") + c.name + QStringLiteral("' δεν ανοίγει") + c.why).toStdString());
    EXPECT_EQ(m.Caption, QStringLiteral("Vorbelle"));
    EXPECT_EQ(m.Flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(MainForm->MDIChildCount(), c.otherOpen ? 1 : 0);
    // A failed open must not leave a busy cursor or a client area that no longer repaints.
    EXPECT_EQ(MainForm->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(MainForm->MdiArea->updatesEnabled());
    if (c.otherOpen) {
      // The view that was open stays the active one for both the workspace and the main window,
      // with its bytes, its size panel and the tool windows as they were.
      EXPECT_EQ(Workspace->ActiveView(), other);
      EXPECT_EQ(MainForm->ActiveMDIChild(), other);
      EXPECT_EQ(other->Rom, otherBytes);
      EXPECT_TRUE(MainForm->WindowMenu->menuAction()->isVisible());
      EXPECT_TRUE(MainForm->GridSpdBtn->isEnabled());
      EXPECT_TRUE(PalForm->isVisible());
      EXPECT_EQ(MainForm->StatusPanel(0), panel0);
    } else {
      ExpectNoImageState();
    }
  }
}

TEST_F(OpenImageForm, SizePanelCountsWholeKilobytes) {
  // The size is divided by 1024 and rounded down: 1023 bytes show as 0K, 1024 as 1K and 1048576 as
  // 1024K. An empty file is no error and opens as a view with RomSize 0.
  const std::pair<size_t, const char*> cases[] = {
      {0, "0K"}, {1000, "0K"}, {1023, "0K"}, {1024, "1K"}, {1048576, "1024K"}};
  for (const auto& [size, text] : cases) {
    SCOPED_TRACE(size);
    TChildForm* view = Open("size.bin", std::vector<uint8_t>(size, 0x5A));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->RomSize, int32_t(size));
    EXPECT_EQ(MainForm->StatusPanel(0), QString::fromUtf8(text));
  }
}

TEST_F(OpenImageForm, SuccessfulOpenEntersTheImagesOpenState) {
  // Confirms the starting point, so that the checks after the open prove a change and not a state
  // that was there before.
  ExpectNoImageState();
  TChildForm* view = Open("Pic.gb", test::RandomBytes(0x8000, 11));
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(MainForm->WindowMenu->menuAction()->isVisible());
  EXPECT_TRUE(PalForm->isVisible());
  EXPECT_TRUE(ClipForm->isVisible());
  EXPECT_TRUE(EditForm->isVisible());
  for (QToolButton* b : {MainForm->OpenSpdBtn, MainForm->ZoomInSpdBtn, MainForm->ZoomOutSpdBtn,
                         MainForm->GridSpdBtn})
    EXPECT_TRUE(b->isEnabled()) << b->toolTip().toStdString();
  // Save, as File > Save, waits for the first edit.
  EXPECT_FALSE(MainForm->SaveSpdBtn->isEnabled());
  EXPECT_EQ(MainForm->StatusPanel(0), QStringLiteral("32K"));
  // A Game Boy image starts at 0x150, which is 336 bytes into 32768, or about 1%. The offset is
  // shown as eight hexadecimal digits.
  EXPECT_EQ(MainForm->StatusPanel(1), QStringLiteral("Offset: 00000150 (1%)"));
  EXPECT_EQ(MainForm->StatusPanel(2), QStringLiteral("Game Boy [2BPP]"));
  // The loading text is still held here once the open has finished; the three panels are kept
  // apart from it.
  EXPECT_EQ(MainForm->StatusSimpleText, QStringLiteral("Φόρτωση ROM..."));
  EXPECT_EQ(MainForm->cursor().shape(), Qt::ArrowCursor);
  EXPECT_TRUE(MainForm->MdiArea->updatesEnabled());
  EXPECT_EQ(test::ShownCaption(view), QStringLiteral("Pic.gb"));
  EXPECT_EQ(test::ShownCaption(MainForm->SubWindowOf(view)), QStringLiteral("Pic.gb"));
  EXPECT_EQ(Workspace->ActiveView(), view);
  EXPECT_EQ(MainForm->ActiveMDIChild(), view);
  EXPECT_TRUE(view->OnActivateSet);
  // The palette window serves the new view.
  EXPECT_EQ((&PalForm->Target()->Palette), &view->Palette);
  EXPECT_EQ((&PalForm->Target()->ColourTable()), &view->TileBitmap);
  EXPECT_EQ(PalForm->Target()->PaletteBitsPerPixel(), 2);
  // The number of entries does not follow from the pixel depth: a view of 2 bits per pixel still
  // offers 256.
  EXPECT_EQ(PalForm->Target()->PaletteEntryCount(), 256);
}

TEST_F(OpenImageForm, ViewMenusMergeBetweenFileAndWindow) {
  TChildForm* first = Open("one.bin", test::RandomBytes(4096, 1));
  TChildForm* second = Open("two.bin", test::RandomBytes(4096, 2));
  ASSERT_TRUE(first && second);
  const std::vector<QString> bar = {
      QStringLiteral("&Αρχείο"), QStringLiteral("&Επεξεργασία"), QStringLiteral("&Εμφάνιση"),
      QStringLiteral("&Παλέτα "), QStringLiteral("Συ&μπίεση"), QStringLiteral("&Παράθυρο"),
      QStringLiteral("&Βοήθεια")};
  EXPECT_EQ(VisibleMenuBar(), bar);
  const QList<QAction*> menus = MainForm->menuBar()->actions();
  // Guards the fixed indexes below. Place 0 is the File menu and places 1 to 4 belong to the
  // active view.
  ASSERT_GE(menus.size(), 5);
  // Both views have menus with the same titles, so the titles cannot tell whose menu is shown.
  // Comparing the actions proves that the menus of the view opened last are in the bar.
  EXPECT_EQ(menus[1], second->Edit1->menuAction());
  EXPECT_EQ(menus[3], second->Palette1->menuAction());
  EXPECT_EQ(menus[4], second->Compression1->menuAction());

  // Activating the other view has to exchange the merged menus while the row of titles stays the
  // same.
  MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(first));
  EXPECT_EQ(VisibleMenuBar(), bar);
  EXPECT_EQ(MainForm->menuBar()->actions()[2], first->Window1->menuAction());
  EXPECT_EQ(Workspace->ActiveView(), first);
  EXPECT_EQ(MainForm->StatusPanel(1), QStringLiteral("Offset: 00000000 (0%)"));
}

TEST_F(OpenImageForm, ViewMenusHaveTheirCaptionsAndShortcuts) {
  TChildForm* view = Open("menus.bin", test::RandomBytes(4096, 1));
  ASSERT_NE(view, nullptr);
  struct Case {
    QMenu* menu;
    const char* title;
    std::vector<Item> items;
  };
  // Submenus appear twice: as an item of their parent and as a row of their own, as with Size1
  // inside Window1. Trailing blanks in the captions are part of the compared text. Qt::Key_Enter
  // is the Enter key of the keypad; the main one would be Qt::Key_Return.
  const Case cases[] = {
      {view->Edit1,
       "&Επεξεργασία",
       {{"&Αναίρεση", Ctrl(Qt::Key_Z)},
        {"&Αντιγραφή", Ctrl(Qt::Key_C)},
        {"&Επικόλληση", Ctrl(Qt::Key_V)},
        {"Επαναφορά επιλογής", {}},
        {"&Εύρεση με διεύθυνση offset...", Ctrl(Qt::Key_G)},
        {"Εύρεση &ξανά ", QKeySequence(Qt::Key_F3)},
        {"&Εισαγωγή γραφικών", {}},
        {"&Εξαγωγή γραφικών ", {}},
        {"Καθαρισμός προχείρου", {}}}},
      {view->Window1,
       "&Εμφάνιση",
       {{"&Μεγέθυνση", {}},
        {"&Μορφή ", {}},
        {"&Πλέγμα   ", {}},
        {"Αλλαγές", Ctrl(Qt::Key_D)},
        {"Επόμενη αλλαγή", QKeySequence(Qt::Key_F8)},
        {"Προηγούμενη αλλαγή", QKeySequence(Qt::SHIFT | Qt::Key_F8)}}},
      {view->Size1, "&Μεγέθυνση", {{"&1x", {}}, {"&2x", {}}, {"&3x", {}}, {"&4x", {}}}},
      {view->Format1,
       "&Μορφή ",
       {{"&1BPP", {}},
        {"&NES", {}},
        {"&Gameboy ", {}},
        {"&Virtual Boy", {}},
        {"NG&PC", {}},
        {"SNES &3BPP", {}},
        {"&SNES", {}},
        {"S&ega Master System", {}},
        {"&Genesis", {}},
        {"Gameboy &Advance", {}}}},
      {view->Palette1,
       "&Παλέτα ",
       {{"&Άνοιγμα παλέτας", {}},
        {"&Αποθήκευση παλέτας", {}},
        {"Αποθήκευση παλέτας &ως...", {}},
        {"&Τύπος", {}},
        {"&Χρώματα", {}},
        {"Μεταφορά στο πρόχειρο", {}}}},
      {view->Format2, "&Τύπος", {{"&RGB", {}}, {"&NES", {}}, {"&GBC", {}}, {"GB&A", {}}, {"&SNES", {}}}},
      {view->Entries1,
       "&Χρώματα",
       {{"&16", {}}, {"&32", {}}, {"&64", {}}, {"12&8", {}}, {"&256", {}}}},
      {view->Compression1,
       "Συ&μπίεση",
       {{"Επόμενο συμπιεσμένο μπλοκ", QKeySequence(Qt::Key_F4)},
        {"Προηγούμενο", QKeySequence(Qt::SHIFT | Qt::Key_F4)},
        {"Άνοιγμα συμπιεσμένου μπλοκ", QKeySequence(Qt::Key_Enter)}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.menu->title(), QString::fromUtf8(c.title));
    EXPECT_EQ(ItemsOf(c.menu), c.items) << c.title;
  }
  // The grid starts switched on and the display of changes switched off. ItemsOf does not cover
  // check marks, so they are tested here.
  EXPECT_TRUE(view->Gridlines1->isCheckable());
  EXPECT_TRUE(view->Gridlines1->isChecked());
  EXPECT_TRUE(view->Changes1->isCheckable());
  EXPECT_FALSE(view->Changes1->isChecked());
}

TEST_F(OpenImageForm, SameFileTwiceGivesTwoIndependentBuffers) {
  const std::vector<uint8_t> bytes = test::RandomBytes(8192, 5);
  const QString path = QString::fromStdString(dir.Write("twice.bin", bytes));
  TChildForm* first = OpenPath(path);
  TChildForm* second = OpenPath(path);
  ASSERT_TRUE(first && second);
  ASSERT_NE(first, second);
  // Opening one path twice must read it twice. Were the buffer shared, edits in one view would
  // show up in the other.
  EXPECT_NE(first->RomData, second->RomData);
  // XOR with 0xFF changes a byte whatever its value, so a single shared byte would be enough to
  // fail the comparison below.
  for (int32_t i = 0; i < first->RomSize; ++i) first->RomData[i] ^= 0xFF;
  EXPECT_EQ(second->Rom, bytes);
  // Editing the buffer must not reach the disk before a save.
  EXPECT_EQ(test::ReadFileBytes(path.toStdString()), bytes);
  EXPECT_EQ(test::ShownCaption(second), test::ShownCaption(first));
}

TEST_F(OpenImageForm, OnlyTheFirstOpenImageHandsItsPaletteToTheArranger) {
  TPalette own{};
  // The three channels run differently, so swapped channels or a shifted index would show: entry
  // 10 is {10, 245, 5}.
  for (size_t i = 0; i < own.size(); ++i) own[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)};
  // A palette file is found by the image's name with the extension replaced: own.bin picks up
  // own.VRP, while first.bin has none and gets DefaultPalette.
  dir.Write("own.VRP", WriteVrpFile(own, pfRGB, 256));
  dir.Write("own2.VRP", WriteVrpFile(own, pfRGB, 256));

  TChildForm* first = Open("first.bin", test::RandomBytes(4096, 1));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Palette, DefaultPalette);
  EXPECT_EQ(ClipForm->Palette, DefaultPalette);

  TChildForm* second = Open("own.bin", test::RandomBytes(4096, 2));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Palette, own);
  EXPECT_EQ(ClipForm->Palette, DefaultPalette);  // another view was open

  // With every view gone, the next image is the first again.
  MainForm->CloseAll1->trigger();
  ProcessEvents();
  ASSERT_EQ(MainForm->MDIChildCount(), 0);
  // This image has a palette file of its own, and the arranger still held DefaultPalette until
  // now. The match below can therefore come only from this open.
  ASSERT_NE(Open("own2.bin", test::RandomBytes(4096, 3)), nullptr);
  EXPECT_EQ(ClipForm->Palette, own);
}

TEST_F(OpenImageForm, FileMenuEnablesItsItemsFromTheActiveView) {
  // Open, New and Exit must be available in each of the three states, so the lambda checks them
  // itself and takes just the two values that vary.
  auto expectEnabled = [](bool save, bool closeAndSaveAs) {
    EXPECT_EQ(MainForm->Save1->isEnabled(), save);
    EXPECT_EQ(MainForm->Close1->isEnabled(), closeAndSaveAs);
    EXPECT_EQ(MainForm->SaveAs1->isEnabled(), closeAndSaveAs);
    for (QAction* a : {MainForm->Open1, MainForm->New1, MainForm->Exit1})
      EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
  };
  {
    SCOPED_TRACE("no view");
    // Called directly, as there is no menu event here; the next block goes through the real menu
    // instead.
    MainForm->FileMenuClick();
    expectEnabled(false, false);
  }
  TChildForm* view = Open("file.bin", test::RandomBytes(4096, 1));
  ASSERT_NE(view, nullptr);
  {
    SCOPED_TRACE("unmodified view, menu opened by the user");
    // Showing the menu is what brings its items up to date. popup returns at once, unlike exec, so
    // the menu can be hidden again right away and the items read.
    MainForm->FileMenu->popup(QPoint(0, 0));
    MainForm->FileMenu->hide();
    expectEnabled(false, true);
  }
  {
    SCOPED_TRACE("modified view");
    // Set by hand in place of an edit. The handler is then run again so that the items are worked
    // out from the new value.
    view->Modified = true;
    MainForm->FileMenuClick();
    expectEnabled(true, true);
  }
}

TEST_F(OpenImageForm, AboutBoxShowsModallyAgainAndAgain) {
  EXPECT_EQ(AboutForm->windowTitle(), QStringLiteral("Vorbelle, ελληνική μετάφραση"));
  EXPECT_EQ(AboutForm->size(), QSize(289, 252));
  EXPECT_EQ(AboutForm->Label1->text(), QStringLiteral("Vorbelle"));
  EXPECT_EQ(AboutForm->Label2->text(), QStringLiteral(" Έκδοση 1.1"));
  EXPECT_FALSE(AboutForm->Label3->text().isEmpty());
  EXPECT_EQ(AboutForm->Button1->text(), QStringLiteral("OK"));
  EXPECT_EQ(AboutForm->Button1->geometry(), QRect(104, 200, 75, 25));

  int shown = 0;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    bool wasModal = false;
    // Starts far off, so the distance check fails if the timer function never ran: 1000 + 1000 is
    // well above 8.
    QPoint centreOffset(1000, 1000);
    // Has to be queued before the box is shown, because showing it blocks until it is closed. The
    // timer fires inside the box's own event loop, looks at it there and closes it; without this
    // the test would hang. The locals can be captured by reference because this function is still
    // waiting at that point.
    QTimer::singleShot(0, AboutForm, [&] {
      wasModal = AboutForm->isVisible() && AboutForm->isModal() &&
                 QApplication::activeModalWidget() == AboutForm;
      centreOffset = AboutForm->geometry().center() - AboutForm->screen()->geometry().center();
      ++shown;
      // The rounds cover two ways to close the box and two ways to open it. Round 1 closes it
      // through the handler and the others by a mouse click; round 2 opens it from the menu and
      // the others through the handler.
      if (round == 1)
        AboutForm->Button1Click();
      else
        QTest::mouseClick(AboutForm->Button1, Qt::LeftButton);
    });
    if (round == 2)
      MainForm->About1->trigger();
    else
      MainForm->About1Click();
    EXPECT_TRUE(wasModal);
    // Centred on the screen (within its frame's margins), not over the main window.
    EXPECT_LE(centreOffset.manhattanLength(), 8) << centreOffset.x() << "," << centreOffset.y();
    // One run of the timer function per round shows that the box can be used again after closing
    // and did not return early.
    EXPECT_EQ(shown, round + 1);
    EXPECT_FALSE(AboutForm->isVisible());
    EXPECT_EQ(AboutForm->result(), int(QDialog::Accepted));
  }
}

TEST_F(OpenImageForm, HelpAsksForContext3002OfTheStartFolderFile) {
  const QString startFolder = QDir::currentPath();
  MainForm->Contents1->trigger();
  ASSERT_EQ(Scripted().HelpRequests.size(), 1u);
  EXPECT_EQ(Scripted().HelpRequests[0].File, startFolder + QStringLiteral("/vrb.hlp"));
  EXPECT_EQ(Scripted().HelpRequests[0].Context, 3002);
  EXPECT_TRUE(Scripted().Messages.empty());

  // The help file's place is fixed when the main window is created.
  ASSERT_TRUE(QDir::setCurrent(PathOf("")));
  // Makes the scripted help viewer report this reason, which the main window has to put in
  // brackets after its own message.
  Scripted().HelpProblem = QStringLiteral("το αρχείο ή ο φάκελός του δεν υπάρχει");
  MainForm->Contents1Click();
  // Restored before the assertions, since a failing ASSERT leaves the function and later tests
  // would then run in the wrong folder.
  QDir::setCurrent(startFolder);
  ASSERT_EQ(Scripted().HelpRequests.size(), 2u);
  // The current folder was a different one during the second request, yet the path still begins
  // with the start folder.
  EXPECT_EQ(Scripted().HelpRequests[1].File, startFolder + QStringLiteral("/vrb.hlp"));
  ASSERT_EQ(Scripted().Messages.size(), 1u);
  EXPECT_EQ(Scripted().Messages[0].Text.toStdString(),
            QStringLiteral("Πρόβλημα: το αρχείο βοήθειας '%1/vrb.hlp' δεν ανοίγει\n(το αρχείο ή ο φάκελός του δεν υπάρχει)")
                .arg(startFolder)
                .toStdString());
  EXPECT_EQ(Scripted().Messages[0].Caption, QStringLiteral("Vorbelle"));
  EXPECT_EQ(Scripted().Messages[0].Flags, MB_OK | MB_ICONERROR);
}

TEST_F(OpenImageForm, WindowMenuListsTheOpenViewsAndActivatesThem) {
  TChildForm* first = Open("one.bin", test::RandomBytes(4096, 1));
  TChildForm* second = Open("two.bin", test::RandomBytes(4096, 2));
  ASSERT_TRUE(first && second);
  // The list of views is filled in when the menu is shown, so it has to be shown once before its
  // actions are read.
  MainForm->WindowMenu->popup(QPoint(0, 0));
  MainForm->WindowMenu->hide();
  std::vector<QString> listed;
  std::vector<QAction*> items;
  for (QAction* a : MainForm->WindowMenu->actions())
    if (a->property("viewList").toBool()) {
      listed.push_back(a->text());
      items.push_back(a);
    }
  ASSERT_EQ(listed, (std::vector<QString>{QStringLiteral("&1 one.bin"), QStringLiteral("&2 two.bin")}));
  // The view opened last is the active one, and the check mark belongs to it. The entries are
  // numbered in the order of opening.
  EXPECT_FALSE(items[0]->isChecked());
  EXPECT_TRUE(items[1]->isChecked());
  items[0]->trigger();
  EXPECT_EQ(MainForm->ActiveMDIChild(), first);
  EXPECT_EQ(Workspace->ActiveView(), first);
  // Showing the menu again lists the views once, not twice.
  MainForm->WindowMenu->popup(QPoint(0, 0));
  MainForm->WindowMenu->hide();
  int count = 0;
  // The property is a bool and adds 1 for each list entry. Entries left over from the first
  // showing would make the count 4.
  for (QAction* a : MainForm->WindowMenu->actions()) count += a->property("viewList").toBool();
  EXPECT_EQ(count, 2);
}

TEST_F(OpenImageForm, WindowCommandsArrangeTheViews) {
  TChildForm* first = Open("one.bin", test::RandomBytes(0x10000, 1));
  TChildForm* second = Open("two.bin", test::RandomBytes(0x10000, 2));
  ASSERT_TRUE(first && second);
  QMdiSubWindow* a = MainForm->SubWindowOf(first);
  QMdiSubWindow* b = MainForm->SubWindowOf(second);

  MainForm->Tile1->trigger();
  EXPECT_FALSE(a->geometry().intersects(b->geometry()));
  for (TChildForm* view : {first, second}) {
    // Each view laid itself out again in whole cells.
    EXPECT_EQ((view->width() - 16) % view->CellWidth, 0);
    EXPECT_EQ(view->height() % view->CellHeight, 0);
    // The width is a whole number of columns plus 16 pixels that hold no cell, while the height is
    // whole rows alone. A tiled view therefore rounds the space it was given to full cells.
    EXPECT_EQ(view->size(), QSize(view->Cols * view->CellWidth + 16, view->Rows * view->CellHeight));
  }

  MainForm->Cascade1->trigger();
  // Cascading puts each later view further right and further down, so the second one lies beyond
  // the first on both axes.
  EXPECT_GT(b->pos().x(), a->pos().x());
  EXPECT_GT(b->pos().y(), a->pos().y());

  MainForm->MinimizeAll1->trigger();
  EXPECT_TRUE(a->isMinimized());
  EXPECT_TRUE(b->isMinimized());

  MainForm->ArrangeIcons1->trigger();
  const int bottom = MainForm->MdiArea->viewport()->height();
  // QRect::bottom is the last row inside the rectangle, one less than top plus height. Adding 1
  // gives the height of the client area exactly when the icon rests on its lower edge.
  EXPECT_EQ(a->geometry().bottom() + 1, bottom);
  EXPECT_EQ(b->geometry().bottom() + 1, bottom);
  EXPECT_FALSE(a->geometry().intersects(b->geometry()));
}

TEST_F(OpenImageForm, OpenedViewIsServedByTheTileEditor) {
  TChildForm* view = Open("edit.bin", test::RandomBytes(4096, 1));
  ASSERT_NE(view, nullptr);
  // Opening an image hands the view to the editor at once, but a tile has to be picked first;
  // until then HasTile is false and SpeedButton4 is disabled.
  EXPECT_EQ(EditForm->OwnerView, view);
  EXPECT_FALSE(EditForm->HasTile);  // no tile picked yet
  EXPECT_FALSE(EditForm->SpeedButton4->isEnabled());
}

// Two real images side by side; saved to $VORBELLE_SCREENSHOT when it is set.
TEST_F(OpenImageForm, ScreenshotOfTwoRealImages) {
  const auto gb = test::FixturePath("gb/m3_bgp_change.gb");
  const auto nes = test::FixturePath("nes/dpcmletterbox.nes");
  if (gb.empty() || nes.empty()) GTEST_SKIP() << "the folder of real images is absent";
  TChildForm* left = OpenPath(QString::fromStdString(gb.string()));
  TChildForm* right = OpenPath(QString::fromStdString(nes.string()));
  ASSERT_TRUE(left && right);
  QMdiSubWindow* leftSub = MainForm->SubWindowOf(left);
  QMdiSubWindow* rightSub = MainForm->SubWindowOf(right);
  leftSub->move(0, 0);
  // Placed by the frame's right edge plus a gap of 8, so that the views cannot overlap, which is
  // checked further down.
  rightSub->move(leftSub->frameGeometry().right() + 8, 0);
  ProcessEvents();

  EXPECT_EQ(left->TileFormat, tfGameBoy);
  EXPECT_EQ(left->Offset, 0x150);
  const std::vector<uint8_t> nesBytes = test::ReadFileBytes(nes);
  // Stops here if the file is shorter than its 16-byte header, as bytes 4 and 5 are read from it
  // below.
  ASSERT_GE(nesBytes.size(), 16u);
  EXPECT_EQ(right->TileFormat, tfNES);
  EXPECT_EQ(right->Offset, 16 + 8192 * int32_t{nesBytes[5]});
  // Scrolled to where the header says the character tiles begin.
  const int32_t characters = 16 + 16384 * int32_t{nesBytes[4]};
  right->MoveTo(characters);
  EXPECT_EQ(right->Offset, characters);
  // At the cell size of 24 pixels this is 16 by 16 cells: 16 * 24 = 384, and the width has the
  // further 16 pixels beside the cells.
  EXPECT_EQ(left->size(), QSize(400, 384));
  EXPECT_EQ(right->size(), QSize(400, 384));
  EXPECT_FALSE(leftSub->geometry().intersects(rightSub->geometry()));
  ProcessEvents();

  // Each view shows more than one colour inside its cells: real tiles were drawn.
  for (TChildForm* view : {left, right}) {
    const QImage part = view->grab().toImage();
    std::set<QRgb> colours;
    // Stops at 384 to leave out the strip beside the cells, and skips each row and column that is
    // a multiple of 24, where the grid is drawn. Grid or scroll bar colours would otherwise make
    // an empty view look drawn.
    for (int y = 1; y < 384; ++y)
      for (int x = 1; x < 384; ++x)
        if (x % 24 != 0 && y % 24 != 0) colours.insert(part.pixel(x, y));
    EXPECT_GE(colours.size(), 3u) << view->windowTitle().toStdString();
  }
  const QImage shot = MainForm->grab().toImage();
  if (const QByteArray target = qgetenv("VORBELLE_SCREENSHOT"); !target.isEmpty()) {
    EXPECT_TRUE(shot.save(QString::fromLocal8Bit(target)));
  }
}

}  // namespace
}  // namespace vorbelle
