// Compressed blocks in a view's image: the next or previous one found from
// the view's offset (F4, Shift+F4), a block opened as a view of its own that
// holds its decompressed bytes, and that view's save, which writes them back
// compressed into the image when they fit in the old stream's room.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>
#include <algorithm>

#include "batch/tiles_compressed.h"
#include "compression/block_write.h"
#include "compression/stream_error_text.h"
#include "image/file_name_ui.h"
#include "platform/greek_number.h"
#include "platform/platform.h"
#include "shell/hold_still_ui.h"
#include "shell/main_form.h"
#include "shell/menu_item_ui.h"
#include "shell/save_progress_ui.h"
#include "view/child_form.h"
#include "workspace/workspace.h"

namespace vorbelle {
namespace {

const QString kCaption = QStringLiteral("Vorbelle");

QString Hex(int64_t offset) {
  return QStringLiteral("0x") + QString::number(offset, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

// "μπλοκ lz77 στη θέση 0x00000400"
QString BlockName(const FoundBlock& block) {
  return QStringLiteral("μπλοκ %1 στη θέση %2")
      .arg(QString::fromUtf8(CompressionTypeName(block.Type)), Hex(block.Offset));
}

// Why the stream at the block's offset of an image is no longer one of its
// type, as a clause; empty when it decodes.
QString WhyNoStream(std::span<const uint8_t> image, const FoundBlock& block, DecodedStream& decoded) {
  const int64_t size = int64_t(image.size());
  if (block.Offset >= size) return QStringLiteral("η θέση του είναι πια πέρα από το τέλος");
  if (image[size_t(block.Offset)] != TypeByte(block.Type))
    return QStringLiteral("η θέση δεν έχει πια ροή %1").arg(QString::fromUtf8(CompressionTypeName(block.Type)));
  decoded = DecodeStream(image.subspan(size_t(block.Offset)), MaxBlockSize);
  if (decoded.Extent.Error != StreamError::None)
    return QStringLiteral("η ροή ") + QString::fromStdString(StreamErrorText(decoded.Extent, MaxBlockSize));
  if (decoded.Bytes.empty()) return QStringLiteral("η ροή δεν έχει πια bytes");
  return {};
}

std::optional<ImageBytes> BytesOf(const std::vector<uint8_t>& bytes) {
  std::optional<ImageBytes> block = ImageBytes::Allocate(bytes.size());
  if (block) std::copy(bytes.begin(), bytes.end(), block->begin());
  return block;
}

}  // namespace

void TChildForm::BuildBlockMenu() {
  Compression1 = new QMenu(QStringLiteral("Συ&μπίεση"), this);
  NextBlock1 = AddMenuItem(Compression1, "Επόμενο συμπιεσμένο μπλοκ", QKeySequence(Qt::Key_F4));
  PreviousBlock1 = AddMenuItem(Compression1, "Προηγούμενο", QKeySequence(Qt::SHIFT | Qt::Key_F4));
  Compression1->addSeparator();
  OpenBlock1 = AddMenuItem(Compression1, "Άνοιγμα συμπιεσμένου μπλοκ");
  OpenBlock1->setShortcuts({QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return)});
  connect(NextBlock1, &QAction::triggered, this, [this] { NextBlock1Click(); });
  connect(PreviousBlock1, &QAction::triggered, this, [this] { PreviousBlock1Click(); });
  connect(OpenBlock1, &QAction::triggered, this, [this] { OpenBlock1Click(); });
}

// --- finding ---

void TChildForm::NextBlock1Click() { FindCompressedBlock(SearchDirection::Forward); }

void TChildForm::PreviousBlock1Click() { FindCompressedBlock(SearchDirection::Backward); }

void TChildForm::FindCompressedBlock(SearchDirection direction) {
  if (THoldStill::Active() || SaveRunning()) return;
  // Where the last search put the view, it goes on from the block it found,
  // which the page may not start at: forward past its stream, whose bytes
  // may look like the start of another; else from the view's offset, a
  // block there included.
  const bool onFound = LastFound && Offset == LastFoundOffset;
  const int64_t at = onFound ? LastFound->Offset : Offset;
  const bool forward = direction == SearchDirection::Forward;
  const int64_t from = forward ? (onFound ? at + std::max<int64_t>(LastFound->Length, 1) : at) : at - 1;
  BlockSearch search;
  {
    THoldStill still(
        [](int percent) {
          return QStringLiteral("Αναζήτηση συμπιεσμένου μπλοκ... %1% (Esc: διακοπή)").arg(percent);
        },
        THoldStill::Escape::Stops);
    search = FindBlock(Bytes(), from, direction, BytesPerTile, [&still](int64_t done, int64_t total) {
      return still.Report(uint64_t(done), uint64_t(total));
    });
  }
  switch (search.Result) {
    case BlockSearch::Outcome::Cancelled:
      MainForm->ShowNote(QStringLiteral("Η αναζήτηση συμπιεσμένου μπλοκ σταμάτησε"));
      return;
    case BlockSearch::Outcome::NotFound:
      MainForm->ShowNote(forward ? QStringLiteral("Δεν βρέθηκε συμπιεσμένο μπλοκ από τη θέση %1 ως το τέλος")
                                       .arg(Hex(from))
                                 : QStringLiteral("Δεν βρέθηκε συμπιεσμένο μπλοκ πριν από τη θέση %1")
                                       .arg(Hex(at)));
      return;
    case BlockSearch::Outcome::Found: break;
  }
  const FoundBlock& block = search.Block;
  MoveTo(block.Offset);
  LastFound = block;
  LastFoundOffset = Offset;
  QString note = QStringLiteral("Μπλοκ %1 στη θέση %2: %3 bytes συμπιεσμένο, %4 bytes (%5 πλακίδια) αποσυμπιεσμένο")
                     .arg(QString::fromUtf8(CompressionTypeName(block.Type)), Hex(block.Offset),
                          GreekNumber(block.Length), GreekNumber(block.Size), GreekNumber(block.Size / BytesPerTile));
  // Near the image's end (or inside the format's header) the page cannot start at the block.
  if (Offset != block.Offset)
    note += QStringLiteral(" · η σελίδα αρχίζει όσο πιο κοντά γίνεται, στη θέση %1").arg(Hex(Offset));
  MainForm->ShowNote(note + QStringLiteral(" · Enter: άνοιγμα"));
}

// --- opening ---

void TChildForm::OpenBlock1Click() {
  if (THoldStill::Active() || SaveRunning()) return;
  // The block the last search found, while the view stands where it put it;
  // else one that starts at the view's offset. Checked again: the bytes may
  // have changed since.
  const int64_t at = LastFound && Offset == LastFoundOffset ? LastFound->Offset : Offset;
  const std::optional<FoundBlock> block = BlockAt(Bytes(), at, BytesPerTile);
  if (!block) {
    MainForm->ShowNote(
        QStringLiteral("Δεν υπάρχει συμπιεσμένο μπλοκ στη θέση %1· το F4 βρίσκει το επόμενο").arg(Hex(at)));
    return;
  }
  // One view for each block: an open one comes to the front.
  for (TChildForm* open : BlockViews())
    if (open->Block->Offset == block->Offset) {
      if (QMdiSubWindow* sub = MainForm->SubWindowOf(open)) MainForm->MdiArea->setActiveSubWindow(sub);
      return;
    }
  std::optional<ImageBytes> bytes =
      BytesOf(DecodeStream(Bytes().subspan(size_t(block->Offset)), MaxBlockSize).Bytes);
  if (!bytes) {
    MessageBox(QStringLiteral("Πρόβλημα: δεν υπάρχει αρκετή μνήμη για το μπλοκ"), kCaption, MB_OK | MB_ICONERROR);
    return;
  }
  auto* view = new TChildForm();
  view->ShowBlockOf(this, *block, std::move(*bytes));
  MainForm->ShowNewView(view);
}

void TChildForm::ShowBlockOf(TChildForm* parent, const FoundBlock& block, ImageBytes bytes) {
  Rom = std::move(bytes);
  RomSize = int32_t(Rom.size());
  RomData = Rom.data();
  TakeBytesAsTheFile();  // the stream's bytes are what its changes are counted from
  BlockParent = parent;
  Block = block;
  // The parent's palette, indexes and row, its format and its page.
  Palette = parent->Palette;
  SetPaletteFormat(parent->PaletteFormat);
  PaletteCount = parent->PaletteCount;
  CheckEntriesItem(PaletteCount);
  PaletteRow = parent->PaletteRow;
  FGIndex = parent->FGIndex;
  BGIndex = parent->BGIndex;
  Cols = parent->Cols;
  Rows = parent->Rows;
  SetFormat(parent->TileFormat);
  Zoom = parent->Zoom;
  SizeItems[size_t(Zoom - 1)]->setChecked(true);
  Gridlines1->setChecked(parent->Gridlines1->isChecked());
  connect(Workspace, &TWorkspace::TileBytesChanged, this,
          [this](TOpenImage* view, int64_t begin, int64_t end) {
            if (BlockParent && view == BlockParent) ParentBytesChanged(begin, end);
          });
  connect(Workspace, &TWorkspace::ViewClosing, this, [this](TOpenImage* view) {
    if (BlockParent && view == BlockParent) ParentClosing();
  });
}

std::vector<TChildForm*> TChildForm::BlockViews() const {
  std::vector<TChildForm*> views;
  for (int i = 0; i < MainForm->MDIChildCount(); ++i) {
    TChildForm* view = MainForm->MDIChildren(i);
    if (view->BlockParent == this && !view->Released()) views.push_back(view);
  }
  return views;
}

QString TChildForm::Title() const {
  if (!IsBlockView()) return NamePartOf(FileName);
  return (BlockParent ? BlockParent->Title() : QString()) + QStringLiteral(": ") + BlockName(*Block);
}

// --- the parent's bytes ---

void TChildForm::ParentBytesChanged(int64_t begin, int64_t end) {
  if (writingBack_) return;  // this view's own save
  const std::span<const uint8_t> image = BlockParent->Bytes();
  const int64_t room = StreamRoom(int64_t(image.size()), Block->Offset, Block->Length);
  const bool over = begin < Block->Offset + std::max<int64_t>(room, 1) && end > Block->Offset;
  if (!over && Block->Offset < int64_t(image.size())) return;
  const QString named = QStringLiteral("Το %1 του '%2' άλλαξε από άλλο παράθυρο")
                            .arg(BlockName(*Block), ShownName(BlockParent->Title()));
  if (Modified) {
    // The edits are the user's: they stay, and the save asks before it writes over the change.
    blockChanged_ = true;
    TellBlockChanged(named + QStringLiteral(". Οι αλλαγές σας μένουν στο παράθυρο του μπλοκ· η "
                                            "αποθήκευση θα ρωτήσει πριν γράψει από πάνω του."));
    return;
  }
  // Nothing to lose: the view shows the block as it is now.
  DecodedStream decoded;
  const QString why = WhyNoStream(image, *Block, decoded);
  if (why.isEmpty())
    if (std::optional<ImageBytes> bytes = BytesOf(decoded.Bytes)) {
      Block->Length = decoded.Extent.Consumed;  // the room of the stream there now
      Block->Size = decoded.Extent.Size;
      blockChanged_ = false;
      blockChangeTold_ = false;
      ReplaceBytes(std::move(*bytes));
      return;
    }
  blockChanged_ = true;
  TellBlockChanged(named + QStringLiteral(" και δεν αποσυμπιέζεται πια: %1. Το παράθυρο του μπλοκ "
                                          "δείχνει τα bytes όπως ήταν· η αποθήκευση θα ρωτήσει πριν "
                                          "γράψει από πάνω του.")
                               .arg(why.isEmpty() ? QStringLiteral("δεν υπάρχει αρκετή μνήμη") : why));
}

void TChildForm::TellBlockChanged(const QString& what) {
  if (blockChangeTold_) return;
  blockChangeTold_ = true;
  // Not in the middle of the writer's work: once it is over.
  QTimer::singleShot(0, this, [this, what] {
    if (!released_) MessageBox(what, kCaption, MB_OK | MB_ICONWARNING);
  });
}

void TChildForm::ParentClosing() {
  BlockParent = nullptr;
  if (released_) return;
  // Its question was asked with the parent's, or the program ends: it goes too.
  released_ = true;
  if (QMdiSubWindow* sub = MainForm->SubWindowOf(this))
    sub->deleteLater();
  else
    deleteLater();
}

// --- saving ---

bool TChildForm::SaveBlock() {
  if (!BlockParent || SaveRunning() || THoldStill::Active()) return false;
  if (!Modified) return true;  // nothing to write: the stream stays as it is
  const QString image = ShownName(BlockParent->Title());
  if (blockChanged_ &&
      MessageBox(QStringLiteral("Το %1 του '%2' άλλαξε από άλλο παράθυρο αφότου διαβάστηκε. Να γραφτεί "
                                "από πάνω του;")
                     .arg(BlockName(*Block), image),
                 kCaption, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return false;
  // The room stays that of the stream the view was read from, however short
  // the streams written since. Made in a copy of the room first: the
  // parent's bytes change only through the road, and only when it fits.
  const std::span<uint8_t> parentBytes = BlockParent->Bytes();
  const int64_t room = StreamRoom(int64_t(parentBytes.size()), Block->Offset, Block->Length);
  std::vector<uint8_t> stream;
  BlockWrite written;
  written.Error = BlockWriteError::OutsideImage;  // the image no longer reaches the block
  if (room > 0) {
    stream.assign(parentBytes.begin() + Block->Offset, parentBytes.begin() + Block->Offset + room);
    written = WriteBackBlock(stream, 0, Block->Type, Block->Length, Bytes());
  }
  if (written.Error != BlockWriteError::None) {
    MessageBox(QStringLiteral("Πρόβλημα: το %1 δεν γράφτηκε στο '%2': %3.")
                   .arg(BlockName(*Block), image,
                        QString::fromStdString(
                            BlockWriteText(written, Block->Offset, Block->Type, BlockParent->RomSize))),
               kCaption, MB_OK | MB_ICONERROR);
    return false;
  }
  // Through the road: the parent's page, journal and caption follow.
  BlockParent->Modified = true;
  writingBack_ = true;
  const int64_t end = Block->Offset + std::min(PaddedStreamLength(written.Length), written.Room);
  Workspace->Write(BlockParent, Block->Offset, end,
                   [&] { std::copy(stream.begin(), stream.begin() + (end - Block->Offset), parentBytes.begin() + Block->Offset); });
  writingBack_ = false;
  Modified = false;
  TakeBytesAsTheFile();  // the stream holds them now: nothing differs from it
  blockChanged_ = false;
  blockChangeTold_ = false;
  ShowModified();
  MainForm->ShowNote(QStringLiteral("Το %1 γράφτηκε στο '%2': %3 από τα %4 bytes της θέσης του")
                         .arg(BlockName(*Block), image, GreekNumber(written.Length), GreekNumber(written.Room)));
  return true;
}

}  // namespace vorbelle
