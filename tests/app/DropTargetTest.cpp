// Files and folders dropped on the strip: the copy cursor as soon as a path has a length, a folder
// walked one level deep (sub-folders and links that lead out of it left out), files first in the
// order dropped, missing paths changing nothing; and the same through the window layer's drop
// entry.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "app/CbrevDropTarget.h"
#include "platform/Window.h"
#include "tests/support/TempFolder.h"

namespace {

std::vector<std::string> Strings(const std::list<CtbString>& files) {
  std::vector<std::string> out;
  for (const CtbString& f : files) out.push_back(f.ToStdString());
  return out;
}

class DropTest : public ::testing::Test {
 protected:
  DropTest()
      : target([this](const std::list<CtbString>& files) { loads.push_back(Strings(files)); }) {}
  void SetUp() override {
    window = plat::WindowSystem::Current().CreateWindow(nullptr, nullptr, plat::GdiBox{0, 0, 300, 100},
                                                        plat::kWindowVisible);
    ASSERT_NE(window, nullptr);
    ::mkdir(folder.File("trip").c_str(), 0755);
    ::mkdir(folder.File("trip/sub").c_str(), 0755);
    ::mkdir(folder.File("outside").c_str(), 0755);
    folder.Write("trip/a.jpg", "a");
    folder.Write("trip/b.tif", "b");
    folder.Write("trip/sub/c.jpg", "c");
    folder.Write("outside/secret.jpg", "s");
    folder.Write("x.jpg", "x");
    folder.Write("y.jpg", "y");
    // A link to a file of the folder stays in; one leading out, and one to a folder, do not.
    ASSERT_EQ(::symlink(folder.File("trip/a.jpg").c_str(), folder.File("trip/same.jpg").c_str()), 0);
    ASSERT_EQ(::symlink(folder.File("outside/secret.jpg").c_str(), folder.File("trip/out.jpg").c_str()), 0);
    ASSERT_EQ(::symlink(folder.File("outside").c_str(), folder.File("trip/outdir").c_str()), 0);
  }

  void TearDown() override {
    if (window) plat::WindowSystem::Current().DestroyWindow(window);
  }

  plat::Window* window = nullptr;
  testsupport::TempFolder folder;
  std::vector<std::vector<std::string>> loads;
  CbrevDropTarget target;
};

TEST_F(DropTest, AFolderGivesItsOwnFilesOneLevelDeep) {
  std::vector<std::string> files = Strings(CbrevDropTarget::CollectDroppedFiles({folder.File("trip")}));
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{folder.File("trip/a.jpg"), folder.File("trip/b.tif"),
                                             folder.File("trip/same.jpg")}));
}

TEST_F(DropTest, FilesComeInTheOrderDroppedThenTheFolders) {
  const std::vector<std::string> dropped{folder.File("y.jpg"), folder.File("x.jpg"), folder.File("gone.jpg"),
                                         folder.File("trip/sub")};
  plat::Window* w = window;
  EXPECT_EQ(target.OnDragEnter(*w, dropped, {0, 0}), plat::kDropCopy);
  EXPECT_TRUE(target.OnDrop(*w, dropped, {0, 0}));
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0], (std::vector<std::string>{folder.File("y.jpg"), folder.File("x.jpg"), folder.File("trip/sub/c.jpg")}));
}

TEST_F(DropTest, TheCursorAndDropsThatChangeNothing) {
  plat::Window* w = window;
  struct Case {
    std::vector<std::string> paths;
    int effect;
  } cases[] = {{{}, plat::kDropNone}, {{"", ""}, plat::kDropNone}, {{"", "", "/p.jpg"}, plat::kDropCopy}};
  for (const Case& c : cases) {
    EXPECT_EQ(target.OnDragEnter(*w, c.paths, {0, 0}), c.effect);
    EXPECT_EQ(target.OnDragOver(*w, {5, 5}), c.effect);
  }
  target.OnDragLeave(*w);
  EXPECT_EQ(target.GetEffect(), plat::kDropNone);
  // A missing path, and an empty folder, load nothing.
  ::mkdir(folder.File("empty").c_str(), 0755);
  EXPECT_FALSE(target.OnDrop(*w, {folder.File("gone")}, {0, 0}));
  EXPECT_FALSE(target.OnDrop(*w, {folder.File("empty")}, {0, 0}));
  EXPECT_TRUE(loads.empty());
}

TEST_F(DropTest, ADropThroughTheWindowLayerLoadsTheFolder) {
  plat::Window* strip = window;
  target.Register(strip);
  const plat::GdiPoint middle = strip->ClientToScreen({150, 50});
  const std::vector<std::string> paths =
      plat::ParseUriList("file://" + folder.File("trip/sub") + "\r\nhttp://example.org/z.jpg\r\n");
  EXPECT_EQ(plat::InputDragMove(paths, middle), plat::kDropCopy);
  EXPECT_TRUE(plat::InputDrop(middle));
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0], std::vector<std::string>{folder.File("trip/sub/c.jpg")});
  target.Revoke();
  EXPECT_EQ(plat::GetDropTarget(strip), nullptr);
}

// The strip's window goes before its target is revoked (a drag over it, then a target that goes
// after its window): the registration went with the window, so a window made later in its place
// takes no drop, revoking afterwards changes nothing, and the target can be registered again.
TEST_F(DropTest, ARegistrationEndsWithItsWindow) {
  plat::WindowSystem& system = plat::WindowSystem::Current();
  const plat::GdiBox place{400, 300, 700, 400};
  plat::Window* strip = system.CreateWindow(nullptr, nullptr, place, plat::kWindowVisible);
  ASSERT_NE(strip, nullptr);
  const plat::GdiPoint middle = strip->ClientToScreen({150, 50});
  const std::vector<std::string> paths{folder.File("x.jpg")};
  target.Register(strip);
  EXPECT_EQ(plat::InputDragMove(paths, middle), plat::kDropCopy);
  EXPECT_EQ(target.GetEffect(), plat::kDropCopy);
  system.DestroyWindow(strip);
  // The drag left the strip as it went.
  EXPECT_EQ(target.GetEffect(), plat::kDropNone);
  target.Revoke();

  // A target whose window went first, then itself.
  std::vector<std::vector<std::string>> otherLoads;
  auto doomed = std::make_unique<CbrevDropTarget>(
      [&otherLoads](const std::list<CtbString>& files) { otherLoads.push_back(Strings(files)); });
  plat::Window* other = system.CreateWindow(nullptr, nullptr, place, plat::kWindowVisible);
  ASSERT_NE(other, nullptr);
  doomed->Register(other);
  system.DestroyWindow(other);
  doomed.reset();

  plat::Window* next = system.CreateWindow(nullptr, nullptr, place, plat::kWindowVisible);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(plat::InputDragMove(paths, middle), plat::kDropNone);
  EXPECT_FALSE(plat::InputDrop(middle));
  EXPECT_TRUE(loads.empty());
  EXPECT_TRUE(otherLoads.empty());
  target.Register(next);
  EXPECT_EQ(plat::InputDragMove(paths, middle), plat::kDropCopy);
  EXPECT_TRUE(plat::InputDrop(middle));
  EXPECT_EQ(loads, std::vector<std::vector<std::string>>{paths});
  system.DestroyWindow(next);
}

}  // namespace
