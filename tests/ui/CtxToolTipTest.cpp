#include "ui/CtxToolTip.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/WindowPump.h"
#include "core/CtbMessageServer.h"
#include "platform/GdiResources.h"
#include "tests/support/TestClock.h"
#include "ui/CtbTool.h"
#include "ui/CtxWnd.h"

namespace {

plat::WindowSystem& System() { return plat::WindowSystem::Current(); }
using testsupport::Pump;

class PaneWindow : public CtxWnd {
 public:
  CtbTool* GetTool() override { return &tool; }
  CtbTool tool;
};

class ToolTipTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(frame.Create(plat::kWindowVisible, nullptr, CtbRect(100, 100, 500, 400), 0));
    ASSERT_TRUE(button.Create(plat::kWindowChild | plat::kWindowVisible, &frame, CtbRect(10, 10, 60, 40), 1));
  }
  void TearDown() override {
    System().InputMouseMove({2000, 2000});
    Pump();
  }
  // Lets time pass in steps of the tooltip's polling.
  void Wait(int milliseconds) {
    for (int t = 0; t < milliseconds; t += 100) {
      clock.Advance(100);
      Pump();
    }
  }
  testsupport::TestClock clock;
  PaneWindow frame, button, unborn;
};

TEST_F(ToolTipTest, ShowsAfterTheMouseRestsAndGoesWhenItLeaves) {
  CtxToolTip tip;
  ASSERT_TRUE(tip.Create(&button));
  EXPECT_EQ(tip.GetPane(), &button);
  ASSERT_TRUE(tip.AddTool(&button, "Zoom in"));
  System().InputMouseMove({125, 125});
  Pump();
  Wait(300);
  EXPECT_FALSE(tip.IsShown());
  Wait(500);
  ASSERT_TRUE(tip.IsShown());
  EXPECT_EQ(tip.GetShownText(), "Zoom in");
  // Below the cursor, on the tooltip colour.
  const plat::GdiBox& r = tip.GetWindow()->GetRect();
  EXPECT_EQ(r.left, 125);
  EXPECT_EQ(r.top, 145);
  EXPECT_GT(r.right - r.left, 20);
  EXPECT_EQ(tip.GetWindow()->GetImage()->Pixel(1, 1), plat::PixelOf(plat::GetSysColor(plat::kColorInfoBk)));
  System().InputMouseMove({300, 300});  // over the frame, which is no tool
  Pump();
  Wait(100);
  EXPECT_FALSE(tip.IsShown());
}

TEST_F(ToolTipTest, TextsComeFromTheCallerOrTheMessageServer) {
  CtxToolTip tip;
  EXPECT_FALSE(tip.AddTool(&button, "before creation"));
  EXPECT_FALSE(tip.Create(&unborn));  // no window
  ASSERT_TRUE(tip.Create(&button));
  EXPECT_FALSE(tip.Create(&button));
  EXPECT_FALSE(tip.AddTool(&button, nullptr));
  EXPECT_FALSE(tip.AddToolFromMessage(&button, 990777));
  CtbMessageServer::GetInstance().SetMessage(990778, CtbString("Fit to window"));
  EXPECT_TRUE(tip.AddToolFromMessage(&button, 990778));
  System().InputMouseMove({125, 125});
  Pump();
  Wait(600);
  EXPECT_EQ(tip.GetShownText(), "Fit to window");
  tip.Remove();
  Wait(100);
  EXPECT_FALSE(tip.IsShown());
}

// A window that opens over the tip's owner takes the activation: the tip goes, and stays away
// while the mouse rests where it was (the window beside the tool leaves it uncovered); it shows
// again once the mouse has moved and rested anew.
TEST_F(ToolTipTest, GoesWhenAWindowOpensOverItsOwnerAndShowsAgainOnlyAfterTheMouseMoves) {
  CtxToolTip tip;
  ASSERT_TRUE(tip.Create(&button));
  ASSERT_TRUE(tip.AddTool(&button, "Zoom in"));
  System().SetActiveWindow(frame.GetWindow());
  System().InputMouseMove({125, 125});
  Pump();
  Wait(600);
  ASSERT_TRUE(tip.IsShown());
  struct Plain : plat::WindowHandler {
    intptr_t OnMessage(plat::Window& w, unsigned m, plat::WParam wp, plat::LParam lp) override {
      return System().DefWindowProc(&w, m, wp, lp);
    }
  } handler;
  plat::Window* opened =
      System().CreateOwnedWindow(&handler, frame.GetWindow(), {200, 150, 450, 350}, plat::kWindowVisible);
  ASSERT_NE(opened, nullptr);
  System().SetActiveWindow(opened);
  EXPECT_FALSE(tip.GetWindow()->IsVisible());
  Wait(1000);
  EXPECT_FALSE(tip.GetWindow()->IsVisible());
  System().InputMouseMove({128, 125});
  Pump();
  Wait(600);
  EXPECT_TRUE(tip.GetWindow()->IsVisible());
  System().DestroyWindow(opened);
}

// A turn before the tip has shown (a quick click on a tool button, Escape) ends its wait as it
// ends a tip shown: no tip comes while the mouse rests where it was, and the key or press goes on
// to its window. The tip shows again once the mouse has moved and rested anew.
struct TurnBeforeTheTip {
  const char* name;
  int restBefore;  // how long the pointer rested on the tool before the turn
  std::function<void()> turn;
};

void ClickWhereThePointerIs() {
  System().InputButton(0, true, System().GetCursorPos());
  System().InputButton(0, false, System().GetCursorPos());
}

class ToolTipWaitTest : public ToolTipTest, public testing::WithParamInterface<TurnBeforeTheTip> {};

TEST_P(ToolTipWaitTest, ATurnBeforeTheTipShowsEndsItsWait) {
  // The focus window beside the tool, which the keys reach.
  struct Keys : plat::WindowHandler {
    intptr_t OnMessage(plat::Window& w, unsigned m, plat::WParam wp, plat::LParam lp) override {
      if (m == plat::kWmKeyDown) keys.push_back(static_cast<int>(wp));
      return System().DefWindowProc(&w, m, wp, lp);
    }
    std::vector<int> keys;
  } focus;
  plat::Window* field = System().CreateWindow(&focus, frame.GetWindow(), {80, 10, 140, 40},
                                              plat::kWindowChild | plat::kWindowVisible, 2);
  ASSERT_NE(field, nullptr);
  CtxToolTip tip;
  ASSERT_TRUE(tip.Create(&button));
  ASSERT_TRUE(tip.AddTool(&button, "Zoom out"));
  System().SetActiveWindow(frame.GetWindow());
  System().SetFocus(field);
  System().InputMouseMove({125, 125});
  Pump();
  Wait(GetParam().restBefore);
  GetParam().turn();
  Pump();
  Wait(2000);
  EXPECT_FALSE(tip.IsShown());
  // The key went on to the focus window.
  if (std::string(GetParam().name) == "Escape") {
    EXPECT_EQ(focus.keys, std::vector<int>{plat::kVkEscape});
  }
  System().InputMouseMove({127, 125});
  Pump();
  Wait(600);
  EXPECT_TRUE(tip.IsShown());
  EXPECT_EQ(tip.GetShownText(), "Zoom out");
  System().DestroyWindow(field);
}

INSTANTIATE_TEST_SUITE_P(
    Turns, ToolTipWaitTest,
    testing::Values(TurnBeforeTheTip{"Click", 200, ClickWhereThePointerIs},
                    // Before the tip's polling has seen the pointer arrive at all.
                    TurnBeforeTheTip{"ClickAsThePointerArrives", 0, ClickWhereThePointerIs},
                    TurnBeforeTheTip{"Escape", 200,
                                     [] {
                                       System().InputKey(plat::kVkEscape, true);
                                       System().InputKey(plat::kVkEscape, false);
                                     }}),
    [](const testing::TestParamInfo<TurnBeforeTheTip>& info) { return std::string(info.param.name); });

}  // namespace
