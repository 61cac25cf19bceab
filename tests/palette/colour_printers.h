#pragma once
// Readable failure messages for palette colours.

#include <ostream>

#include "palette/colour.h"

namespace vorbelle {

inline void PrintTo(const Rgb& c, std::ostream* os) {
  *os << "rgb(" << int{c.Red} << ", " << int{c.Green} << ", " << int{c.Blue} << ")";
}

inline void PrintTo(const Bgr& c, std::ostream* os) {
  *os << "bgr(" << int{c.Blue} << ", " << int{c.Green} << ", " << int{c.Red} << ")";
}

}  // namespace vorbelle
