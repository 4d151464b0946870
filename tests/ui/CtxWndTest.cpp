#include "ui/CtxWnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/WindowPump.h"
#include "platform/WindowKeyboard.h"
#include "ui/CtbTool.h"
#include "ui/CtbToolEvent.h"

namespace {

class Recording : public CtbTool {
 public:
  void OnButtonDown(CtbToolEvent& e) override { calls.push_back("down " + Where(e)); }
  void OnMouseDrag(CtbToolEvent& e) override { calls.push_back("drag " + Where(e)); }
  void OnButtonUp(CtbToolEvent& e) override { calls.push_back("up " + Where(e)); }
  int GetCursorId(CtbToolEvent&) override { return 1000002; }
  static std::string Where(const CtbToolEvent& e) {
    return std::to_string(e.GetPoint().x) + "," + std::to_string(e.GetPoint().y);
  }
  std::vector<std::string> calls;
};

class ToolWindow : public CtxWnd {
 public:
  CtbTool* GetTool() override { return &tool; }
  Recording tool;
};

using testsupport::Pump;

TEST(CtxWndInput, InjectedGestureReachesTheToolOfTheChildUnderThePoint) {
  ToolWindow frame, child;
  ASSERT_TRUE(frame.Create(plat::kWindowVisible, nullptr, CtbRect(100, 100, 700, 580), 0));
  ASSERT_TRUE(child.Create(plat::kWindowChild | plat::kWindowVisible, &frame, CtbRect(50, 40, 250, 240), 7));
  EXPECT_TRUE(child.IsCreated());
  EXPECT_EQ(child.GetParentPane(), &frame);
  plat::WindowSystem& system = plat::WindowSystem::Current();
  system.InputButton(0, true, {160, 150});
  Pump();
  system.InputMouseMove({400, 150});  // outside the child: the capture keeps it
  Pump();
  system.InputButton(0, false, {400, 150});
  Pump();
  EXPECT_EQ(child.tool.calls, (std::vector<std::string>{"down 10,10", "drag 250,10", "up 250,10"}));
  EXPECT_TRUE(frame.tool.calls.empty());
  EXPECT_EQ(system.GetCapture(), nullptr);
  EXPECT_EQ(system.GetFocus(), child.GetWindow());
  EXPECT_EQ(child.GetShownCursor(), CtxWnd::kCursorIBeam);
  plat::ResetKeyboard();
}

TEST(CtxWndScrolling, PositionsAreClampedToTheViewSize) {
  ToolWindow w;
  ASSERT_TRUE(w.Create(0, nullptr, CtbRect(0, 0, 600, 480), 0));
  EXPECT_EQ(w.GetScrollMax(CtxWnd::kAxisHorizontal), 0);
  w.SetViewSize(1000, 800);
  EXPECT_EQ(w.GetScrollMax(CtxWnd::kAxisHorizontal), 400);
  EXPECT_EQ(w.GetScrollMax(CtxWnd::kAxisVertical), 320);
  EXPECT_EQ(w.GetScrollMax(5), 0);
  EXPECT_EQ(w.ScrollTo(CtbPoint(500, -5)), CtbPoint(-400, 0));
  EXPECT_EQ(w.GetScrollPosition(), CtbPoint(400, 0));
  EXPECT_EQ(w.ScrollBy(CtbPoint(-50, 100)), CtbPoint(50, -100));
  EXPECT_EQ(w.ClientToContent(CtbPoint(1, 1)), CtbPoint(351, 101));
  w.SetViewSize(700, 500);  // shrinking the content clamps the position
  EXPECT_EQ(w.GetScrollPosition(), CtbPoint(100, 20));
}

TEST(CtxWndCursor, IdsPickTheArrowResourcesOrSystemCursors) {
  ToolWindow w;
  const std::vector<std::pair<int, int>> cases = {{-1, 10005},    {1000001, 10005},           {0x12345, 0x2345},
                                                   {10018, 10018}, {1000002, CtxWnd::kCursorIBeam},
                                                   {1000003, CtxWnd::kCursorWait}};
  for (const auto& [id, shown] : cases) {
    w.SetCursorById(id);
    EXPECT_EQ(w.GetShownCursor(), shown) << id;
  }
  w.SetCursorById(1000004);
  EXPECT_EQ(w.GetShownCursor(), CtxWnd::kCursorWait);
}

TEST(CtxWndPlacement, MovingKeepsAGestureInTheNewClientCoordinates) {
  ToolWindow frame, child;
  ASSERT_TRUE(frame.Create(plat::kWindowVisible, nullptr, CtbRect(0, 0, 400, 400), 0));
  ASSERT_TRUE(child.Create(plat::kWindowChild | plat::kWindowVisible, &frame, CtbRect(10, 10, 110, 110), 1));
  plat::WindowSystem::Current().InputButton(0, true, {30, 30});
  Pump();
  EXPECT_EQ(child.GetPressPoint(), CtbPoint(20, 20));
  child.MoveTo(15, 5, false);
  EXPECT_EQ(child.GetPosition(), CtbPoint(15, 5));
  EXPECT_EQ(child.GetPressPoint(), CtbPoint(15, 25));
  EXPECT_EQ(child.ClientToScreen(CtbPoint(0, 0)), CtbPoint(15, 5));
  plat::WindowSystem::Current().InputButton(0, false, {30, 30});
  Pump();
  plat::ResetKeyboard();
}

}  // namespace

namespace {

TEST(CtxWndCursor, TheBackEndShowsTheCursorsShape) {
  ToolWindow w;
  ASSERT_TRUE(w.Create(plat::kWindowVisible, nullptr, CtbRect(0, 0, 100, 100), 0));
  auto* backend = static_cast<plat::HeadlessBackend*>(plat::WindowSystem::Current().GetBackend());
  const std::vector<std::pair<int, int>> cases = {{1000002, plat::kCursorShapeIBeam}, {1000003, plat::kCursorShapeWait},
                                                   {10018, plat::kCursorShapeCross},    {-1, plat::kCursorShapeArrow},
                                                   {2000000, plat::kCursorShapeArrow}};
  for (const auto& [id, shape] : cases) {
    w.SetCursorById(id);
    EXPECT_EQ(backend->GetCursorShape(), shape) << id;
  }
}

}  // namespace
