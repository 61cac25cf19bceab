#include "picture/png_messages.h"

namespace vorbelle {
namespace {

void KeepError(png_structp png, png_const_charp message) {
  if (auto* error = static_cast<std::string*>(png_get_error_ptr(png))) *error = message ? message : "";
  png_longjmp(png, 1);
}

// A warning changes nothing the program reports (a misplaced tRNS, an unknown
// chunk): it is dropped.
void DropWarning(png_structp, png_const_charp) {}

}  // namespace

png_structp CreatePngReader(std::string& error) {
  return png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, KeepError, DropWarning);
}

png_structp CreatePngWriter(std::string& error) {
  return png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, KeepError, DropWarning);
}

}  // namespace vorbelle
