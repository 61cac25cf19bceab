/*
 * Decides from the first bytes what a picture is and hands it to the BMP or PNG reader.
 * ReadPictureFile loads the file and passes its bytes to ReadPicture, which sorts out empty
 * pictures first, then unknown formats, and only then decodes. Failures come back as a result with
 * a reason.
 */
#include "picture/picture_read.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "image/read_whole_file.h"
#include "image/system_error.h"
#include "picture/bmp_read.h"
#include "picture/picture_reasons.h"
#include "picture/png_read.h"

namespace vorbelle {
namespace {

using Status = PictureReadResult::Status;

constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The caller makes sure that at + 3 is inside the span. The bytes 00 01 00 00 give 256 here and
// 65536 in Big32. Each byte is widened before shifting, as a high byte shifted by 24 would
// overflow int.
uint32_t Little32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

uint32_t Big32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 |
         uint32_t(b[at + 3]);
}

bool IsBmp(std::span<const uint8_t> b) { return b.size() >= 2 && b[0] == 'B' && b[1] == 'M'; }

bool IsPng(std::span<const uint8_t> b) {
  return b.size() >= sizeof kPngSignature && std::memcmp(b.data(), kPngSignature, sizeof kPngSignature) == 0;
}

// A header that gives the picture no width or no height: to the user it is
// an empty picture, not a broken one.
bool DeclaresNoPixels(std::span<const uint8_t> b) {
  // 26 bytes reach the end of the height field at 22 to 25, the furthest one read here.
  if (b.size() >= 26 && IsBmp(b)) {
    if (Little32(b, 14) == 12)  // the old 12-byte header: 16-bit sizes
      return (b[18] | b[19] << 8) == 0 || (b[20] | b[21] << 8) == 0;
    // Only zero counts as empty: a top-down bitmap has a negative height, which passes as a
    // nonzero value.
    return Little32(b, 18) == 0 || Little32(b, 22) == 0;
  }
  // The length (13) and type of the chunk that follows the 8-byte signature; its width therefore
  // starts at 8 + 4 + 4 = 16 and its height at 20.
  static constexpr uint8_t kIhdr[] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  if (b.size() >= 24 && IsPng(b) && std::memcmp(b.data() + 8, kIhdr, sizeof kIhdr) == 0)
    return Big32(b, 16) == 0 || Big32(b, 20) == 0;
  return false;
}

}  // namespace

PictureReadResult ReadPicture(std::span<const uint8_t> bytes,
                              std::span<const RgbQuad> trueColourPalette, int64_t maxPixels) {
  if (bytes.empty() || DeclaresNoPixels(bytes)) return {Status::Empty, {}, {}};
  // Only the two kinds of file the program offers.
  if (!IsBmp(bytes) && !IsPng(bytes)) return PictureFailed(kUnknownPictureFormat);
  // Running out of memory in either reader becomes an ordinary failure with the system's text for
  // ENOMEM.
  try {
    return IsBmp(bytes) ? ReadBmp(bytes, trueColourPalette, maxPixels)
                        : ReadPng(bytes, trueColourPalette, maxPixels);
  } catch (const std::bad_alloc&) {
    return PictureFailed(SystemErrorText(ENOMEM));
  }
}

PictureReadResult ReadPictureFile(const std::string& path,
                                  std::span<const RgbQuad> trueColourPalette, int64_t maxPixels) {
  const ReadResult read = ReadWholeFile(path);
  if (read.status != ReadResult::Status::Ok) return PictureFailed(read.error);
  return ReadPicture(read.bytes, trueColourPalette, maxPixels);
}

}  // namespace vorbelle
