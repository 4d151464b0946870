// The drop entry of the window layer: a drag of file paths reaches the target of the window under
// the pointer (or of an ancestor), moves between targets, leaves and drops; and the file URIs of a
// "text/uri-list" become local paths, with everything else left out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/Window.h"
#include "platform/WindowDrop.h"

namespace {

using namespace plat;

class LogTarget : public DropTarget {
 public:
  explicit LogTarget(int effect) : effect_(effect) {}
  int OnDragEnter(Window&, const std::vector<std::string>& paths, GdiPoint p) override {
    log.push_back("enter " + std::to_string(paths.size()) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
    return effect_;
  }
  int OnDragOver(Window&, GdiPoint p) override {
    log.push_back("over " + std::to_string(p.x) + "," + std::to_string(p.y));
    return effect_;
  }
  void OnDragLeave(Window&) override { log.push_back("leave"); }
  bool OnDrop(Window&, const std::vector<std::string>& paths, GdiPoint) override {
    log.push_back("drop " + (paths.empty() ? std::string() : paths.front()));
    return true;
  }
  std::vector<std::string> log;

 private:
  int effect_;
};

TEST(DropEntry, DragsReachTheTargetUnderThePointerAndMoveBetweenTargets) {
  WindowSystem& system = WindowSystem::Current();
  Window* top = system.CreateWindow(nullptr, nullptr, GdiBox{0, 0, 400, 200}, kWindowVisible);
  Window* left = system.CreateWindow(nullptr, top, GdiBox{0, 0, 200, 200}, kWindowChild | kWindowVisible);
  Window* inner = system.CreateWindow(nullptr, left, GdiBox{10, 10, 50, 50}, kWindowChild | kWindowVisible);
  Window* right = system.CreateWindow(nullptr, top, GdiBox{200, 0, 400, 200}, kWindowChild | kWindowVisible);
  ASSERT_TRUE(top && left && inner && right);
  const GdiPoint origin = top->ClientToScreen({0, 0});
  auto at = [&](int x, int y) { return GdiPoint{origin.x + x, origin.y + y}; };
  LogTarget copy(kDropCopy), refuse(kDropNone);
  RegisterDropTarget(left, &copy);
  RegisterDropTarget(right, &refuse);
  const std::vector<std::string> paths{"/a.jpg", "/b.jpg"};

  // Over the inner window the left window's target hears it, in its own coordinates.
  EXPECT_EQ(InputDragMove(paths, at(20, 30)), kDropCopy);
  EXPECT_EQ(InputDragMove(paths, at(25, 30)), kDropCopy);
  EXPECT_EQ(InputDragMove(paths, at(250, 30)), kDropNone);
  EXPECT_EQ(copy.log, (std::vector<std::string>{"enter 2 20,30", "over 25,30", "leave"}));
  EXPECT_EQ(refuse.log, std::vector<std::string>{"enter 2 50,30"});
  InputDragLeave();
  EXPECT_EQ(refuse.log.back(), "leave");

  // A drop where the drag is.
  copy.log.clear();
  InputDragMove(paths, at(100, 100));
  EXPECT_TRUE(InputDrop(at(100, 100)));
  EXPECT_EQ(copy.log, (std::vector<std::string>{"enter 2 100,100", "drop /a.jpg"}));
  // No drag, no drop; a revoked target hears nothing.
  EXPECT_FALSE(InputDrop(at(100, 100)));
  RevokeDropTarget(left);
  copy.log.clear();
  EXPECT_EQ(InputDragMove(paths, at(100, 100)), kDropNone);
  EXPECT_FALSE(InputDrop(at(100, 100)));
  EXPECT_TRUE(copy.log.empty());
  // A destroyed window's target is never called.
  system.DestroyWindow(right);
  EXPECT_EQ(InputDragMove(paths, at(250, 30)), kDropNone);
  InputDragLeave();
  RevokeDropTarget(right);
  system.DestroyWindow(top);
}

// A registration ends with its window: a drag over the window leaves its target as the window
// goes, and the place is a target's no more. Revoking a target ends every registration it has.
TEST(DropEntry, RegistrationsEndWithTheirWindowOrTheirTarget) {
  WindowSystem& system = WindowSystem::Current();
  Window* top = system.CreateWindow(nullptr, nullptr, GdiBox{0, 0, 400, 200}, kWindowVisible);
  Window* left = system.CreateWindow(nullptr, top, GdiBox{0, 0, 200, 200}, kWindowChild | kWindowVisible);
  Window* right = system.CreateWindow(nullptr, top, GdiBox{200, 0, 400, 200}, kWindowChild | kWindowVisible);
  ASSERT_TRUE(top && left && right);
  const GdiPoint origin = top->ClientToScreen({0, 0});
  auto at = [&](int x, int y) { return GdiPoint{origin.x + x, origin.y + y}; };
  const std::vector<std::string> paths{"/a.jpg"};
  LogTarget copy(kDropCopy);
  RegisterDropTarget(left, &copy);
  EXPECT_EQ(InputDragMove(paths, at(20, 30)), kDropCopy);
  system.DestroyWindow(left);
  EXPECT_EQ(copy.log, (std::vector<std::string>{"enter 1 20,30", "leave"}));
  EXPECT_EQ(InputDragMove(paths, at(20, 30)), kDropNone);
  EXPECT_FALSE(InputDrop(at(20, 30)));
  EXPECT_EQ(copy.log.size(), 2u);

  // One target on two windows, revoked as a target.
  Window* again = system.CreateWindow(nullptr, top, GdiBox{0, 0, 200, 200}, kWindowChild | kWindowVisible);
  ASSERT_NE(again, nullptr);
  copy.log.clear();
  RegisterDropTarget(again, &copy);
  RegisterDropTarget(right, &copy);
  EXPECT_EQ(InputDragMove(paths, at(250, 30)), kDropCopy);
  RevokeDropTargetRegistrations(&copy);
  EXPECT_EQ(InputDragMove(paths, at(250, 30)), kDropNone);
  EXPECT_EQ(InputDragMove(paths, at(20, 30)), kDropNone);
  EXPECT_FALSE(InputDrop(at(20, 30)));
  EXPECT_EQ(copy.log, std::vector<std::string>{"enter 1 50,30"});
  system.DestroyWindow(top);
}

TEST(DropEntry, UriListsGiveLocalFilePathsOnly) {
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  const std::string text = std::string("# dragged from a file manager\r\n") +
                           "file:///home/u/My%20Photos/%C3%A9t%C3%A9.jpg\r\n"
                           "file://localhost/tmp/a.jpg\r\n"
                           "file://" + host + "/tmp/b.jpg\r\n"
                           "file:/tmp/c.jpg\n"
                           "FILE:///tmp/d%2fe.jpg\n"
                           "http://example.org/x.jpg\n"
                           "file://otherhost/tmp/x.jpg\n"
                           "file:///tmp/broken%2.jpg\n"
                           "file:///tmp/bad%zz.jpg\n"
                           "file:///tmp/nul%00.jpg\n"
                           "file:relative.jpg\n"
                           "\n"
                           "file:///tmp/last%25.jpg";
  EXPECT_EQ(ParseUriList(text), (std::vector<std::string>{"/home/u/My Photos/été.jpg", "/tmp/a.jpg", "/tmp/b.jpg",
                                                          "/tmp/c.jpg", "/tmp/d/e.jpg", "/tmp/last%.jpg"}));
  EXPECT_TRUE(ParseUriList("").empty());
}

struct UriListCase {
  const char* name;
  std::string text;
  std::vector<std::string> paths;
};

class UriListBytes : public testing::TestWithParam<UriListCase> {};

// A path is bytes: a zero byte cannot be part of one, so a line holding one is refused whether it
// is escaped or not (the file system would see the folder before it); other bytes are kept as they
// are, whatever their encoding.
TEST_P(UriListBytes, KeepEveryByteOfAPathAndRefuseZeroBytes) {
  EXPECT_EQ(ParseUriList(GetParam().text), GetParam().paths);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Table, UriListBytes,
    testing::Values(
        UriListCase{"RawZeroInsideAName", "file:///tmp/photos\0/x.jpg\r\nfile:///tmp/a.jpg\r\n"s, {"/tmp/a.jpg"}},
        UriListCase{"RawZeroEndingALine", "file:///tmp/photos\0\r\nfile:///tmp/a.jpg"s, {"/tmp/a.jpg"}},
        UriListCase{"RawZeroBeforeTheLineEnd", "file:///tmp/photos\0 \nfile:///tmp/a.jpg\n"s, {"/tmp/a.jpg"}},
        UriListCase{"EscapedZero", "file:///tmp/photos%00/x.jpg\n"s, {}},
        UriListCase{"ZerosEndingTheText", "file:///tmp/a.jpg\r\nfile:///tmp/b.jpg\0\0"s, {"/tmp/a.jpg", "/tmp/b.jpg"}},
        UriListCase{"ZeroEndingTheLastLine", "file:///tmp/a.jpg\r\n\0"s, {"/tmp/a.jpg"}},
        UriListCase{"EscapedLatinOneName", "file:///tmp/caf%E9.jpg\n"s, {"/tmp/caf\xE9.jpg"}},
        UriListCase{"RawLatinOneName", "file:///tmp/caf\xE9.jpg\n"s, {"/tmp/caf\xE9.jpg"}}),
    [](const testing::TestParamInfo<UriListCase>& info) { return std::string(info.param.name); });

}  // namespace
