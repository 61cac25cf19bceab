// The help file rebuilt as a page Qt lays out in a moment: what stays, what
// goes, and which files are refused before Qt sees them.

#include "help/help_page.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace vorbelle {
namespace {

// Zero or fewer times gives an empty string. The tests pass a limit, or the limit plus a little,
// to build input that lies exactly at or just past it.
std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The zero width space cannot be seen in an editor, so expected texts splice it in by this name.
const std::string kZwsp = "\u200B";

// Whole pages are compared, so a stray tag or a missing end tag fails a case. Elements the input
// leaves open are expected closed: a paragraph without its end tag gains "</p>" on the page.
TEST(PrepareHelpPage, KeepsWhatAHelpNeedsAndDropsTheRest) {
  struct Case {
    const char* what;
    std::string html;
    std::string page;
  };
  // The long word shows the breaking rule in numbers: 150 letters come out as 64, 64 and 22, with
  // a break between pieces and none after the last. Inside pre, 100 letters stay unbroken although
  // that is past 64. Of the two spans on one cell, 2 is kept and 999 is dropped. A cut UTF-8
  // sequence gives one U+FFFD for each of its bytes, so "\xE2\x82" becomes two.
  const Case cases[] = {
      {"headings, paragraphs, emphasis, anchors", "<h1><a name=\"context-3002\"></a>Τίτλος</h1><p>Ένα <b>δύο</b>",
       "<h1><a name=\"context-3002\"></a>Τίτλος</h1><p>Ένα <b>δύο</b></p>"},
      {"the document's frame goes", "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>T</title></head>"
                                    "<body><p>x</p></body></html>",
       "<p>x</p>"},
      {"scripts and styles go with their content", "<style>p{font-size:99999px}</style><script>x()</script>y",
       "y"},
      {"comments go", "a<!-- <table> -->b", "ab"},
      {"attributes go, but a link to an anchor of the page", "<p style=\"margin:1e9px\" onclick=\"x\">"
                                                            "<a href=\"#part\" target=\"_blank\">in</a>"
                                                            "<a href=\"file:///etc/passwd\">out</a>",
       "<p><a href=\"#part\">in</a><a>out</a></p>"},
      {"a picture keeps its source only", "<img src=\"pic.png\" width=\"100000\" height=\"100000\">",
       "<img src=\"pic.png\">"},
      {"a cell keeps a small span", "<table><td colspan=\"2\" rowspan=\"999\">a</table>",
       "<table><tr><td colspan=\"2\">a</td></tr></table>"},
      {"unknown elements leave their text", "<font size=\"99\"><span>x</span></font><marquee>y",
       "xy"},
      {"entities are decoded and written out safely", "&lt;b&gt; &amp;amp; &#x41;&#66; &bogus; &#0; &#xD800;",
       "&lt;b&gt; &amp;amp; AB &amp;bogus; \uFFFD \uFFFD"},
      {"invalid UTF-8 becomes U+FFFD", "\xff\xfe.gb \xC3\xA9 \xE2\x82",
       "\uFFFD\uFFFD.gb \u00E9 \uFFFD\uFFFD"},
      {"lists and paragraphs close as HTML closes them", "<ul><li>a<li>b<ul><li>c</ul><li>d</ul><p>e<p>f",
       "<ul><li>a</li><li>b<ul><li>c</li></ul></li><li>d</li></ul><p>e</p><p>f</p>"},
      {"a block ends the paragraph", "<p><b>x<h2>y</h2>", "<p><b>x</b></p><h2>y</h2>"},
      {"an end tag closes what it encloses", "<b><i>x</b>y", "<b><i>x</i></b>y"},
      {"an end tag of nothing open is ignored", "x</i></table>", "x"},
      {"a tag the file never ends is dropped", "<p>x<b", "<p>x</p>"},
      {"a lone < is text", "1 < 2 <3", "1 &lt; 2 &lt;3"},
      {"cells outside a table lose their tags", "<td>a</td><tr>b", "ab"},
      {"</br> is a break", "a</br>b", "a<br>b"},
      {"a long word gets a place to break",
       std::string(150, 'w'), std::string(64, 'w') + kZwsp + std::string(64, 'w') + kZwsp + std::string(22, 'w')},
      {"pre text is left as it is", "<pre>" + std::string(100, 'w') + "</pre>",
       "<pre>" + std::string(100, 'w') + "</pre>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HelpPage page = PrepareHelpPage(c.html);
    EXPECT_EQ(page.Refusal, "");
    EXPECT_EQ(page.Html, c.page);
  }
}

// Surplus pictures do not blank the page: of MaxHelpImages + 5 tags, exactly MaxHelpImages come
// out.
TEST(PrepareHelpPage, PicturesBeyondTheLimitAreLeftOut) {
  const HelpPage page = PrepareHelpPage(Repeat("<img src=\"a.png\">", MaxHelpImages + 5));
  EXPECT_EQ(page.Html, Repeat("<img src=\"a.png\">", MaxHelpImages));
}

// What Qt would take seconds, minutes or for ever to lay out is refused, and
// the same just within the limits is shown.
TEST(PrepareHelpPage, RefusesWhatWouldTakeQtTooLongAndTakesWhatIsJustWithin) {
  // Nothing is closed, so each copy opens inside the one before. Depth counts elements, not
  // copies: 20 times "<ul><li>" is 40 levels and passes the limit of 32, while 3 times
  // "<table><tr><td>" is only 9 levels and is refused for its tables alone.
  const auto nested = [](const std::string& open, int depth) { return Repeat(open, depth) + "x"; };
  struct Case {
    const char* what;
    std::string html;
    std::string refusal;  // "" when shown
  };
  // Reasons are compared word for word with the limits written out as numbers, so a limit that
  // changes in a refusal text has to change here too.
  const std::string tooDeep = "τα στοιχεία του μπαίνουν το ένα μέσα στο άλλο σε πάνω από 32 επίπεδα";
  const std::string tablesTooDeep = "έχει πίνακες μέσα σε πίνακες σε πάνω από 2 επίπεδα";
  // Most pairs sit one step either side of a limit. 64 tables of 1024 letters make exactly 65536
  // characters: a "b" in one more table goes over, the same "b" outside any table does not count.
  // "ab " 10923 times is 32769 characters, one past 32768. Seven runs of 5000 letters add up to
  // 35000 because <br> does not start a new count, while 30 pre lines of 30000 pass since each
  // line does. The thousand list items stay shallow because each <li> closes the one before.
  const Case cases[] = {
      {"tables 20 deep", nested("<table><tr><td>", 20), tablesTooDeep},
      {"tables 3 deep", nested("<table><tr><td>", 3), tablesTooDeep},
      {"tables 2 deep", nested("<table><tr><td>", 2), ""},
      {"divs 2000 deep", nested("<div>", 2000), tooDeep},
      {"bold 33 deep", nested("<b>", 33), tooDeep},
      {"bold 32 deep", nested("<b>", 32), ""},
      {"lists 20 deep", nested("<ul><li>", 20), tooDeep},
      {"a thousand open items of one list", "<ul>" + Repeat("<li>x", 1000), ""},
      {"too many elements", Repeat("<br>", MaxHelpElements + 1), "έχει πάνω από 10000 στοιχεία"},
      {"as many elements as allowed", Repeat("<br>", MaxHelpElements), ""},
      {"too many cells", "<table>" + Repeat("<tr><td>a", MaxHelpTableCells + 1), "οι πίνακές του έχουν πάνω από 1000 κελιά"},
      {"as many cells as allowed", "<table>" + Repeat("<tr><td>a", MaxHelpTableCells), ""},
      {"too much text in tables", Repeat("<table><tr><td>" + std::string(1024, 'a') + "</table>", 64) +
                                      "<table><tr><td>b</table>",
       "οι πίνακές του έχουν πάνω από 65536 χαρακτήρες"},
      {"as much text in tables as allowed", Repeat("<table><tr><td>" + std::string(1024, 'a') + "</table>", 64) + "b",
       ""},
      {"one paragraph too long", "<p>" + Repeat("ab ", 10923),
       "ένα κομμάτι του κειμένου του, χωρίς αλλαγή παραγράφου, έχει πάνω από 32768 χαρακτήρες"},
      {"a paragraph as long as allowed", "<p>" + std::string(MaxHelpParagraph, 'a'), ""},
      {"long text in many paragraphs", Repeat("<p>" + Repeat("ab ", 10000), 30), ""},
      {"breaks do not end a paragraph", Repeat(std::string(5000, 'a') + "<br>", 7),
       "ένα κομμάτι του κειμένου του, χωρίς αλλαγή παραγράφου, έχει πάνω από 32768 χαρακτήρες"},
      {"lines of pre text each count alone", "<pre>" + Repeat(std::string(30000, 'a') + "\n", 30), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HelpPage page = PrepareHelpPage(c.html);
    EXPECT_EQ(page.Refusal, c.refusal);
    // A refused page must carry no HTML and an accepted one must carry some, so a caller never
    // gets both a reason and a page.
    EXPECT_EQ(page.Html.empty(), !c.refusal.empty());
  }
}

TEST(PrepareHelpPage, TheShippedHelpIsShownWhole) {
  // The macro has to be a string literal from the build, since it is joined to the path at compile
  // time. It lets the test find the file from whatever folder it runs in.
  std::ifstream file(VORBELLE_SOURCE_DIR "/resources/vrb.hlp");
  ASSERT_TRUE(file);
  std::stringstream html;
  html << file.rdbuf();
  const HelpPage page = PrepareHelpPage(html.str());
  EXPECT_EQ(page.Refusal, "");
  // This anchor and the list item below are taken from the help text itself, so renaming the one
  // or rewording the other breaks the test.
  EXPECT_NE(page.Html.find("<a name=\"context-3002\"></a>"), std::string::npos);
  EXPECT_NE(page.Html.find("<li>Βέλη: ένα πλακίδιο"), std::string::npos);
  EXPECT_EQ(page.Html.find("<title>"), std::string::npos);
}

}  // namespace
}  // namespace vorbelle
