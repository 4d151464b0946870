/*
 * Drives the mouse tracker with simulated cursor positions and checks which windows are told of
 * enter, hover and leave. Each step moves the cursor and then sends the idle message to the
 * tracker's own window, so the tracker has reacted before the next line runs. The windows write to
 * one shared log, which shows the order of calls across windows. The hovered view is static state
 * of the tracker, so the fixture clears it between tests.
 */
#include "ui/CtkMouseTracker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/CtbDragManager.h"
#include "ui/CtbTool.h"
#include "ui/CtxWnd.h"

namespace {

std::vector<std::string> g_log;

class HoverWindow : public CtxWnd {
 public:
  explicit HoverWindow(const char* name) : m_name(name) {}
  CtbTool* GetTool() override { return &m_tool; }
  void OnMouseEnter(const CtbPoint& p) override { Log("enter", p); }
  void OnMouseHover(const CtbPoint& p) override { Log("hover", p); }
  void OnMouseLeave() override { g_log.push_back(m_name + " leave"); }

 private:
  void Log(const char* what, const CtbPoint& p) {
    g_log.push_back(m_name + " " + what + " " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  std::string m_name;
  CtbTool m_tool;
};

plat::WindowSystem& System() { return plat::WindowSystem::Current(); }

class MouseTrackerTest : public testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    // The frame's corner is at screen (100, 100), so left covers x from 100 to 200 and right from
    // 300 to 400. Screen (110, 120) is therefore (10, 20) in left.
    ASSERT_TRUE(frame.Create(plat::kWindowVisible, nullptr, CtbRect(100, 100, 500, 400), 0));
    ASSERT_TRUE(left.Create(plat::kWindowChild | plat::kWindowVisible, &frame, CtbRect(0, 0, 100, 100), 1));
    ASSERT_TRUE(right.Create(plat::kWindowChild | plat::kWindowVisible, &frame, CtbRect(200, 0, 300, 100), 2));
    ASSERT_TRUE(tracker.Create(frame.GetWindow()));
  }
  void TearDown() override {
    // This point lies outside the frame, so one tracking step makes the tracker let go of its view
    // while the windows still exist. The queue is then emptied so that no message is left for the
    // next test.
    System().InputMouseMove({1000, 1000});
    CtkMouseTracker::TrackMouse();
    plat::WindowMessage m;
    while (System().PeekMessage(m)) System().DispatchMessage(m);
  }
  // Moves the cursor and runs one step through the tracker window's idle message.
  void MoveAndIdle(int x, int y) {
    System().InputMouseMove({x, y});
    System().SendMessage(tracker.GetWindow(), plat::kWmIdleUpdateCmdUI, 0, 0);
  }
  // Members are destroyed in reverse order: the tracker first, the frame after its children.
  HoverWindow frame{"frame"}, left{"left"}, right{"right"};
  CtkMouseTracker tracker;
};

TEST_F(MouseTrackerTest, EnterHoverAndLeaveFollowTheCursor) {
  EXPECT_EQ(tracker.GetWindow()->GetParent(), frame.GetWindow());
  EXPECT_FALSE(tracker.GetWindow()->IsVisible());
  MoveAndIdle(110, 120);
  MoveAndIdle(112, 121);
  MoveAndIdle(310, 150);
  MoveAndIdle(250, 150);  // the frame between the two
  EXPECT_EQ(g_log, (std::vector<std::string>{"left enter 10,20", "left hover 12,21", "left leave",
                                             "right enter 10,50", "right leave", "frame enter 150,50"}));
  EXPECT_TRUE(frame.IsMouseInside());
  EXPECT_FALSE(left.IsMouseInside());
}

// The cursor ends over right, yet left gets no leave and right no enter while the drag lasts.
TEST_F(MouseTrackerTest, NothingHappensDuringADrag) {
  MoveAndIdle(110, 120);
  CtbDragManager::GetInstance().StartDrag(new CtbDragObject);
  MoveAndIdle(310, 150);
  CtbDragManager::GetInstance().EndDrag();
  EXPECT_EQ(g_log, (std::vector<std::string>{"left enter 10,20"}));
}

TEST_F(MouseTrackerTest, TheActivePaneKeepsOtherViewsQuiet) {
  MoveAndIdle(110, 120);
  CtbPane::SetActivePane(&left);
  MoveAndIdle(310, 150);  // the leave still reaches the view that believes the mouse is inside
  // The active pane is global, so it is reset before the test ends. No idle step follows, hence
  // right is still not entered.
  CtbPane::SetActivePane(nullptr);
  EXPECT_EQ(g_log, (std::vector<std::string>{"left enter 10,20", "left leave"}));
  EXPECT_FALSE(right.IsMouseInside());
}

// The view dies while hovered. The tracker has to drop its pointer without a call, so the log
// holds no "gone leave" between the two enters.
TEST_F(MouseTrackerTest, ADestroyedViewIsNeverCalledAgain) {
  {
    auto gone = std::make_unique<HoverWindow>("gone");
    ASSERT_TRUE(gone->Create(plat::kWindowChild | plat::kWindowVisible, &frame, CtbRect(0, 200, 100, 300), 3));
    MoveAndIdle(110, 320);
    EXPECT_EQ(CtkMouseTracker::GetHoveredView(), gone.get());
  }
  EXPECT_EQ(CtkMouseTracker::GetHoveredView(), nullptr);
  MoveAndIdle(110, 120);
  EXPECT_EQ(g_log, (std::vector<std::string>{"gone enter 10,20", "left enter 10,20"}));
}

}  // namespace
