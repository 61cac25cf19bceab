#include <gtest/gtest.h>

#include <QImage>

#include "shell/main_form.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"

namespace vorbelle {
namespace {

using test::FormsTest;

class OpenImage : public FormsTest {};

TEST_F(OpenImage, Screenshot) {
  const auto path = test::FixturePath("gb/m3_bgp_change.gb");
  if (path.empty()) GTEST_SKIP() << "no fixtures";
  TChildForm* view = OpenPath(QString::fromStdString(path.string()));
  ASSERT_NE(view, nullptr);
  ProcessEvents();
  MainForm->grab().save("/tmp/main.png");
  EXPECT_EQ(view->size(), QSize(400, 384));
}

}  // namespace
}  // namespace vorbelle
