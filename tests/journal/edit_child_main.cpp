// vorbelle-edit-child IMAGE SEED REPORT-FD: the real windows, offscreen, painting
// pixels of one image's tiles through the tile editor until it is killed. It
// tells the test, through REPORT-FD, where its page lies and when each edit is
// done, so that the test can reckon every edit's bytes on its own.

#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <string>

#include "editor/edit_form.h"
#include "platform/scripted_platform.h"
#include "shell/main_form.h"
#include "shell/vorbelle_app.h"
#include "view/child_form.h"
#include "workspace/workspace.h"
#include "journal/edit_child_protocol.h"

using namespace vorbelle;

namespace {

int64_t Now() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void Send(int fd, const test::EditChildReport& report) {
  // A report is far smaller than a pipe's atomic write: it arrives whole or not at all.
  if (::write(fd, &report, sizeof report) != ssize_t(sizeof report)) std::_Exit(3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const QString image = QString::fromLocal8Bit(argv[1]);
  const uint32_t seed = uint32_t(std::strtoul(argv[2], nullptr, 10));
  const int report = std::atoi(argv[3]);
  QApplication app(argc, argv);
  ScriptedPlatform platform;
  InstallPlatform(&platform);
  CreateForms();
  MainForm->show();
  MainForm->OpenImage(image);
  if (MainForm->MDIChildCount() != 1) return 4;
  TChildForm* view = MainForm->MDIChildren(0);
  QApplication::processEvents();
  Send(report, {test::EditChildReport::Ready, 0, Now(), view->Offset, view->BytesPerRow,
                view->BytesPerTile});
  for (uint32_t i = 0;; ++i) {
    const test::ChildEdit edit = test::ChildEditOf(seed, i);
    const QPoint cell(edit.Col * view->CellWidth + view->CellWidth / 2,
                      edit.Row * view->CellHeight + view->CellHeight / 2);
    QTest::mouseClick(view, Qt::LeftButton, {}, cell);  // picks the tile
    Workspace->ActiveView()->FGIndex = edit.Colour;
    QTest::mouseClick(EditForm, Qt::LeftButton, {}, QPoint(edit.X * 16 + 8, edit.Y * 16 + 8));
    Send(report, {test::EditChildReport::Edited, i, Now(), 0, 0, 0});
    QApplication::processEvents();
    ::usleep(2000);
  }
}
