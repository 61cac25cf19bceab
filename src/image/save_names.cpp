#include "image/save_names.h"

#include <cstdint>
#include <cstdio>

namespace vorbelle {
namespace {

std::string_view Suffix(ScratchKind kind) {
  return kind == ScratchKind::Temporary ? ".vorbelle-tmp" : ".vorbelle-bak";
}

// FNV-1a: cheap, stable across runs, and eight hex digits are enough to tell
// apart the few names that share a shortened prefix.
std::string Hash(std::string_view key) {
  uint32_t h = 2166136261u;
  for (const char c : key) {
    h ^= uint8_t(c);
    h *= 16777619u;
  }
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", h);
  return hex;
}

// The target's name cut to at most limit bytes, never inside a UTF-8 character.
std::string_view Shortened(std::string_view name, long limit) {
  if (limit <= 0) return {};
  if (name.size() <= size_t(limit)) return name;
  size_t cut = size_t(limit);
  while (cut > 0 && (uint8_t(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

// Everything of a scratch name before its random characters.
std::string Head(const ScratchNaming& naming, ScratchKind kind) {
  const std::string hash = Hash(naming.Key);
  const long fixed = long((naming.Hidden ? 1 : 0) + 1 + hash.size() + ScratchRandomLength +
                          Suffix(kind).size());
  std::string head = naming.Hidden ? "." : "";
  head += Shortened(naming.Name, naming.NameMax - fixed);
  head += '.';
  head += hash;
  return head;
}

}  // namespace

std::string ScratchName(const ScratchNaming& naming, ScratchKind kind, std::string_view random) {
  std::string name = Head(naming, kind);
  name += random;
  name += Suffix(kind);
  return name;
}

bool IsScratchName(const ScratchNaming& naming, ScratchKind kind, std::string_view entry) {
  // Asked of every name in a folder: the suffix rules out nearly all of them
  // before the head is built.
  const std::string_view suffix = Suffix(kind);
  if (!entry.ends_with(suffix)) return false;
  const std::string head = Head(naming, kind);
  if (entry.size() != head.size() + ScratchRandomLength + suffix.size()) return false;
  if (!entry.starts_with(head)) return false;
  for (const char c : entry.substr(head.size(), ScratchRandomLength)) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alnum) return false;
  }
  return true;
}

}  // namespace vorbelle
