#include "platform/help_window.h"

#include <stdlib.h>

#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

#include "image/file_name_ui.h"
#include "image/read_whole_file.h"
#include "platform/greek_number.h"
#include "platform/qt_platform.h"
#include "help/help_page.h"

namespace vorbelle {

namespace {

// The real path of a file or folder, links resolved; empty when it has none.
std::string RealPath(const std::string& path) {
  const std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
  return real ? std::string(real.get()) : std::string();
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// What a picture that is not shown shows: an empty frame. It must be a picture
// all the same: for a null one Qt's image handler loads the name itself, as a
// file of the working folder, whatever it is (a FIFO blocks for ever, a huge
// picture is decoded whole).
QVariant NoPicture() {
  QImage frame(NoHelpPictureSize, QImage::Format_ARGB32);
  frame.fill(Qt::transparent);
  QPainter painter(&frame);
  painter.setPen(Qt::gray);
  painter.drawRect(frame.rect().adjusted(0, 0, -1, -1));
  return QVariant(frame);
}

}  // namespace

THelpBrowser::THelpBrowser(const QString& folder, QWidget* parent)
    : QTextBrowser(parent), folder_(RealPath(NativeName(folder))) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, &THelpBrowser::FollowLink);
}

void THelpBrowser::FollowLink(const QUrl& link) {
  if (link.scheme().isEmpty() && link.host().isEmpty() && link.path().isEmpty() && link.hasFragment())
    scrollToAnchor(link.fragment());
}

QVariant THelpBrowser::loadResource(int type, const QUrl& name) {
  // Only pictures: the page has no style sheets, and its links load nothing.
  if (type != QTextDocument::ImageResource) return QVariant(QString());
  // A name relative to the help's folder, nothing that names a place of its own.
  const QString relative = name.path();
  if (folder_.empty() || !name.scheme().isEmpty() || !name.host().isEmpty() || relative.isEmpty() ||
      relative.startsWith(QLatin1Char('/')))
    return NoPicture();
  const std::string real = RealPath(folder_ + "/" + NativeName(relative));
  const std::string inside = folder_ == "/" ? folder_ : folder_ + "/";
  if (real.empty() || !real.starts_with(inside)) return NoPicture();
  const ReadResult read = ReadWholeFile(real, MaxHelpPictureFile);  // a regular file of bounded size
  if (read.status != ReadResult::Status::Ok) return NoPicture();
  QByteArray bytes(reinterpret_cast<const char*>(read.bytes.data()), qsizetype(read.bytes.size()));
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer);
  // The size from the picture's header, before anything is decoded.
  const QSize size = reader.size();
  const int64_t pixels = int64_t(size.width()) * size.height();
  if (!size.isValid() || pixels <= 0 || pixels > pixelsLeft_) return NoPicture();
  reader.setAllocationLimit(int(pixelsLeft_ * 4 >> 20) + 1);
  QImage picture;
  if (!reader.read(&picture) || picture.size() != size) return NoPicture();
  pixelsLeft_ -= pixels;
  return QVariant(picture);
}

HelpWindow OpenHelpWindow(const QString& helpFile, int context) {
  const std::string native = NativeName(helpFile);
  const ReadResult read = ReadWholeFile(native, MaxHelpFileSize);
  if (read.status == ReadResult::Status::TooLarge)
    return {nullptr, QStringLiteral("έχει πάνω από %1 bytes").arg(GreekNumber(MaxHelpFileSize))};
  if (read.status != ReadResult::Status::Ok) return {nullptr, QString::fromStdString(read.error)};
  const HelpPage page =
      PrepareHelpPage({reinterpret_cast<const char*>(read.bytes.data()), read.bytes.size()});
  if (!page.Refusal.empty()) return {nullptr, QString::fromStdString(page.Refusal)};

  auto* window = new QDialog(DialogOwner());
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(QStringLiteral("Βοήθεια"));
  window->resize(560, 480);
  auto* browser = new THelpBrowser(NameFromNative(FolderOf(native)), window);
  browser->setHtml(QString::fromStdString(page.Html));
  browser->scrollToAnchor(QStringLiteral("context-%1").arg(context));
  auto* layout = new QVBoxLayout(window);
  layout->addWidget(browser);
  window->show();
  return {window, {}};
}

}  // namespace vorbelle
