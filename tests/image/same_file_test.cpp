// One file by any name: what SaveFile refuses to write over.

#include "image/same_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "image/file_test_support.h"
#include "image/save_file.h"
#include "support/temp_dir.h"

namespace vorbelle {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Runs in the test's folder, so that relative spellings name its files.
class InFolder {
 public:
  explicit InFolder(const fs::path& folder) : before_(fs::current_path()) { fs::current_path(folder); }
  ~InFolder() { fs::current_path(before_); }

 private:
  fs::path before_;
};

class Names : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.Path() / "sub");
    image = dir.Write("game.gb", test::RandomBytes(4096, 1));
    other = dir.Write("other.gb", test::RandomBytes(4096, 2));
    fs::create_symlink("game.gb", dir.Path() / "game.VRP");
    fs::create_hard_link(image, dir.Path() / "sub" / "second.gb");
  }
  std::string At(const std::string& name) const { return (dir.Path() / name).string(); }

  test::TempDir dir;
  std::string image, other;
};

TEST_F(Names, OneFileByEverySpellingLinkAndHardLink) {
  const InFolder here(dir.Path());
  struct Case {
    std::string a, b;
    bool same;
  };
  const Case cases[] = {
      {image, image, true},
      {"game.gb", image, true},
      {"./game.gb", image, true},
      {"sub/../game.gb", image, true},
      {".//sub/./../game.gb", "game.gb", true},
      {At("game.VRP"), image, true},  // a symlink
      {At("sub/second.gb"), image, true},  // a hard link
      {other, image, false},
      {At("game.gbx"), image, false},
      // Files that do not exist yet are one when their places are.
      {At("new.VRP"), "./sub/../new.VRP", true},
      {At("new.VRP"), At("sub/new.VRP"), false},
      {"", "", false},
      {image, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(SameFile(c.a, c.b), c.same);
    EXPECT_EQ(SameFile(c.b, c.a), c.same);
  }
}

TEST_F(Names, HeldFileAtLeavesOutTheOwnFile) {
  const std::vector<std::string> held{other, image};
  EXPECT_EQ(HeldFileAt(At("game.VRP"), held), image);
  EXPECT_EQ(HeldFileAt(other, held), other);
  EXPECT_EQ(HeldFileAt(At("new.bin"), held), std::nullopt);
  // An image's own file, by any of its names, is its own save's to write.
  EXPECT_EQ(HeldFileAt(At("sub/second.gb"), held, At("game.VRP")), std::nullopt);
  EXPECT_EQ(HeldFileAt(other, held, image), other);
}

// Every writer's target goes through one check in SaveFile: a held file by
// any name is refused, and nothing is written, made or removed.
TEST_F(Names, SaveOntoAHeldFileIsRefusedAndWritesNothing) {
  const InFolder here(dir.Path());
  const Bytes imageBytes = test::ReadFileBytes(image);
  struct Case {
    const char* what;
    std::string target;
    std::string own;
    bool refused;
  };
  const Case cases[] = {
      {"the image named as a palette (a link)", At("game.VRP"), "", true},
      {"its hard link", At("sub/second.gb"), "", true},
      {"its name", image, "", true},
      {"./x", "./game.gb", "", true},
      {"a/../x", "sub/../game.gb", "", true},
      {"the image's own save", At("game.VRP"), image, false},
      {"another file", At("picture.bmp"), "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = test::Entries(dir.Path());
    SaveOptions options;
    options.HeldFiles = {other, image};
    options.OwnFile = c.own;
    const Bytes bytes(772, 0x5A);
    const SaveResult r = SaveFile(c.target, bytes, options);
    if (c.refused) {
      EXPECT_FALSE(r.Saved);
      EXPECT_EQ(r.Error, ErrHeldOpen);
      EXPECT_EQ(r.HeldFile, image);
      EXPECT_EQ(r.Strategy, SaveStrategy::None);
      EXPECT_EQ(test::ReadFileBytes(image), imageBytes);
      EXPECT_EQ(test::Entries(dir.Path()), before);
      EXPECT_TRUE(fs::is_symlink(At("game.VRP")));
    } else {
      EXPECT_TRUE(r.Saved) << r.Error;
      EXPECT_EQ(r.HeldFile, "");
      EXPECT_EQ(test::ReadFileBytes(c.target), bytes);
      if (!c.own.empty()) {
        ASSERT_TRUE(SaveFile(image, imageBytes).Saved);  // back as it was
      }
    }
  }
}

}  // namespace
}  // namespace vorbelle
