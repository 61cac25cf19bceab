/*
 * Rebuilds HTML of any shape as a small, well-nested subset in one forward pass. Build cuts the
 * input into text, comments and tags, with ReadTag and DecodeText doing the low-level reading.
 * Start, End and Text then append to out_, while Push and Pop keep open_ in step with the tags
 * written. Counters grow along with the output, and passing a limit, other than the one on
 * pictures, sets refusal_, which stops the loop and takes the place of the page.
 */
#include "help/help_page.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "image/utf8.h"

namespace vorbelle {

namespace {

// The kind decides which open elements Start closes first, and whether the text counters begin
// again.
enum class Kind {
  Inline,  // kept, inside text
  Block,   // kept, a block of its own
  List,    // ul, ol, dl
  Item,    // li, dt, dd
  Table,
  Row,
  Cell,    // td, th
  Void,    // kept, no content: br, hr, img
  Drop,    // the tag goes, its content stays
  Skip,    // the tag and its content go
};

struct Element {
  std::string_view Name;
  Kind Type;
};

// Matched exactly against lower-cased tag names, so entries must be in lower case.
constexpr Element kElements[] = {
    {"a", Kind::Inline},      {"b", Kind::Inline},       {"i", Kind::Inline},      {"u", Kind::Inline},
    {"s", Kind::Inline},      {"em", Kind::Inline},      {"strong", Kind::Inline}, {"code", Kind::Inline},
    {"tt", Kind::Inline},     {"kbd", Kind::Inline},     {"samp", Kind::Inline},   {"var", Kind::Inline},
    {"sub", Kind::Inline},    {"sup", Kind::Inline},     {"small", Kind::Inline},  {"big", Kind::Inline},
    {"cite", Kind::Inline},   {"p", Kind::Block},        {"div", Kind::Block},     {"h1", Kind::Block},
    {"h2", Kind::Block},      {"h3", Kind::Block},       {"h4", Kind::Block},      {"h5", Kind::Block},
    {"h6", Kind::Block},      {"pre", Kind::Block},      {"blockquote", Kind::Block}, {"ul", Kind::List},
    {"ol", Kind::List},       {"dl", Kind::List},        {"li", Kind::Item},       {"dt", Kind::Item},
    {"dd", Kind::Item},       {"table", Kind::Table},    {"tr", Kind::Row},        {"td", Kind::Cell},
    {"th", Kind::Cell},       {"br", Kind::Void},        {"hr", Kind::Void},       {"img", Kind::Void},
    {"script", Kind::Skip},   {"style", Kind::Skip},     {"title", Kind::Skip},    {"textarea", Kind::Skip},
    {"xmp", Kind::Skip},      {"iframe", Kind::Skip},    {"noscript", Kind::Skip}, {"noembed", Kind::Skip},
    {"noframes", Kind::Skip}, {"template", Kind::Skip},  {"svg", Kind::Skip},      {"math", Kind::Skip},
    {"object", Kind::Skip},   {"select", Kind::Skip},
};

Kind KindOf(std::string_view name) {
  for (const Element& e : kElements)
    if (e.Name == name) return e.Type;
  // An unknown element loses its tags only: "<font>x</font>" leaves x.
  return Kind::Drop;
}

// The elements whose start or end begins a new block of text.
bool StartsABlock(Kind k) { return k != Kind::Inline && k != Kind::Drop && k != Kind::Skip; }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// None of these needs escaping in HTML, so KeptAttributes can write an anchor's name as it is.
bool IsNameCharacter(char c) {
  return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':';
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = Lower(c);
  return lower;
}

constexpr uint32_t kZeroWidthSpace = 0x200B;

struct NamedEntity {
  std::string_view Name;
  uint32_t CodePoint;
};

// Names are compared with their case, and the '&' and ';' are not part of them.
constexpr NamedEntity kEntities[] = {
    {"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
    {"nbsp", 0xA0},    {"copy", 0xA9},    {"reg", 0xAE},     {"trade", 0x2122}, {"hellip", 0x2026},
    {"mdash", 0x2014}, {"ndash", 0x2013}, {"laquo", 0xAB},   {"raquo", 0xBB},   {"lsquo", 0x2018},
    {"rsquo", 0x2019}, {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"bull", 0x2022},  {"middot", 0xB7},
    {"deg", 0xB0},     {"times", 0xD7},   {"divide", 0xF7},  {"euro", 0x20AC},  {"larr", 0x2190},
    {"rarr", 0x2192},  {"uarr", 0x2191},  {"darr", 0x2193},
};

// The character an entity at the start of text ("&...;") stands for and the
// bytes it takes; nothing when it is no entity, and the '&' is text.
std::optional<std::pair<uint32_t, size_t>> DecodeEntity(std::string_view text) {
  if (text.size() < 3 || text[0] != '&') return std::nullopt;
  if (text[1] == '#') {
    const bool hex = text.size() > 2 && (text[2] == 'x' || text[2] == 'X');
    size_t at = hex ? 3 : 2;
    uint64_t value = 0;
    const size_t first = at;
    // Eight digits at most keep value far from overflowing; a ninth digit would be left behind as
    // text.
    while (at < text.size() && at - first < 8) {
      const char c = text[at];
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) break;
      value = value * (hex ? 16 : 10) + uint64_t(digit);
      ++at;
    }
    // "&#;" and "&#x;" have no digits and stay text.
    if (at == first) return std::nullopt;
    // The semicolon is optional after a number: "&#65 " gives 'A' and takes four bytes, leaving
    // the space.
    if (at < text.size() && text[at] == ';') ++at;
    // Zero, surrogates and numbers past U+10FFFF still take up the whole reference, but give
    // U+FFFD: "&#xD800;" is eight bytes long.
    const bool valid = value > 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
    return std::pair{valid ? uint32_t(value) : ReplacementCharacter, at};
  }
  const size_t semicolon = text.find(';');
  // A semicolon at 10 leaves a name of nine characters, more than the longest in kEntities needs;
  // one further away belongs to later text.
  if (semicolon == std::string_view::npos || semicolon > 10) return std::nullopt;
  const std::string_view name = text.substr(1, semicolon - 1);
  for (const NamedEntity& e : kEntities)
    if (e.Name == name) return std::pair{e.CodePoint, semicolon + 1};
  return std::nullopt;
}

// Text with its entities decoded and invalid UTF-8 made U+FFFD, as code points.
std::vector<uint32_t> DecodeText(std::string_view text) {
  std::vector<uint32_t> out;
  // One byte gives at most one code point, so this is room enough.
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    if (text[at] == '&') {
      if (const auto entity = DecodeEntity(text.substr(at))) {
        out.push_back(entity->first);
        at += entity->second;
        continue;
      }
    }
    // An '&' that starts no entity comes here too and is read as a plain character. The loop
    // relies on Length being at least 1 to move on.
    const Utf8Character c = DecodeUtf8(text.substr(at));
    out.push_back(c.CodePoint);
    at += c.Length;
  }
  return out;
}

// The text was decoded before, so "&lt;b&gt;" arrives as "<b>" and has to be escaped again to stay
// text.
void AppendEscaped(std::string& out, uint32_t cp) {
  switch (cp) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    default: AppendUtf8(out, cp); break;
  }
}

struct Attribute {
  std::string Name;   // lower-cased
  std::string Value;  // as written, entities not yet decoded
};

struct Tag {
  std::string Name;  // lower-cased
  bool End = false;
  std::vector<Attribute> Attributes;
};

// Reads a tag that starts at text[0] == '<'. Its length, or 0 when the '<'
// starts no tag (it is text); npos when the tag never ends.
size_t ReadTag(std::string_view text, Tag& tag) {
  size_t at = 1;
  tag.End = at < text.size() && text[at] == '/';
  if (tag.End) ++at;
  // Only a letter after "<" or "</" makes a tag, so "a < b" and "</3" keep their '<' as text.
  if (at >= text.size() || !IsAsciiLetter(text[at])) return 0;
  const size_t nameStart = at;
  while (at < text.size() && !IsSpace(text[at]) && text[at] != '>' && text[at] != '/') ++at;
  tag.Name = LowerAscii(text.substr(nameStart, at - nameStart));
  // Each turn takes at least one character: a stray '=' gives an attribute with an empty name and
  // is consumed by the value branch.
  for (;;) {
    while (at < text.size() && (IsSpace(text[at]) || text[at] == '/')) ++at;
    if (at >= text.size()) return std::string_view::npos;
    if (text[at] == '>') return at + 1;
    const size_t attributeStart = at;
    while (at < text.size() && !IsSpace(text[at]) && text[at] != '>' && text[at] != '=' && text[at] != '/') ++at;
    Attribute attribute{LowerAscii(text.substr(attributeStart, at - attributeStart)), {}};
    while (at < text.size() && IsSpace(text[at])) ++at;
    if (at < text.size() && text[at] == '=') {
      ++at;
      while (at < text.size() && IsSpace(text[at])) ++at;
      if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
        const char quote = text[at++];
        const size_t end = text.find(quote, at);
        // With its closing quote missing the tag has no end, and Build drops the rest of the
        // input.
        if (end == std::string_view::npos) return std::string_view::npos;
        attribute.Value = std::string(text.substr(at, end - at));
        at = end + 1;
      } else {
        // An unquoted value runs through slashes, so "src=a/b.png" is read whole.
        const size_t valueStart = at;
        while (at < text.size() && !IsSpace(text[at]) && text[at] != '>') ++at;
        attribute.Value = std::string(text.substr(valueStart, at - valueStart));
      }
    }
    // Attributes past the 32nd are still read, to find where the tag ends, but not stored.
    if (tag.Attributes.size() < 32) tag.Attributes.push_back(std::move(attribute));
  }
}

// A value of ASCII name characters only, as anchors are named.
bool IsAnchorName(std::string_view value) {
  return !value.empty() && value.size() <= 256 && std::all_of(value.begin(), value.end(), IsNameCharacter);
}

std::string DecodedValue(std::string_view value) {
  std::string out;
  for (const uint32_t cp : DecodeText(value)) AppendUtf8(out, cp);
  return out;
}

class Builder {
 public:
  HelpPage Build(std::string_view html) {
    // refusal_ is tested on each turn, so the methods called below can simply return after Refuse.
    for (size_t at = 0; at < html.size() && refusal_.empty();) {
      if (html[at] != '<') {
        const size_t end = std::min(html.find('<', at), html.size());
        Text(html.substr(at, end - at));
        at = end;
        continue;
      }
      const std::string_view rest = html.substr(at);
      if (rest.starts_with("<!--")) {
        // Nothing inside a comment is looked at, tags included; one without an end takes the rest
        // of the input.
        const size_t end = html.find("-->", at + 4);
        at = end == std::string_view::npos ? html.size() : end + 3;
        continue;
      }
      if (rest.starts_with("<!") || rest.starts_with("<?")) {
        const size_t end = html.find('>', at);
        at = end == std::string_view::npos ? html.size() : end + 1;
        continue;
      }
      Tag tag;
      const size_t length = ReadTag(rest, tag);
      if (length == std::string_view::npos) break;  // a tag the file never ends
      if (length == 0) {
        // Only the '<' is text here; reading goes on with the character after it.
        Text(html.substr(at, 1));
        ++at;
        continue;
      }
      at += length;
      if (tag.End) {
        End(tag.Name);
      } else if (KindOf(tag.Name) == Kind::Skip) {
        at = SkipContent(html, at, tag.Name);
      } else {
        Start(tag);
      }
    }
    // A refusal discards whatever is in out_. Otherwise the elements still open are closed from
    // the innermost outwards, so the page ends well nested.
    if (!refusal_.empty()) return {{}, refusal_};
    while (!open_.empty()) Pop();
    return {std::move(out_), {}};
  }

 private:
  struct Open {
    std::string Name;
    Kind Type;
  };

  // Looks for the end tag without reading the tags in between, so a "<b>" inside a script is not
  // taken for markup. Returns the position after the end tag, or the end of the input when there
  // is none.
  static size_t SkipContent(std::string_view html, size_t at, const std::string& name) {
    const std::string close = "</" + name;
    for (size_t from = at;;) {
      const size_t found = html.find("</", from);
      if (found == std::string_view::npos) return html.size();
      if (LowerAscii(html.substr(found, close.size())) == close) {
        const size_t end = html.find('>', found);
        return end == std::string_view::npos ? html.size() : end + 1;
      }
      from = found + 2;
    }
  }

  void Refuse(std::string why) {
    // The first reason is kept, as callers may run into further limits before the loop in Build
    // stops.
    if (refusal_.empty()) refusal_ = std::move(why);
  }

  // A scan of the whole stack is cheap, as MaxHelpNesting keeps it short.
  bool InPre() const {
    return std::any_of(open_.begin(), open_.end(), [](const Open& o) { return o.Name == "pre"; });
  }

  int Count(Kind type) const {
    return int(std::count_if(open_.begin(), open_.end(), [type](const Open& o) { return o.Type == type; }));
  }

  // The innermost open element named one of names that no element of the
  // stoppers' kinds encloses; its index, or nothing.
  std::optional<size_t> Innermost(std::initializer_list<std::string_view> names,
                                  std::initializer_list<Kind> stoppers) const {
    for (size_t i = open_.size(); i-- > 0;) {
      // The name is tested before the kind, so an element can be found even when its own kind is a
      // stopper: Start finds "p" with Kind::Block among the stoppers.
      if (std::find(names.begin(), names.end(), open_[i].Name) != names.end()) return i;
      if (std::find(stoppers.begin(), stoppers.end(), open_[i].Type) != stoppers.end()) return std::nullopt;
    }
    return std::nullopt;
  }

  // Closes the element at index as well: with table, tr, td, b open, PopTo(1) writes
  // </b></td></tr> and leaves the table.
  void PopTo(size_t index) {
    while (open_.size() > index) Pop();
  }

  void Pop() {
    out_ += "</" + open_.back().Name + ">";
    if (open_.back().Type == Kind::Table) --tables_;
    // Inline elements leave both counters alone, so a long word cut up by <b> tags is still one
    // run.
    if (StartsABlock(open_.back().Type)) paragraph_ = run_ = 0;
    open_.pop_back();
  }

  void Push(const std::string& name, Kind type, const std::string& attributes = {}) {
    // Counts void elements and the rows that Start adds by itself, and refuses before anything is
    // written.
    if (++elements_ > MaxHelpElements)
      return Refuse("έχει πάνω από " + std::to_string(MaxHelpElements) + " στοιχεία");
    out_ += "<" + name + attributes + ">";
    // A break or a picture stays in its block of text.
    if (StartsABlock(type) && name != "br" && name != "img") paragraph_ = run_ = 0;
    // A void element gets no end tag, so it must not enter open_, where Pop would write one.
    if (type == Kind::Void) return;
    open_.push_back({name, type});
    if (type == Kind::Table) ++tables_;
    // Tested after the push, so with a limit of 32 it is the 33rd open element that refuses the
    // page.
    if (int(open_.size()) > MaxHelpNesting)
      Refuse("τα στοιχεία του μπαίνουν το ένα μέσα στο άλλο σε πάνω από " + std::to_string(MaxHelpNesting) +
             " επίπεδα");
    if (type == Kind::Table && tables_ > MaxHelpTableNesting)
      Refuse("έχει πίνακες μέσα σε πίνακες σε πάνω από " + std::to_string(MaxHelpTableNesting) + " επίπεδα");
  }

  // The attributes a kept element keeps, written out.
  std::string KeptAttributes(const Tag& tag, Kind type) {
    std::string kept;
    for (const Attribute& a : tag.Attributes) {
      // The tests below see the decoded value, so href="&#35;top" passes as "#top".
      const std::string value = DecodedValue(a.Value);
      if (tag.Name == "a" && a.Name == "name" && IsAnchorName(value)) {
        kept += " name=\"" + value + "\"";
      } else if (tag.Name == "a" && a.Name == "href" && value.starts_with('#') &&
                 IsAnchorName(std::string_view(value).substr(1))) {
        kept += " href=\"" + value + "\"";
      } else if (tag.Name == "img" && a.Name == "src" && !value.empty() && value.size() <= 1024) {
        std::string escaped;
        for (const uint32_t cp : DecodeText(value)) AppendEscaped(escaped, cp);
        kept += " src=\"" + escaped + "\"";
      } else if (type == Kind::Cell && (a.Name == "colspan" || a.Name == "rowspan") && value.size() <= 2 &&
                 std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                 !value.empty() && std::stoi(value) >= 1 && std::stoi(value) <= 64) {
        // The tests before std::stoi let through one or two digits only, so it cannot throw; 0 and
        // 65 to 99 lose the attribute.
        kept += " " + a.Name + "=\"" + value + "\"";
      }
    }
    return kept;
  }

  void Start(const Tag& tag) {
    const Kind type = KindOf(tag.Name);
    if (type == Kind::Drop) return;
    // Pictures past the limit are left out without refusing the page; the && makes sure that only
    // img elements are counted.
    if (tag.Name == "img" && ++images_ > MaxHelpImages) return;
    // A block ends the paragraph it is written in, as in HTML.
    if (type != Kind::Inline && tag.Name != "br" && tag.Name != "img")
      if (const auto p = Innermost({"p"}, {Kind::Block, Kind::Item, Kind::Cell, Kind::List, Kind::Table})) PopTo(*p);
    switch (type) {
      case Kind::Item:
        // An item ends the one before it in the same list: "<li>a<li>b" closes the first. The
        // stoppers keep an inner list from closing an item of the outer one.
        if (const auto item = Innermost({"li", "dt", "dd"}, {Kind::List, Kind::Table})) PopTo(*item);
        break;
      case Kind::Row:
        // Outside a table a row or a cell loses its tag, and its content stays as ordinary text.
        if (Count(Kind::Table) == 0) return;
        if (const auto row = Innermost({"tr"}, {Kind::Table})) PopTo(*row);
        break;
      case Kind::Cell:
        if (Count(Kind::Table) == 0) return;
        // Stops at the row, so only a cell of the current row is closed.
        if (const auto cell = Innermost({"td", "th"}, {Kind::Table, Kind::Row})) PopTo(*cell);
        // A cell written straight into a table gets a row: "<table><td>x" becomes
        // <table><tr><td>x</td></tr></table>.
        if (!Innermost({"tr"}, {Kind::Table})) Push("tr", Kind::Row);
        if (++cells_ > MaxHelpTableCells)
          return Refuse("οι πίνακές του έχουν πάνω από " + std::to_string(MaxHelpTableCells) + " κελιά");
        break;
      default: break;
    }
    // The row pushed above may have passed a limit itself.
    if (!refusal_.empty()) return;
    Push(tag.Name, type, KeptAttributes(tag, type));
  }

  void End(const std::string& name) {
    if (name == "br") {  // "</br>" is read as a break, as browsers do
      Tag br;
      br.Name = "br";
      return Start(br);
    }
    // Closes whatever is open inside the element too: "<b><i>x</b>" gives <b><i>x</i></b>. An end
    // tag that matches no open element is ignored.
    for (size_t i = open_.size(); i-- > 0;)
      if (open_[i].Name == name) return PopTo(i);
  }

  void Text(std::string_view text) {
    // Text opens and closes nothing, so one look at the stack holds for the whole piece.
    const bool pre = InPre();
    for (const uint32_t cp : DecodeText(text)) {
      const bool space = cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == '\f' || cp == kZeroWidthSpace;
      if (pre && cp == '\n') {
        // Each line of a pre counts as a paragraph of its own.
        paragraph_ = 0;
      } else if (++paragraph_ > MaxHelpParagraph) {
        return Refuse("ένα κομμάτι του κειμένου του, χωρίς αλλαγή παραγράφου, έχει πάνω από " +
                      std::to_string(MaxHelpParagraph) + " χαρακτήρες");
      }
      // Unlike paragraph_, this total is not set back, so it covers all the tables of the page
      // together.
      if (tables_ > 0 && ++tableText_ > MaxHelpTableText)
        return Refuse("οι πίνακές του έχουν πάνω από " + std::to_string(MaxHelpTableText) + " χαρακτήρες");
      if (space) {
        run_ = 0;
      } else if (!pre && ++run_ > HelpRunLength) {
        // The character that passes the limit goes after the break and starts the new run, hence
        // the 1 below: 130 letters with no space get breaks after the 64th and the 128th.
        AppendUtf8(out_, kZeroWidthSpace);
        run_ = 1;
      }
      AppendEscaped(out_, cp);
    }
  }

  std::string out_;
  std::string refusal_;
  // The elements whose start tag is in out_ and whose end tag is not, outermost first.
  std::vector<Open> open_;
  int elements_ = 0;
  // Counted over the whole page, as images_ is, and not for each table.
  int cells_ = 0;
  int images_ = 0;
  int tables_ = 0;         // tables open now
  size_t tableText_ = 0;   // characters written inside tables
  size_t paragraph_ = 0;  // characters since the last block began or ended
  size_t run_ = 0;        // characters since the last place to break a line
};

}  // namespace

// Each page needs a new Builder, as Build does not clear the counters or the output.
HelpPage PrepareHelpPage(std::string_view html) { return Builder().Build(html); }

}  // namespace vorbelle
