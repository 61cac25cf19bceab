#pragma once
// The palette model's colours: the in-memory palette, the NES master colours,
// the default palette and the conversions between 8-bit colours and the
// encodings a palette file stores.

#include <array>
#include <cstdint>

namespace vorbelle {

// The number is the Tag of the palette encoding menu items and the format byte
// of a VRP file, so it is a plain enum.
enum TPaletteFormat : uint8_t {
  pfRGB,    // 3 bytes per file entry: red, green, blue
  pfNES,    // 1 byte per file entry: an index into NESMasterPalette
  pfBGR15,  // 2 bytes per file entry: a 15-bit colour, low byte first
};

// Bytes per entry in a palette file for format f: 3, 1 or 2; 3 for any other value.
int32_t PaletteEntrySize(TPaletteFormat f);

// One palette entry in memory, in the byte order of a bitmap colour table.
struct Bgr {
  uint8_t Blue, Green, Red;
  friend bool operator==(const Bgr&, const Bgr&) = default;
};
static_assert(sizeof(Bgr) == 3, "a palette entry is three bytes");

// A view's palette: 256 entries, 768 bytes, always all present.
using TPalette = std::array<Bgr, 256>;
static_assert(sizeof(TPalette) == 768, "a palette is 768 bytes");

// A colour in the order the conversions take and give their channels.
struct Rgb {
  uint8_t Red, Green, Blue;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The 64 colours of the NES colour indexes 0x00..0x3F as red, green, blue, 0.
extern const std::array<std::array<uint8_t, 4>, 64> NESMasterPalette;

// The palette a view gets when no palette file loads.
extern const TPalette DefaultPalette;

// The colour of NES colour index `index`; only its low 6 bits count, as on the console.
Rgb NESColour(uint8_t index);

// The 8-bit colour of a stored 15-bit colour (lo first, hi second); bit 15 is ignored.
Rgb DecodeBGR15(uint8_t lo, uint8_t hi);

// The two stored bytes {lo, hi} of the 15-bit colour nearest below (red, green, blue).
std::array<uint8_t, 2> EncodeBGR15(uint8_t red, uint8_t green, uint8_t blue);

// The NES colour index 0..63 closest to (red, green, blue); ties go to the lowest index.
uint8_t NearestNESColour(uint8_t red, uint8_t green, uint8_t blue);

// The palette row that keeps the row's first colour in place after the view's
// bits per pixel change from oldBpp to newBpp.
int32_t RescalePaletteRow(int32_t row, int32_t oldBpp, int32_t newBpp);

}  // namespace vorbelle
