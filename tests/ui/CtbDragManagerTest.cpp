/*
 * Feeds mouse and key input to the platform's window system and checks where it goes while a drag
 * is on. A press and a move over the source view reach its tool, which hands a counted object to
 * StartDrag. From then on moves ask the view under the mouse whether it accepts, the source shows
 * the matching cursor, and the release ends the drag. Each input is pumped before its effects are
 * checked.
 */
#include "ui/CtbDragManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/WindowPump.h"
#include "platform/WindowKeyboard.h"
#include "ui/CtbItemData.h"
#include "ui/CtbToolEvent.h"
#include "ui/CtxWnd.h"

namespace {

// Parcels built and not yet destroyed. The tests never delete one themselves, so a count back at 0
// shows that the end of the drag destroyed it.
int g_objectsAlive = 0;

class Parcel : public CtbDragObject {
 public:
  Parcel() { ++g_objectsAlive; }
  ~Parcel() override { --g_objectsAlive; }
};

// The source's tool starts a drag at the first drag move; it logs what reaches it afterwards.
class SourceTool : public CtbTool {
 public:
  void OnMouseDrag(CtbToolEvent&) override {
    calls.push_back("drag");
    // Stays set after the first move, so one tool starts at most one drag. The move that starts it
    // is already logged by then, which is why a whole drag leaves a single "drag" in calls.
    if (!started) {
      started = true;
      Parcel* parcel = new Parcel;
      parcel->SetCursor(0, 501);
      parcel->SetCursor(1, 502);
      if (plainCursors) parcel->SetCursor(1, -1), parcel->SetCursor(0, -1);
      CtbDragManager::GetInstance().StartDrag(parcel);
    }
  }
  void OnKeyDown(CtbToolEvent&) override { calls.push_back("key"); }
  void OnButtonUp(CtbToolEvent&) override { calls.push_back("up"); }
  bool started = false;
  bool plainCursors = false;
  std::vector<std::string> calls;
};

class Window : public CtxWnd {
 public:
  CtbTool* GetTool() override { return &tool; }
  bool CanAcceptDrop(CtbDragEvent& event) override {
    EXPECT_NE(event.GetToolEvent(), nullptr);
    EXPECT_EQ(event.GetDragObject(), CtbDragManager::GetDragObject());
    return accepts;
  }
  void AcceptDrop(CtbDragEvent& event) override {
    ++drops;
    // The manager must still hold the object here: ending the drag before calling AcceptDrop would
    // fail this check.
    EXPECT_EQ(event.GetDragObject(), CtbDragManager::GetDragObject());
  }
  SourceTool tool;
  bool accepts = false;
  int drops = 0;
};

using testsupport::Pump;

// A frame (screen 100,100) with three children side by side: the source, a refusing view and an
// accepting one.
class DragTest : public testing::Test {
 protected:
  // Child rectangles count from the frame's corner, so on screen the source spans x 100 to 200,
  // the refusing view 300 to 400 and the accepting one 500 to 600.
  void SetUp() override {
    ASSERT_TRUE(frame.Create(plat::kWindowVisible, nullptr, CtbRect(100, 100, 700, 400), 0));
    ASSERT_TRUE(source.Create(plat::kWindowChild | plat::kWindowVisible, &frame, CtbRect(0, 0, 100, 100), 1));
    ASSERT_TRUE(refusing.Create(plat::kWindowChild | plat::kWindowVisible, &frame, CtbRect(200, 0, 300, 100), 2));
    ASSERT_TRUE(accepting.Create(plat::kWindowChild | plat::kWindowVisible, &frame, CtbRect(400, 0, 500, 100), 3));
    accepting.accepts = true;
  }
  // Runs even after a failed ASSERT. Without EndDrag, a drag left on the shared manager would
  // carry over into the next test.
  void TearDown() override {
    CtbDragManager::GetInstance().EndDrag();
    plat::ResetKeyboard();
  }
  plat::WindowSystem& system = plat::WindowSystem::Current();
  // Members are destroyed in reverse order, so the children go before the frame that is their
  // parent.
  Window frame, source, refusing, accepting;
};

TEST_F(DragTest, CursorFollowsTheViewUnderTheMouseAndTheReleaseDrops) {
  system.InputButton(0, true, {150, 150});
  Pump();
  system.InputMouseMove({160, 150});  // starts the drag
  Pump();
  ASSERT_TRUE(CtbDragManager::IsDragging());
  EXPECT_EQ(g_objectsAlive, 1);
  system.InputMouseMove({350, 150});  // over the refusing view
  Pump();
  EXPECT_EQ(CtbDragManager::GetDragTool()->GetAccepted(), 0);
  EXPECT_EQ(source.GetShownCursor(), 501);
  system.InputMouseMove({550, 150});  // over the accepting view
  Pump();
  EXPECT_EQ(CtbDragManager::GetDragTool()->GetAccepted(), 1);
  EXPECT_EQ(source.GetShownCursor(), 502);
  system.InputKey(plat::kVkLeft, true);  // keys reach no tool during a drag
  Pump();
  system.InputKey(plat::kVkLeft, false);
  Pump();
  system.InputButton(0, false, {550, 150});
  Pump();
  EXPECT_FALSE(CtbDragManager::IsDragging());
  EXPECT_EQ(g_objectsAlive, 0);
  EXPECT_EQ(accepting.drops, 1);
  EXPECT_EQ(refusing.drops, 0);
  // The moves to 350 and 550, the arrow key and the release would have added entries had they
  // reached the source's tool.
  EXPECT_EQ(source.tool.calls, (std::vector<std::string>{"drag"}));
  EXPECT_EQ(system.GetCapture(), nullptr);
}

TEST_F(DragTest, ReleaseOutsideEveryViewEndsTheDragAndDeletesTheObject) {
  source.tool.plainCursors = true;
  system.InputButton(0, true, {150, 150});
  Pump();
  system.InputMouseMove({160, 150});
  Pump();
  system.InputMouseMove({1000, 900});  // off every window
  Pump();
  EXPECT_EQ(CtbDragManager::GetDragTool()->GetAccepted(), 0);
  EXPECT_EQ(source.GetShownCursor(), CtxWnd::kCursorArrow);  // -1 shows the arrow
  system.InputButton(0, false, {1000, 900});
  Pump();
  EXPECT_FALSE(CtbDragManager::IsDragging());
  EXPECT_EQ(g_objectsAlive, 0);
  EXPECT_EQ(accepting.drops + refusing.drops, 0);
  // The next gesture reaches the source's own tool again.
  system.InputButton(0, true, {150, 150});
  Pump();
  system.InputButton(0, false, {150, 150});
  Pump();
  EXPECT_EQ(source.tool.calls.back(), "up");
}

// States 0 to 3 have a cursor, -1 until set. State 4 is out of range: setting it is ignored and
// reading it gives -1.
TEST(DragObject, CursorsByStateAndPayloads) {
  CtbDragObject object;
  for (int state = 0; state < 4; ++state) EXPECT_EQ(object.GetCursor(state), -1);
  object.SetCursor(3, 9);
  object.SetCursor(4, 9);
  EXPECT_EQ(object.GetCursor(3), 9);
  EXPECT_EQ(object.GetCursor(4), -1);
  CtbItemData empty;
  EXPECT_EQ(empty.GetItem(), -1);
  EXPECT_EQ(empty.GetSecond(), -1);
  CtbItemData numbered(-42, 3, 4);
  EXPECT_EQ(numbered.GetString(), CtbString("-42"));
  EXPECT_EQ(numbered.GetItem(), 3);
  auto copy = numbered.Clone();
  EXPECT_EQ(static_cast<CtbItemData*>(copy.get())->GetSecond(), 4);
}

}  // namespace
