#pragma once
// The help window: vrb.hlp shown so that nothing the file holds can hang the
// program, fill its memory or show another file.

#include <QSize>
#include <QString>
#include <QTextBrowser>
#include <cstdint>
#include <string>

class QDialog;

namespace vorbelle {

// A picture of the help is read only from a regular file of at most this many
// bytes, and decoded only to at most this many pixels, all pictures together.
inline constexpr int64_t MaxHelpPictureFile = int64_t{1} << 20;
inline constexpr int64_t MaxHelpPicturePixels = int64_t{4} << 20;
// A picture that is not shown shows as an empty frame of this size.
inline constexpr QSize NoHelpPictureSize(16, 16);

// A text browser that loads pictures only from regular files of bounded size
// inside one folder and follows links only to anchors of its own page.
class THelpBrowser : public QTextBrowser {
  Q_OBJECT
 public:
  // folder: where the help file is, whose pictures the page may show.
  THelpBrowser(const QString& folder, QWidget* parent = nullptr);

  QVariant loadResource(int type, const QUrl& name) override;

  // Follows a link: an anchor of the page scrolls to it, anything else is ignored.
  void FollowLink(const QUrl& link);

 private:
  std::string folder_;  // the folder's real path, links resolved; empty when it has none
  int64_t pixelsLeft_ = MaxHelpPicturePixels;
};

struct HelpWindow {
  QDialog* Window = nullptr;  // shown, deleted when closed; nullptr when refused
  QString Why;                // why the file is not shown, in Greek
};

// Reads the help file (a regular file of at most MaxHelpFileSize bytes),
// rebuilds it as a safe page (PrepareHelpPage) and shows it in a window of
// its own at the anchor "context-<context>".
HelpWindow OpenHelpWindow(const QString& helpFile, int context);

}  // namespace vorbelle
