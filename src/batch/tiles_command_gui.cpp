/*
 * Runs one tile job from start to end: the arguments become options, the ROM is read whole into
 * memory, and then its blocks are listed, its tiles are saved as a picture, or a picture is put
 * into its tiles. The buffer read in RunTiles is what the steps share: export only reads it, while
 * import changes it and saves it as the last step. With a compressed stream, the same tile code
 * works on the decompressed bytes from position 0 instead of on the image at the offset. A step
 * that fails ends the run with exit code 1 before the next one starts.
 */
#include "batch/tiles_command_gui.h"

#include <filesystem>
#include <new>
#include <vector>

#include "batch/tiles_block.h"
#include "batch/tiles_compressed.h"
#include "batch/tiles_palette.h"
#include "image/file_name.h"
#include "image/header_fix.h"
#include "image/read_whole_file.h"
#include "image/save_file.h"
#include "image/system_error.h"
#include "picture/picture_read_gui.h"
#include "picture/picture_write_gui.h"

namespace vorbelle {
namespace {

// Callers pass the bare reason, since the program's name and the line end are added here.
TilesRun Failed(const std::string& why) { return {1, {}, "vorbelle-tiles: " + why + "\n"}; }

// A note travels in the error text even though the exit code is 0, which keeps standard output
// empty; without a note no blank line is printed.
TilesRun Done(const std::string& note) { return {0, {}, note.empty() ? note : note + "\n"}; }

// The image is written back as the editor's Save writes it: the header fix
// its upper-cased extension selects, then the program's save. This is the one
// place the tool does that.
SaveResult SaveImageAsTheEditorDoes(const std::string& path, std::span<uint8_t> bytes) {
  // The fix changes the buffer in place, so it has to run before the save for the file to hold it.
  ApplyHeaderFix(UpperAscii(ExtensionOf(path)), bytes);
  return SaveFile(path, bytes);
}

// Where the old bytes of a failed save are, as the editor says it.
std::string OldBytesText(const SaveResult& saved) {
  return saved.OldBytesAt.empty()
             ? "το αρχείο στο δίσκο έμεινε όπως ήταν"
             : "τα προηγούμενα περιεχόμενά του φυλάχτηκαν στο αρχείο '" + saved.OldBytesAt + "'";
}

// The overload with an error_code returns false on failure instead of throwing, so an output that
// does not exist yet counts as a different file.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

// With --compressed, the tiles are those of the stream the offset names,
// from the start of its decompressed bytes.
TilesStream StreamOf(const TilesOptions& o, std::span<const uint8_t> image) {
  // Without --compressed the result is empty and so is its Error, which lets callers test Error in
  // both cases.
  return o.Compressed ? ReadTilesStream(image, o.Offset, *o.Compressed) : TilesStream{};
}

// What a refusal about the tiles begins with: where they are.
std::string WhereTiles(const TilesOptions& o) {
  return o.Compressed ? InTilesStream(o.Offset, *o.Compressed) : "";
}

TilesRun Export(const TilesOptions& o, std::span<const uint8_t> image,
                const std::array<RgbQuad, 256>& colours) {
  // Comparing the files and not the strings also catches the ROM under another spelling or through
  // a link; the save below would otherwise replace it with the picture.
  if (SameFile(o.Output, o.Image))
    return Failed("το αρχείο εξόδου '" + o.Output + "' είναι το ίδιο το ROM");
  TilesStream stream = StreamOf(o, image);
  if (!stream.Error.empty()) return Failed(stream.Error);
  // The offset finds the stream, not the tiles inside it, so it turns into 0 once the bytes are
  // decompressed. For 0x1000, a compressed export starts at stream.Bytes[0] and a plain one at
  // image[0x1000].
  const TilesExport exported =
      ExportTiles(o.Compressed ? stream.Bytes : image, o.Format, o.Compressed ? 0 : o.Offset,
                  o.Tiles, o.Columns.value_or(DefaultExportColumns), colours);
  if (!exported.Error.empty()) return Failed(WhereTiles(o) + exported.Error);
  const EncodedPicture encoded = EncodePicture(exported.Picture, PictureFormatOf(o.Output));
  if (!encoded.ok) return Failed("η εικόνα δεν φτιάχτηκε (" + encoded.error + ")");
  const SaveResult saved = SaveFile(o.Output, encoded.bytes);
  if (!saved.Saved) {
    // The old contents are mentioned only when a backup exists, because a new output has no
    // earlier file that could have stayed as it was.
    const std::string kept = saved.OldBytesAt.empty() ? "" : "· " + OldBytesText(saved);
    return Failed("τα γραφικά δεν αποθηκεύτηκαν στο αρχείο '" + o.Output + "'" + kept + " (" +
                  SystemErrorText(saved.Error) + ")");
  }
  return Done(exported.Note);
}

TilesRun Import(const TilesOptions& o, std::span<uint8_t> image,
                const std::array<RgbQuad, 256>& colours) {
  // A picture without a colour table is matched to the row's colours, as
  // the view matches it to the row it shows.
  const std::span<const RgbQuad> row(colours.data(), size_t(1)
                                                         << FormatInfo(o.Format).BitsPerPixel);
  // The row has 2^bits entries, so at 4 bits per pixel the picture is matched against 16 colours,
  // as many as a pixel of such a tile can name.
  const PictureReadResult read = ReadPictureFile(o.Input, row);
  switch (read.status) {
    case PictureReadResult::Status::Failed:
      return Failed("το αρχείο '" + o.Input + "' δεν διαβάζεται ως εικόνα BMP ή PNG (" +
                    read.error + ")");
    case PictureReadResult::Status::Empty:
      return Failed("η εικόνα '" + o.Input + "' δεν έχει pixels");
    case PictureReadResult::Status::Ok: break;
  }
  TilesStream stream = StreamOf(o, image);
  if (!stream.Error.empty()) return Failed(stream.Error);
  // The tiles go straight into the image, or into the decompressed copy, which then still has to
  // be compressed back into the image before the save.
  const TilesImport imported =
      ImportTiles(o.Compressed ? std::span<uint8_t>(stream.Bytes) : image, o.Format,
                  o.Compressed ? 0 : o.Offset, o.Columns, read.picture, o.Input);
  if (!imported.Error.empty()) return Failed(WhereTiles(o) + imported.Error);
  if (o.Compressed) {
    // stream.Length is the compressed length of the old stream, not the size of stream.Bytes. A
    // refusal returns before the save, so the file on disk keeps its contents.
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
  // When the arguments alone settle the outcome, the exit code and both texts are passed on
  // unchanged and no file is opened here.
  if (!line.Run) return {line.ExitCode, line.Output, line.Error};
  return RunTiles(line.Options);
}

TilesRun RunTiles(const TilesOptions& options) {
  try {
    ReadResult read = ReadWholeFile(options.Image);
    switch (read.status) {
      case ReadResult::Status::Ok: break;
      case ReadResult::Status::CannotOpen:
        return Failed("το ROM '" + options.Image + "' δεν ανοίγει (" + read.error + ")");
      case ReadResult::Status::NoMemory:
        return Failed("δεν υπάρχει αρκετή μνήμη για το ROM '" + options.Image + "'");
      case ReadResult::Status::TooLarge:
        return Failed("το ROM '" + options.Image + "' είναι μεγαλύτερο από " +
                      std::to_string(MaxImageFileSize) + " bytes");
    }
    // find needs no colours, so it finishes before the palette is looked at and a bad palette
    // cannot make it fail.
    if (options.Command == TilesCommand::Find)
      return {0, ListTilesBlocks(read.bytes, options.Format, options.Compressed), ""};
    const TilesPalette palette =
        options.Palette.empty() ? DefaultTilesPalette() : ReadTilesPalette(options.Palette);
    if (!palette.Error.empty()) return Failed(palette.Error);
    // The row is checked for import as well as export, so a row that does not exist stops an
    // import before its picture is opened.
    const TilesColours colours =
        RowColours(palette, FormatInfo(options.Format).BitsPerPixel, options.Row);
    if (!colours.Error.empty()) return Failed(colours.Error);
    if (options.Command == TilesCommand::Export)
      return Export(options, read.bytes, colours.Colours);
    // Import edits read.bytes itself, which is why read is not const.
    return Import(options, read.bytes, colours.Colours);
  } catch (const std::bad_alloc&) {
    // Running out of memory in any step, such as decompressing or reading the picture, becomes an
    // ordinary failure; other exceptions pass through to the caller.
    return Failed("δεν υπάρχει αρκετή μνήμη");
  }
}

}  // namespace vorbelle
