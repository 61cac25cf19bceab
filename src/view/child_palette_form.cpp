// The view's palette: its encoding and entry count, palette files and the
// hand-over of colours to the palette window and the arranger.

#include <QActionGroup>
#include <QMenu>

#include "arranger/clip_form.h"
#include "image/file_name_ui.h"
#include "image/read_whole_file.h"
#include "image/system_error.h"
#include "palette/pal_form.h"
#include "palette/palette_file.h"
#include "palette/palette_row.h"
#include "platform/platform.h"
#include "image/read_whole_file.h"
#include "image/file_name_ui.h"
#include "shell/save_progress_ui.h"
#include "shell/main_form.h"
#include "shell/save_progress_ui.h"
#include "view/child_form.h"
#include "workspace/workspace.h"

namespace vorbelle {

namespace {

QAction* AddRadioItem(QMenu* menu, QActionGroup* group, const char* caption, int tag) {
  QAction* item = menu->addAction(QString::fromUtf8(caption));
  item->setCheckable(true);
  item->setData(tag);
  group->addAction(item);
  return item;
}

}  // namespace

void TChildForm::BuildPaletteMenu() {
  Palette1 = new QMenu(QStringLiteral("&Παλέτα "), this);
  Load1 = Palette1->addAction(QStringLiteral("&Άνοιγμα παλέτας"));
  Save1 = Palette1->addAction(QStringLiteral("&Αποθήκευση παλέτας"));
  SaveAs1 = Palette1->addAction(QStringLiteral("Αποθήκευση παλέτας &ως..."));
  connect(Load1, &QAction::triggered, this, [this] { Load1Click(); });
  connect(Save1, &QAction::triggered, this, [this] { Save1Click(); });
  connect(SaveAs1, &QAction::triggered, this, [this] { SaveAs1Click(); });
  Palette1->addSeparator();

  // Items of one group share Tag 2 (three names for one 15-bit encoding), so
  // the check is placed by SetPaletteFormat, not by the group.
  Format2 = Palette1->addMenu(QStringLiteral("&Τύπος"));
  auto* formatGroup = new QActionGroup(this);
  RGB1 = AddRadioItem(Format2, formatGroup, "&RGB", pfRGB);
  NES2 = AddRadioItem(Format2, formatGroup, "&NES", pfNES);
  GBC2 = AddRadioItem(Format2, formatGroup, "&GBC", pfBGR15);
  GBA2 = AddRadioItem(Format2, formatGroup, "GB&A", pfBGR15);
  SNES2 = AddRadioItem(Format2, formatGroup, "&SNES", pfBGR15);
  for (QAction* item : {RGB1, NES2, GBC2, GBA2, SNES2})
    connect(item, &QAction::triggered, this, [this, item] { RGB1Click(item); });

  Entries1 = Palette1->addMenu(QStringLiteral("&Χρώματα"));
  auto* countGroup = new QActionGroup(this);
  static const std::pair<const char*, int> kCounts[] = {
      {"&16", 16}, {"&32", 32}, {"&64", 64}, {"12&8", 128}, {"&256", 256}};
  for (size_t i = 0; i < EntriesItems.size(); ++i) {
    QAction* item = AddRadioItem(Entries1, countGroup, kCounts[i].first, kCounts[i].second);
    connect(item, &QAction::triggered, this, [this, item] { N161Click(item); });
    EntriesItems[i] = item;
  }
  // A new view has no check mark in either submenu.
  formatGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  countGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);

  Palette1->addSeparator();
  Transfertoclipboard1 = Palette1->addAction(QStringLiteral("Μεταφορά στο πρόχειρο"));
  connect(Transfertoclipboard1, &QAction::triggered, this, [this] { Transfertoclipboard1Click(); });
}

void TChildForm::SetPaletteFormat(TPaletteFormat f) {
  PaletteFormat = f;
  PaletteEntrySize = vorbelle::PaletteEntrySize(f);
  QAction* checked = f == pfNES ? NES2 : f == pfBGR15 ? SNES2 : RGB1;
  checked->setChecked(true);
}

void TChildForm::RGB1Click(QAction* sender) { SetPaletteFormat(TPaletteFormat(sender->data().toInt())); }

void TChildForm::CheckEntriesItem(int32_t count) {
  for (QAction* item : EntriesItems)
    if (item->data().toInt() == count) item->setChecked(true);
}

void TChildForm::N161Click(QAction* sender) {
  PaletteCount = sender->data().toInt();
  sender->setChecked(true);
  PaletteRow = 0;
  if (Workspace->ActiveView() == this) PalForm->RefreshPalette();
}

void TChildForm::RescalePaletteRowAndRefresh(int32_t oldBpp) {
  if (oldBpp != BitsPerPixel) PaletteRow = RescalePaletteRow(PaletteRow, oldBpp, BitsPerPixel);
  ShowOwnPaletteRow();
}

void TChildForm::ShowOwnPaletteRow() {
  if (Workspace->ActiveView() == this) {
    PalForm->RefreshPalette();
    return;
  }
  // The palette window serves another window: the view shows its row itself.
  WriteRowIntoColourTable(TileBitmap, Palette, 1 << BitsPerPixel, PaletteRow << BitsPerPixel);
  FormPaint();
}

// --- palette files ---

bool TChildForm::LoadPalette(const QString& name) { return ReadPalette(name) == PaletteLoad::Loaded; }

TChildForm::PaletteLoad TChildForm::ReadPalette(const QString& name) {
  constexpr PaletteLoad NotLoaded = PaletteLoad::NotLoaded;
  const PaletteFileKind kind = PaletteFileKindOf(NativeName(name));
  if (kind == PaletteFileKind::Unknown) return NotLoaded;
  // No more than its kind uses: a huge file beside the image is not read whole.
  const ReadResult read = ReadFileStart(NativeName(name), PaletteFileBytesUsed(kind));
  if (read.status != ReadResult::Status::Ok) return NotLoaded;
  // The whole file is parsed first: nothing is applied from a broken one.
  const ParsedPalette parsed = ParsePaletteFile(read.bytes, kind);
  switch (parsed.Error) {
    case PaletteParseError::None: break;
    case PaletteParseError::BadMagic:
    case PaletteParseError::BadFormatByte:
      MessageBox(QStringLiteral("Πρόβλημα: Η παλέτα δεν έχει την σωστή μορφή του VRB. "),
                 QStringLiteral("Vorbelle"), MB_OK | MB_ICONERROR);
      return PaletteLoad::Told;
    default: return NotLoaded;
  }
  SetPaletteFormat(parsed.Format);
  PaletteCount = parsed.Count;
  CheckEntriesItem(PaletteCount);
  PaletteFileName = name;
  PaletteRow = 0;
  std::copy_n(parsed.Entries.begin(), PaletteCount, Palette.begin());
  return PaletteLoad::Loaded;
}

bool TChildForm::SavePalette(const QString& name) {
  if (SaveRunning()) return false;
  const std::vector<uint8_t> bytes = WriteVrpFile(Palette, PaletteFormat, PaletteCount);
  const SaveResult saved = SaveWithProgress(name, bytes);
  if (!saved.Saved) {
    // Only a backup that holds the old bytes is worth a sentence here.
    const QString kept = saved.OldBytesAt.empty() ? QString() : QStringLiteral(". ") + OldBytesSentence(saved);
    MessageBox(QStringLiteral("Πρόβλημα: η παλέτα δεν αποθηκεύτηκε στο αρχείο '%1'%2\n(%3)")
                   .arg(name, kept, SaveErrorText(saved)),
               QStringLiteral("Vorbelle"), MB_OK | MB_ICONERROR);
    return false;
  }
  return true;
}

// A palette read from an emulator's save state is never written over it: the
// palette goes to a file of its own, the same name with ".VRP".
QString TChildForm::PaletteSaveName(const QString& name) {
  const PaletteFileKind kind = PaletteFileKindOf(NativeName(name));
  const bool saveState = kind == PaletteFileKind::NesticleState || kind == PaletteFileKind::ZsnesState;
  return saveState ? WithExtensionOf(name, QStringLiteral(".VRP")) : name;
}

void TChildForm::Save1Click() {
  // A block view's palette has no file of its own yet: the user names one.
  if (PaletteFileName.isEmpty()) {
    SaveAs1Click();
    return;
  }
  if (PaletteSaveName(PaletteFileName) != PaletteFileName) {
    // The palette came from a save state: ask where its own file goes.
    MainForm->SavePalDialog.FileName = PaletteSaveName(PaletteFileName);
    if (!MainForm->SavePalDialog.Execute()) return;
    PaletteFileName = PaletteSaveName(MainForm->SavePalDialog.FileName);
  }
  SavePalette(PaletteFileName);
}

void TChildForm::SaveAs1Click() {
  MainForm->SavePalDialog.FileName = PaletteSaveName(PaletteFileName);
  if (!MainForm->SavePalDialog.Execute()) return;
  PaletteFileName = PaletteSaveName(MainForm->SavePalDialog.FileName);
  SavePalette(PaletteFileName);
}

void TChildForm::Load1Click() {
  if (PaletteModified &&
      MessageBox(QStringLiteral("Η παλέτα έχει τροποποιηθεί. Να γίνει αποθήκευση;"),
                 QStringLiteral("Vorbelle"), MB_YESNO | MB_ICONQUESTION) == IDYES)
    Save1Click();
  MainForm->OpenPalDialog.FileName = PaletteFileName;
  if (!MainForm->OpenPalDialog.Execute()) return;
  switch (ReadPalette(MainForm->OpenPalDialog.FileName)) {
    case PaletteLoad::Loaded:
      if (Workspace->ActiveView() == this) PalForm->RefreshPalette();
      break;
    case PaletteLoad::NotLoaded:
      MessageBox(QStringLiteral("Η παλέτα δεν φορτώθηκε"), QStringLiteral("Vorbelle"), MB_OK | MB_ICONERROR);
      break;
    case PaletteLoad::Told: break;  // one box says what is wrong with the file
  }
}

void TChildForm::Transfertoclipboard1Click() { ClipForm->TakePalette(Palette); }

}  // namespace vorbelle
