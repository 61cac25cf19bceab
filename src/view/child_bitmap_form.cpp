// Exchanging blocks of tiles with picture files: the selected block goes out
// as an 8-bit BMP or paletted PNG of colour indexes, and a picture comes into
// the tile clipboard with its indexes as they are, to be placed like a paste.

#include <algorithm>
#include <span>

#include "image/file_name_ui.h"
#include "shell/save_progress_ui.h"
#include "picture/picture_read.h"
#include "picture/row_colours.h"
#include "picture/picture_refusal.h"
#include "picture/picture_write.h"
#include "picture/tile_picture.h"
#include "platform/platform.h"
#include "shell/main_form.h"
#include "view/child_form.h"
#include "workspace/workspace.h"

namespace vorbelle {
namespace {

// The largest picture placed: far more than a page holds (the floating block
// keeps it packed and draws only what shows); a larger one is refused from
// its header, before it is decoded.
constexpr int64_t kLargestPlacedPicture = 2048 * 2048;

// Every picture file is written here, through the program's save: on a failure
// the user is told, and the old file (or the backup the message names) keeps
// its bytes and no scratch file is left.
bool SavePictureFile(const QString& name, const EncodedPicture& encoded) {
  QString why = QString::fromStdString(encoded.error);
  QString kept;
  if (encoded.ok) {
    const SaveResult saved = SaveWithProgress(name, encoded.bytes);
    if (saved.Saved) return true;
    why = SaveErrorText(saved);
    if (!saved.OldBytesAt.empty()) kept = QStringLiteral(". ") + OldBytesSentence(saved);
  }
  MessageBox(QStringLiteral("Πρόβλημα: τα γραφικά δεν αποθηκεύτηκαν στο αρχείο '%1'%2\n(%3)")
                 .arg(name, kept, why),
             QStringLiteral("Vorbelle"), MB_OK | MB_ICONERROR);
  return false;
}

}  // namespace

void TChildForm::ExportBitmap1Click() {
  if (!SelShown || !TileBitmap.Bits) return;
  // Only cells with decoded pixels go out.
  const CellRect cells = CellsOnPage(Selection(), TileBitmap.ColCount, TileBitmap.RowCount);
  if (cells.Empty()) return;
  if (!MainForm->SavePictureDialog.Execute()) return;
  const QString name = MainForm->SavePictureDialog.FileName;
  const IndexedPicture picture = PictureOfTiles(TileBitmap, cells.Left, cells.Top, cells.Width(), cells.Height());
  SavePictureFile(name, EncodePicture(picture, PictureFormatOf(NativeName(name))));
}

void TChildForm::ImportBitmap1Click() {
  if (ChoosePictureForClipboard()) BeginPaste();
}

bool TChildForm::ChoosePictureForClipboard() {
  if (!MainForm->OpenPictureDialog.Execute()) return false;
  return ReadPictureIntoClipboard(MainForm->OpenPictureDialog.FileName);
}

bool TChildForm::ReadPictureIntoClipboard(const QString& name) {
  // A picture without a colour table is matched to the row the view shows, so
  // one painted in the view's colours comes back with the indexes it had.
  const std::span<const RgbQuad> row(TileBitmap.Info.bmiColors.data(), size_t(1) << BitsPerPixel);
  const std::string path = NativeName(name);
  const PictureReadResult read = ReadPictureFile(path, row, kLargestPlacedPicture);
  QString why;
  switch (read.status) {
    case PictureReadResult::Status::Failed:
      MessageBox(QStringLiteral("Πρόβλημα: το αρχείο '%1' δεν ανοίγει\n(%2)")
                     .arg(name, QString::fromStdString(read.error)),
                 QStringLiteral("Vorbelle"), MB_OK | MB_ICONERROR);
      return false;
    case PictureReadResult::Status::TooLarge:
      MessageBox(QStringLiteral("Πρόβλημα: ") +
                     QString::fromStdString(
                         PictureTooLargeText(path, read.Width, read.Height, kLargestPlacedPicture)) +
                     QStringLiteral("."),
                 QStringLiteral("Vorbelle"), MB_OK | MB_ICONERROR);
      return false;
    case PictureReadResult::Status::Empty:
      why = QString::fromStdString(PictureWithoutPixelsText(path));
      break;
    case PictureReadResult::Status::Ok: {
      IndexedPicture picture = read.picture;
      // A picture whose colours the row does not show would be written with
      // other colours than it shows: the user says how to place it.
      const bool byIndex = ColoursDifferFromRow(picture, row);
      if (byIndex && picture.Width >= TileWidth && picture.Height >= TileHeight) {
        switch (MessageBox(QStringLiteral("Τα χρώματα της εικόνας '%1' διαφέρουν από τα χρώματα της "
                                          "παλέτας. Ναι: τοποθέτηση με τους αριθμούς χρωμάτων της "
                                          "εικόνας (θα φαίνεται με τα χρώματα της παλέτας). Όχι: κάθε "
                                          "pixel παίρνει το πλησιέστερο χρώμα της παλέτας.")
                               .arg(name),
                           QStringLiteral("Vorbelle"), MB_YESNOCANCEL | MB_ICONQUESTION)) {
          case IDYES: break;
          case IDNO: MatchPictureToRow(picture, row); break;
          default: return false;
        }
      }
      // A picture narrower or lower than one tile has nothing to place either.
      if (TilesFromPicture(Workspace->ClipTiles, picture, TileWidth, TileHeight)) {
        // Placed by its indexes, the block shows what will be written: the row's colours.
        if (byIndex)
          for (size_t i = 0; i < Workspace->ClipTiles.Info.bmiColors.size(); ++i)
            Workspace->ClipTiles.Info.bmiColors[i] = row[i & (row.size() - 1)];
        Workspace->ClipboardWritten(false);  // to be placed at once; Paste does not take it
        return true;
      }
      why = QString::fromStdString(PictureWithoutTilesText(path, picture.Width, picture.Height));
      break;
    }
  }
  MessageBox(QStringLiteral("Η εικόνα δεν ανοίγει. \n(%1)").arg(why), QString(), MB_OK | MB_ICONERROR);
  return false;
}

}  // namespace vorbelle
