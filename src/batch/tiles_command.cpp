#include "batch/tiles_command.h"

#include <new>
#include <vector>

#include "batch/patch_command.h"
#include "batch/tiles_block.h"
#include "batch/tiles_compressed.h"
#include "batch/tiles_palette.h"
#include "image/file_name.h"
#include "image/header_fix.h"
#include "image/read_whole_file.h"
#include "image/save_file.h"
#include "image/system_error.h"
#include "picture/picture_read.h"
#include "picture/picture_refusal.h"
#include "picture/picture_write.h"

namespace vorbelle {
namespace {

constexpr auto Failed = FailedTilesRun;

TilesRun Done(const std::string& note) { return {0, {}, note.empty() ? note : note + "\n"}; }

// The image is written back as the editor's Save writes it: the header fix
// its upper-cased extension selects, then the program's save. This is the one
// place the tool does that.
SaveResult SaveImageAsTheEditorDoes(const std::string& path, std::span<uint8_t> bytes) {
  ApplyHeaderFix(UpperAscii(ExtensionOf(path)), bytes);
  return SaveFile(path, bytes);
}

// With --compressed, the tiles are those of the stream the offset names,
// from the start of its decompressed bytes.
TilesStream StreamOf(const TilesOptions& o, std::span<const uint8_t> image) {
  return o.Compressed ? ReadTilesStream(image, o.Offset, *o.Compressed) : TilesStream{};
}

// What a refusal about the tiles begins with: where they are.
std::string WhereTiles(const TilesOptions& o) {
  return o.Compressed ? InTilesStream(o.Offset, *o.Compressed) : "";
}

TilesRun Export(const TilesOptions& o, std::span<const uint8_t> image,
                const std::array<RgbQuad, 256>& colours) {
  TilesStream stream = StreamOf(o, image);
  if (!stream.Error.empty()) return Failed(stream.Error);
  const TilesExport exported =
      ExportTilesBlock(o.Compressed ? stream.Bytes : image, o.Format, o.Compressed ? 0 : o.Offset,
                       o.Tiles, o.Columns.value_or(DefaultExportColumns), colours);
  if (!exported.Error.empty()) return Failed(WhereTiles(o) + exported.Error);
  const EncodedPicture encoded = EncodeTilesBlock(exported.Block, PictureFormatOf(o.Output));
  if (!encoded.ok) return Failed("η εικόνα δεν φτιάχτηκε (" + encoded.error + ")");
  // The picture never lands on a file the run reads.
  SaveOptions options;
  options.HeldFiles = {o.Image, o.Palette};
  const SaveResult saved = SaveFile(o.Output, encoded.bytes, options);
  if (saved.Error == ErrHeldOpen)
    return Failed("το αρχείο εξόδου '" + o.Output + "' είναι το ίδιο αρχείο με " +
                  (saved.HeldFile == o.Image ? "το ROM '" : "την παλέτα '") + saved.HeldFile + "'");
  if (!saved.Saved) return Failed(NotSavedText("τα γραφικά δεν αποθηκεύτηκαν", o.Output, saved));
  return Done(exported.Note);
}

TilesRun Import(const TilesOptions& o, std::span<uint8_t> image,
                const std::array<RgbQuad, 256>& colours) {
  // A picture without a colour table is matched to the row's colours, as
  // the view matches it to the row it shows.
  const std::span<const RgbQuad> row(colours.data(), size_t(1)
                                                         << FormatInfo(o.Format).BitsPerPixel);
  const PictureReadResult read = ReadPictureFile(o.Input, row, MaxTilesPicturePixels);
  switch (read.status) {
    case PictureReadResult::Status::Failed:
      return Failed("το αρχείο '" + o.Input + "' δεν διαβάζεται ως εικόνα BMP ή PNG (" +
                    read.error + ")");
    case PictureReadResult::Status::Empty: return Failed(PictureWithoutPixelsText(o.Input));
    case PictureReadResult::Status::TooLarge:
      return Failed(PictureTooLargeText(o.Input, read.Width, read.Height, MaxTilesPicturePixels));
    case PictureReadResult::Status::Ok: break;
  }
  TilesStream stream = StreamOf(o, image);
  if (!stream.Error.empty()) return Failed(stream.Error);
  const TilesImport imported =
      ImportTiles(o.Compressed ? std::span<uint8_t>(stream.Bytes) : image, o.Format,
                  o.Compressed ? 0 : o.Offset, o.Columns, read.picture, o.Input);
  if (!imported.Error.empty()) return Failed(WhereTiles(o) + imported.Error);
  if (o.Compressed) {
    const std::string refused =
        WriteTilesStream(image, o.Offset, *o.Compressed, stream.Length, stream.Bytes);
    if (!refused.empty()) return Failed(refused);
  }
  const SaveResult saved = SaveImageAsTheEditorDoes(o.Image, image);
  if (!saved.Saved)
    return Failed("το ROM '" + o.Image + "' δεν αποθηκεύτηκε· " + OldBytesText(saved) + " (" +
                  SystemErrorText(saved.Error) + ")");
  return Done(imported.Note);
}

}  // namespace

TilesRun RunTilesCommandLine(std::span<const std::string> arguments) {
  const TilesCommandLine line = ReadTilesCommandLine(arguments);
  if (!line.Run) return {line.ExitCode, line.Output, line.Error};
  return RunTiles(line.Options);
}

TilesRun RunTiles(const TilesOptions& options) {
  try {
    if (options.Command == TilesCommand::Patch || options.Command == TilesCommand::Apply)
      return RunPatchCommand(options);
    // A torn image is not built upon, and what becomes of its old bytes is
    // the user's to decide, in the editor.
    if (options.Command == TilesCommand::Import)
      if (const auto backups = UnfinishedSaveBackups(options.Image); !backups.empty())
        return Failed("μια αποθήκευση του ROM '" + options.Image +
                      "' δεν τελείωσε, και μπορεί να έχει μείνει μισογραμμένο· τα προηγούμενα περιεχόμενά του "
                      "είναι στο αρχείο '" + backups.front() +
                      "'. Ανοίξτε το ROM με το Vorbelle, που ρωτά αν θα γραφτούν πίσω");
    ReadResult read = ReadWholeFile(options.Image);
    if (read.status != ReadResult::Status::Ok)
      return Failed(ReadFailureText("το ROM", options.Image, read));
    if (options.Command == TilesCommand::Find)
      return {0, ListTilesBlocks(read.bytes, options.Format, options.Compressed), ""};
    const TilesPalette palette =
        options.Palette.empty() ? DefaultTilesPalette() : ReadTilesPalette(options.Palette);
    if (!palette.Error.empty()) return Failed(palette.Error);
    const TilesColours colours =
        RowColours(palette, FormatInfo(options.Format).BitsPerPixel, options.Row);
    if (!colours.Error.empty()) return Failed(colours.Error);
    if (options.Command == TilesCommand::Export)
      return Export(options, read.bytes, colours.Colours);
    return Import(options, read.bytes, colours.Colours);
  } catch (const std::bad_alloc&) {
    return Failed("δεν υπάρχει αρκετή μνήμη");
  }
}

}  // namespace vorbelle
