#pragma once
// libpng's errors and warnings kept for the program instead of printed.

#include <png.h>

#include <string>

namespace vorbelle {

// libpng's structures with an error handler that keeps the text in `error`
// (which must outlive them) and jumps back into PngCall, and a warning
// handler that keeps nothing; nullptr without memory.
png_structp CreatePngReader(std::string& error);
png_structp CreatePngWriter(std::string& error);

// Runs f, a call into libpng; false when libpng gave up with an error. f may
// own nothing that needs destroying: the error jumps over it.
template <class F>
bool PngCall(png_structp png, F&& f) {
  if (setjmp(png_jmpbuf(png))) return false;
  f();
  return true;
}

}  // namespace vorbelle
