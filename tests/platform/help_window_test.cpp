// Whatever vrb.hlp holds, F1 opens it or refuses it at once, with memory
// flat: no resource outside its folder or of unbounded size is read, no link
// leads off the page, and nothing that Qt's layout takes minutes over gets
// to it. A hang here is a test timeout, not a timed assertion.

#include "platform/help_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QScrollBar>
#include <QTextDocument>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "help/help_page.h"
#include "image/file_test_support.h"
#include "support/temp_dir.h"
#include "support/ui_fixture.h"

namespace vorbelle {
namespace {

namespace fs = std::filesystem;

// The most memory the process has held since the last ResetPeakResident.
int64_t PeakResident() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stoll(line.substr(6)) * 1024;
  return 0;
}

void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

THelpBrowser* BrowserOf(QDialog* window) { return window ? window->findChild<THelpBrowser*>() : nullptr; }

class HelpWindowForm : public test::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    fs::create_directories(dir.Path() / "help");
    QImage picture(24, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(Help("pic.png"))));
    ASSERT_TRUE(picture.save(QString::fromStdString((dir.Path() / "outside.png").string())));
    // More pixels than all the pictures of a help may have, in a small file.
    QImage huge(2100, 2100, QImage::Format_Indexed8);
    huge.setColorTable({qRgb(0, 0, 0)});
    huge.fill(0);
    ASSERT_TRUE(huge.save(QString::fromStdString(Help("huge.png"))));
    ASSERT_EQ(::mkfifo(Help("fifo").c_str(), 0644), 0);
    ASSERT_TRUE(test::MakeSparseFile(Help("big.gb"), off_t{2} << 30));
    fs::create_symlink("/dev/zero", Help("zero"));
    fs::create_symlink("../outside.png", Help("out.png"));
  }

 public:
  std::string Help(const std::string& name) const { return (dir.Path() / "help" / name).string(); }
  void WriteHelp(const std::string& html) const { std::ofstream(Help("vrb.hlp"), std::ios::binary) << html; }
};

TEST_F(HelpWindowForm, EveryHelpFileOpensOrIsRefusedAtOnceWithMemoryFlat) {
  const QString tooLarge = QStringLiteral("έχει πάνω από 1.048.576 bytes");
  struct Case {
    const char* what;
    std::function<void(HelpWindowForm&)> make;
    QString why;               // "" when shown
    const char* picture = "";  // a picture the page names, and whether it is shown
    bool pictureShown = false;
  };
  const auto page = [](std::string html) { return [html](HelpWindowForm& t) { t.WriteHelp(html); }; };
  const Case cases[] = {
      {"<img src=\"/dev/zero\">", page("<p>a<img src=\"/dev/zero\">"), "", "/dev/zero"},
      {"a link to /dev/zero beside it", page("<img src=\"zero\">"), "", "zero"},
      {"a FIFO as a picture", page("<img src=\"fifo\">"), "", "fifo"},
      {"a 2 GiB sparse file as a picture", page("<img src=\"big.gb\">"), "", "big.gb"},
      {"a picture outside its folder", page("<img src=\"../outside.png\">"), "", "../outside.png"},
      {"a link leading outside", page("<img src=\"out.png\">"), "", "out.png"},
      {"a file:/// picture", page("<img src=\"file:///etc/passwd\">"), "", "file:///etc/passwd"},
      {"a data: picture", page("<img src=\"data:image/png;base64,iVBORw0KGgo=\">"), "", "data:image/png;base64,iVBORw0KGgo="},
      {"its own picture", page("<img src=\"pic.png\">"), "", "pic.png", true},
      {"a picture of too many pixels", page("<img src=\"huge.png\">"), "", "huge.png"},
      {"a file:///etc/passwd link", page("<a href=\"file:///etc/passwd\">passwd</a>"), ""},
      {"tables nested 20 deep", page(Repeat("<table><tr><td>", 20) + "x"),
       QStringLiteral("έχει πίνακες μέσα σε πίνακες σε πάνω από 2 επίπεδα")},
      {"divs nested 2000 deep", page(Repeat("<div>", 2000) + "x"),
       QStringLiteral("τα στοιχεία του μπαίνουν το ένα μέσα στο άλλο σε πάνω από 32 επίπεδα")},
      {"one word of 1 MiB", page(std::string(MaxHelpFileSize, 'a')),
       QStringLiteral("ένα κομμάτι του κειμένου του, χωρίς αλλαγή παραγράφου, έχει πάνω από 32768 χαρακτήρες")},
      {"1 MiB + 1", page(std::string(MaxHelpFileSize + 1, ' ')), tooLarge},
      {"a 1 GiB sparse help", [](HelpWindowForm& t) { test::MakeSparseFile(t.Help("vrb.hlp"), off_t{1} << 30); },
       tooLarge},
      {"a FIFO for a help", [](HelpWindowForm& t) { ::mkfifo(t.Help("vrb.hlp").c_str(), 0644); },
       QStringLiteral("δεν είναι κανονικό αρχείο")},
      {"/dev/zero for a help", [](HelpWindowForm& t) { fs::create_symlink("/dev/zero", t.Help("vrb.hlp")); },
       QStringLiteral("δεν είναι κανονικό αρχείο")},
      {"no help", [](HelpWindowForm&) {}, QStringLiteral("το αρχείο ή ο φάκελός του δεν υπάρχει")},
  };
  // The program runs in the folder of its help file, where Qt's own image
  // handler would look for a picture by name.
  const QString startFolder = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(Help(""))));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(Help("vrb.hlp"));
    c.make(*this);
    ResetPeakResident();
    const int64_t before = PeakResident();
    const HelpWindow help = OpenHelpWindow(QString::fromStdString(Help("vrb.hlp")), 3002);
    THelpBrowser* browser = BrowserOf(help.Window);
    if (browser) {
      browser->document()->size();  // laid out whole
      help.Window->grab();          // and painted
    }
    EXPECT_LT(PeakResident() - before, int64_t{64} << 20);
    EXPECT_EQ(help.Why, c.why);
    EXPECT_EQ(help.Window != nullptr, c.why.isEmpty());
    if (!browser) continue;
    EXPECT_TRUE(help.Window->isVisible());
    EXPECT_EQ(help.Window->windowTitle(), QStringLiteral("Βοήθεια"));
    if (*c.picture) {
      const QVariant loaded = browser->document()->resource(QTextDocument::ImageResource, QUrl(QString::fromUtf8(c.picture)));
      const QImage image = loaded.value<QImage>();
      EXPECT_EQ(image.size(), c.pictureShown ? QSize(24, 16) : NoHelpPictureSize);
    }
    EXPECT_TRUE(browser->source().isEmpty());
    help.Window->close();
    ProcessEvents();
  }
  QDir::setCurrent(startFolder);
}

// A link leads only to an anchor of the page: anything else leaves the page
// as it is, and nothing is loaded.
TEST_F(HelpWindowForm, LinksLeadOnlyToAnchorsOfThePage) {
  WriteHelp("<a href=\"#end\">down</a>" + Repeat("<p>line</p>", 300) + "<a name=\"end\"></a><p>end</p>");
  const HelpWindow help = OpenHelpWindow(QString::fromStdString(Help("vrb.hlp")), 1);
  THelpBrowser* browser = BrowserOf(help.Window);
  ASSERT_NE(browser, nullptr);
  help.Window->resize(300, 200);
  QApplication::processEvents();
  const QString text = browser->toPlainText();
  for (const char* away : {"file:///etc/passwd", "vrb.hlp", "http://example.com/", "fifo#end"}) {
    SCOPED_TRACE(away);
    browser->FollowLink(QUrl(QString::fromUtf8(away)));
    EXPECT_EQ(browser->toPlainText(), text);
    EXPECT_TRUE(browser->source().isEmpty());
    EXPECT_EQ(browser->verticalScrollBar()->value(), 0);
  }
  // The page's own link, followed as a click follows it.
  emit browser->anchorClicked(QUrl(QStringLiteral("#end")));
  EXPECT_GT(browser->verticalScrollBar()->value(), 0);
  EXPECT_EQ(browser->toPlainText(), text);
  help.Window->close();
  ProcessEvents();
}

// The largest help file there may be, all text: shown, and the shipped help too.
TEST_F(HelpWindowForm, AHelpAsLargeAsAllowedAndTheShippedOneAreShown) {
  std::string html;
  while (html.size() + 200 < size_t(MaxHelpFileSize)) html += "<p>" + Repeat("λέξη ", 35) + "</p>";
  WriteHelp(html);
  const HelpWindow big = OpenHelpWindow(QString::fromStdString(Help("vrb.hlp")), 3002);
  ASSERT_NE(BrowserOf(big.Window), nullptr) << big.Why.toStdString();
  BrowserOf(big.Window)->document()->size();
  big.Window->grab();
  big.Window->close();
  const HelpWindow shipped = OpenHelpWindow(QStringLiteral(VORBELLE_SOURCE_DIR "/resources/vrb.hlp"), 3002);
  ASSERT_NE(BrowserOf(shipped.Window), nullptr) << shipped.Why.toStdString();
  EXPECT_TRUE(BrowserOf(shipped.Window)->toPlainText().contains(QStringLiteral("Vorbelle — Βοήθεια")));
  shipped.Window->close();
  ProcessEvents();
}

}  // namespace
}  // namespace vorbelle
