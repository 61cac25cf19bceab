// Feeds arbitrary bytes to the help page builder: a page it shows is valid
// UTF-8 within every limit, and building it again from its own output gives
// it back unchanged; a refused one has no page.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "help/help_page.h"
#include "image/utf8.h"

namespace {

using namespace vorbelle;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

bool IsUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const Utf8Character c = DecodeUtf8(text.substr(at));
    if (!c.Valid) return false;
    at += c.Length;
  }
  return true;
}

// The deepest nesting of the page's tags, which it writes out whole.
int Depth(std::string_view html) {
  int depth = 0, deepest = 0;
  for (size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
    if (html.substr(at, 2) == "</") {
      --depth;
    } else if (html.substr(at, 4) != "<br>" && html.substr(at, 4) != "<hr>" && html.substr(at, 4) != "<img") {
      deepest = std::max(deepest, ++depth);
    }
    Check(depth >= 0);
  }
  Check(depth == 0);
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view html(reinterpret_cast<const char*>(data), size);
  const HelpPage page = PrepareHelpPage(html);
  if (!page.Refusal.empty()) {
    Check(page.Html.empty());
    return 0;
  }
  Check(IsUtf8(page.Html));
  Check(Depth(page.Html) <= MaxHelpNesting);
  const HelpPage again = PrepareHelpPage(page.Html);
  Check(again.Refusal.empty());
  Check(again.Html == page.Html);
  return 0;
}
