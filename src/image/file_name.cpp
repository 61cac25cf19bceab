/*
 * Works on paths as plain text, without asking the file system.
 */
#include "image/file_name.h"

namespace vorbelle {

std::string_view NamePart(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view ExtensionOf(std::string_view path) {
  const std::string_view name = NamePart(path);
  const size_t dot = name.find_last_of('.');
  // Looking only at the name part keeps a dot in a folder out: "a.b/c" has no extension, while
  // ".bin" is all extension.
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return upper;
}

std::string WithExtension(std::string_view path, std::string_view ext) {
  // "a/b.bin" less four characters leaves "a/b".
  const std::string_view stem = path.substr(0, path.size() - ExtensionOf(path).size());
  return std::string(stem) + std::string(ext);
}

}  // namespace vorbelle
