/*
 * Checks the defaults and flag bits of the base tool, the routing of its dispatch calls to the
 * virtual hooks, and the links from a tool to its controller and on to the hosting pane. Small
 * subclasses record calls, hand out a chosen tool or stand in as a view, so no real window or
 * input is needed. Ownership runs in one direction: the pane is set on the controller, the
 * controller on the tool, and the tool finds the pane through it.
 */
#include "ui/CtbTool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/CtbToolController.h"
#include "ui/CtbToolHandler.h"
#include "ui/CtbView.h"

namespace {

// A tool that records the calls the base routes to its hooks.
class RecordingTool : public CtbTool {
 public:
  void OnKeyDown(CtbToolEvent&) override { calls.push_back("key down"); }
  void OnKeyRepeat(CtbToolEvent&) override { calls.push_back("key repeat"); }
  void OnKeyUp(CtbToolEvent&) override { calls.push_back("key up"); }
  void OnDeselect() override { calls.push_back("deselect"); }
  std::vector<std::string> calls;
};

// Stands in for an event: the base tool never looks inside one.
CtbToolEvent& NoEvent() {
  // One byte gives the reference an address and nothing more. A hook or getter called with it must
  // not read any event member.
  static char storage;
  return reinterpret_cast<CtbToolEvent&>(storage);
}

TEST(Tool, NewToolCapturesAndDrawsAsAnOverlay) {
  CtbTool tool;
  // 0x9 is the capturing bit 0x01 together with the flag 3 bit 0x08, which is why just those two
  // getters are true below.
  EXPECT_EQ(tool.GetFlags(), 0x9);
  EXPECT_TRUE(tool.IsCapturing());
  EXPECT_TRUE(tool.GetFlag3());
  EXPECT_FALSE(tool.HasAutoRepeat());
  EXPECT_FALSE(tool.GetFlag2());
  EXPECT_FALSE(tool.GetFlag4());
  EXPECT_EQ(tool.GetRepeatDelay(), 200);
  EXPECT_EQ(tool.GetRepeatInterval(), 50);
  EXPECT_EQ(tool.GetToolId(), -1);
  EXPECT_TRUE(tool.IsEnabled());
  EXPECT_EQ(tool.GetCursorId(NoEvent()), -1);
  EXPECT_EQ(tool.GetContextMenuId(NoEvent()), -1);
  EXPECT_EQ(tool.GetHandlingTool(nullptr), nullptr);
  EXPECT_EQ(tool.GetSelectedViewTool(nullptr), nullptr);
  EXPECT_EQ(tool.GetOwner(), nullptr);
  EXPECT_EQ(tool.GetOwnerPane(), nullptr);
}

// Each setter goes through a member pointer on a new tool, so one case cannot affect the next.
// Auto-repeat, for example, takes the flags from 0x9 to 0xB and back to 0x9. Capturing is already
// set, so true leaves 0x9 and false gives 0x8. Comparing the whole flag word also catches a setter
// that disturbs a neighbouring bit.
TEST(Tool, EachFlagHasItsOwnBit) {
  struct Case {
    const char* name;
    void (CtbTool::*set)(bool);
    int bit;
  };
  const Case cases[] = {
      {"capturing", &CtbTool::SetCapturing, 0x01}, {"auto-repeat", &CtbTool::SetAutoRepeat, 0x02},
      {"every view", &CtbTool::SetFlag2, 0x04},    {"overlay", &CtbTool::SetFlag3, 0x08},
      {"drawn when selected", &CtbTool::SetFlag4, 0x10},
  };
  for (const Case& c : cases) {
    CtbTool tool;
    const int before = tool.GetFlags();
    (tool.*c.set)(true);
    EXPECT_EQ(tool.GetFlags(), before | c.bit) << c.name;
    (tool.*c.set)(false);
    EXPECT_EQ(tool.GetFlags(), before & ~c.bit) << c.name;
  }
  CtbTool tool;
  tool.SetRepeatDelay(500);
  tool.SetRepeatInterval(20);
  EXPECT_EQ(tool.GetRepeatDelay(), 500);
  EXPECT_EQ(tool.GetRepeatInterval(), 20);
}

TEST(Tool, DispatchAndReleaseReachTheHooks) {
  RecordingTool tool;
  tool.DispatchKeyDown(NoEvent());
  tool.DispatchKeyRepeat(NoEvent());
  tool.DispatchKeyUp(NoEvent());
  // Release ends in OnDeselect, so a subclass does its clean-up in that hook. The comparison below
  // also fixes the order and allows no extra calls.
  tool.Release();
  EXPECT_EQ(tool.calls, (std::vector<std::string>{"key down", "key repeat", "key up", "deselect"}));
}

// A handler that hands out whatever tool it was given.
class Handler : public CtbToolHandler {
 public:
  explicit Handler(CtbTool* tool) : m_tool(tool) {}
  CtbTool* GetTool() override { return m_tool; }

 private:
  CtbTool* m_tool;
};

// GetToolController asks the handler's own GetTool and passes the result on only if it is a
// controller. A plain tool and a null tool both give null, so callers have to check the result.
TEST(ToolHandler, ToolControllerOnlyWhenTheToolIsOne) {
  CtbTool widgetTool;
  CtbToolController controller;
  Handler widget(&widgetTool);
  Handler view(&controller);
  Handler unborn(nullptr);
  EXPECT_EQ(widget.GetToolController(), nullptr);
  EXPECT_EQ(view.GetToolController(), &controller);
  EXPECT_EQ(unborn.GetToolController(), nullptr);
}

// A pane that is never asked anything.
class HostView : public CtbView {
 public:
  void GetClientRect(CtbRect&) override {}
  void GetWindowClientRect(CtbRect&) override {}
  void Invalidate() override {}
  void InvalidateRect(const CtbRect&) override {}
  void ValidateRect(const CtbRect&) override {}
  void Redraw(const CtbRect*) override {}
  CtbPoint GetCursorPos() override { return {}; }
  CtbPane* PaneFromPoint(const CtbPoint&) override { return nullptr; }
  CtbPoint ClientToScreen(const CtbPoint& point) override { return point; }
  CtbPoint ScreenToClient(const CtbPoint& point) override { return point; }
  CtbPoint ScrollBy(const CtbPoint&) override { return {}; }
  void SetViewSize(int, int) override {}
  CtbPoint GetScrollPosition() override { return {}; }
  CtbPoint ScrollTo(const CtbPoint&) override { return {}; }
  void SetScrollPosition(const CtbPoint&) override {}
  void SetFocusIfEnabled() override {}
  void SetWindowRect(const CtbRect&, bool) override {}
  void MoveTo(int, int, bool) override {}
  CtbPoint GetPosition() override { return {}; }
  void SetCursorById(int) override {}
  CtbPane* GetParentPane() override { return nullptr; }
  void SetTimer(int, int) override {}
  void KillTimer(int) override {}
};

TEST(ToolController, ToolsFindTheViewThatHostsTheirController) {
  // The links are raw pointers. Declaring the view first, then the controller, then the tool means
  // each is destroyed before the object it points to.
  HostView view;
  CtbToolController controller;
  controller.SetOwnerPane(&view);
  CtbTool tool;
  tool.SetOwner(&controller);
  EXPECT_EQ(tool.GetOwner(), &controller);
  // The tool was never given a pane itself; it gets this one by way of its controller.
  EXPECT_EQ(tool.GetOwnerPane(), &view);
  EXPECT_EQ(controller.GetOwnerPane(), &view);
}

}  // namespace
