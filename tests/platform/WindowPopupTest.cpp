// Owned windows and popups, windows kept from input, and the cursor as the windows under the
// pointer choose it.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/Window.h"
#include "platform/WindowKeyboard.h"
#include "tests/support/WindowPump.h"

namespace {

using namespace plat;
using testsupport::Pump;

// Logs the messages that matter here; answers the cancel-mode message and the set-cursor message
// as told.
class Logger : public WindowHandler {
 public:
  Logger(std::vector<std::string>* log, const char* name) : m_log(log), m_name(name) {}
  intptr_t OnMessage(Window& window, unsigned message, WParam wParam, LParam) override {
    switch (message) {
      case kWmCancelMode:
        m_log->push_back(m_name + " cancel " + std::to_string(wParam));
        if (hideOnCancel) window.Show(false);
        return answerCancel;
      case kWmSetCursor:
        if (cursor < 0) return 0;
        WindowSystem::Current().SetCursorShape(&window, cursor);
        return 1;
      case kWmLButtonDown:
        m_log->push_back(m_name + " press");
        return 0;
      case kWmKeyDown:
        m_log->push_back(m_name + " key " + std::to_string(wParam));
        return 0;
      case kWmDestroy:
        m_log->push_back(m_name + " destroyed");
        return 0;
      default:
        return 0;
    }
  }
  intptr_t answerCancel = 0;
  bool hideOnCancel = false;
  int cursor = -1;

 private:
  std::vector<std::string>* m_log;
  std::string m_name;
};

struct PopupFixture : testing::Test {
  WindowSystem& system = WindowSystem::Current();
  std::vector<std::string> log;
  std::deque<Logger> loggers;
  Logger& Make(const char* name) { return loggers.emplace_back(&log, name); }
  HeadlessBackend& Backend() { return *static_cast<HeadlessBackend*>(system.GetBackend()); }
  ~PopupFixture() override {
    for (Window* w : system.GetTopLevelWindows()) system.DestroyWindow(w);
    system.SetFocus(nullptr);
    while (system.GetWaitCursorCount() > 0) system.EndWaitCursor();
    ResetKeyboard();
  }
};

using WindowPopups = PopupFixture;

TEST_F(WindowPopups, APopupFloatsInScreenCoordinatesAndLeavesFocusAndActivationToItsOwner) {
  Logger& frameLog = Make("frame");
  Logger& fieldLog = Make("field");
  Logger& listLog = Make("list");
  Window* frame = system.CreateWindow(&frameLog, nullptr, {100, 100, 400, 300}, kWindowVisible);
  Window* field = system.CreateWindow(&fieldLog, frame, {10, 10, 110, 30}, kWindowChild | kWindowVisible);
  system.SetActiveWindow(frame);
  system.SetFocus(field);
  // The drop-down list opens under the field, in screen coordinates.
  const GdiPoint below = field->ClientToScreen({0, 20});
  Window* list = system.CreateOwnedWindow(&listLog, field, {below.x, below.y, below.x + 100, below.y + 80},
                                          kWindowVisible | kWindowPopup);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->GetOwner(), field);
  EXPECT_EQ(list->GetParentOrOwner(), field);
  EXPECT_EQ(list->GetRect().left, 110);
  EXPECT_EQ(list->GetRect().top, 130);
  EXPECT_EQ(system.WindowFromPoint({150, 150}), list);
  system.SetActiveWindow(list);
  EXPECT_EQ(system.GetActiveWindow(), frame);
  // Keys still reach the field.
  system.InputKey(kVkDown, true);
  system.InputKey(kVkDown, false);
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"field key 40"}));
  // The owner goes, and its popup with it (first).
  log.clear();
  system.DestroyWindow(frame);
  EXPECT_FALSE(system.IsWindow(list));
  EXPECT_EQ(log, (std::vector<std::string>{"list destroyed", "field destroyed", "frame destroyed"}));
}

TEST_F(WindowPopups, LearnOfAPressElsewhereOfEscapeAndOfTheApplicationLosingTheActivation) {
  Logger& frameLog = Make("frame");
  Logger& listLog = Make("list");
  Logger& subLog = Make("sub");
  Window* frame = system.CreateWindow(&frameLog, nullptr, {0, 0, 400, 300}, kWindowVisible);
  system.SetActiveWindow(frame);
  system.SetFocus(frame);
  Window* list = system.CreateOwnedWindow(&listLog, frame, {10, 10, 110, 110}, kWindowVisible | kWindowPopup);
  Window* sub = system.CreateOwnedWindow(&subLog, list, {110, 10, 210, 110}, kWindowVisible | kWindowPopup);
  ASSERT_TRUE(list && sub);
  // A press inside the newest popup leaves both open; one inside the first closes the one it owns.
  system.InputButton(0, true, {150, 50});
  system.InputButton(0, false, {150, 50});
  system.InputButton(0, true, {50, 50});
  system.InputButton(0, false, {50, 50});
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"sub cancel 0", "sub press", "list press"}));
  // A press elsewhere tells both, and still reaches the window pressed.
  log.clear();
  system.InputButton(0, true, {300, 200});
  system.InputButton(0, false, {300, 200});
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"sub cancel 0", "list cancel 0", "frame press"}));
  // Escape: the newest popup that answers takes it; the focus window never sees it then.
  log.clear();
  subLog.answerCancel = 1;
  subLog.hideOnCancel = true;
  system.InputKey(kVkEscape, true);
  system.InputKey(kVkEscape, false);
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"sub cancel 1"}));
  EXPECT_FALSE(sub->IsVisible());
  // With no popup answering, Escape goes on to the focus window.
  log.clear();
  system.InputKey(kVkEscape, true);
  system.InputKey(kVkEscape, false);
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"list cancel 1", "frame key 27"}));
  log.clear();
  system.InputActivate(false);
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"list cancel 2"}));
}

// A list dropped down beside its owner belongs there: when the owner moves on the screen (the user
// drags its title bar) or loses the activation to another window of the program, the owner's
// popups learn of it, and the popups of other windows do not.
TEST_F(WindowPopups, LearnOfTheirOwnerMovingOrLosingTheActivation) {
  Logger& frameLog = Make("frame");
  Logger& listLog = Make("list");
  Logger& subLog = Make("sub");
  Logger& otherLog = Make("other");
  Logger& tipLog = Make("tip");
  Window* frame = system.CreateWindow(&frameLog, nullptr, {0, 0, 400, 300}, kWindowVisible);
  Window* other = system.CreateWindow(&otherLog, nullptr, {500, 0, 700, 200}, kWindowVisible);
  system.SetActiveWindow(frame);
  Window* list = system.CreateOwnedWindow(&listLog, frame, {10, 10, 110, 110}, kWindowVisible | kWindowPopup);
  Window* sub = system.CreateOwnedWindow(&subLog, list, {110, 10, 210, 110}, kWindowVisible | kWindowPopup);
  ASSERT_TRUE(system.CreateOwnedWindow(&tipLog, other, {510, 10, 560, 30}, kWindowVisible | kWindowPopup));
  ASSERT_TRUE(list && sub);
  // The popups placing themselves, the owner sized where it stands, or told of the place it has:
  // nothing.
  system.InputWindowMoved(list, {20, 20, 120, 120});
  system.InputWindowMoved(frame, {0, 0, 400, 300});
  system.InputWindowMoved(frame, {0, 0, 420, 320});
  Pump();
  EXPECT_EQ(log, std::vector<std::string>{});
  // The owner moved: its popups, the newest first.
  system.InputWindowMoved(frame, {50, 40, 470, 360});
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"sub cancel 3", "list cancel 3"}));
  // Another window of the program activated: the popups of the window that lost the activation.
  log.clear();
  system.SetActiveWindow(other);
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"sub cancel 2", "list cancel 2"}));
}

using WindowEnabling = PopupFixture;

TEST_F(WindowEnabling, AWindowWhoseAncestorIsDisabledTakesNoInput) {
  Logger& ownerLog = Make("owner");
  Logger& fieldLog = Make("field");
  Logger& dialogLog = Make("dialog");
  Window* owner = system.CreateWindow(&ownerLog, nullptr, {0, 0, 300, 200}, kWindowVisible);
  Window* field = system.CreateWindow(&fieldLog, owner, {10, 10, 110, 30}, kWindowChild | kWindowVisible);
  system.SetActiveWindow(owner);
  system.SetFocus(field);
  // A dialog runs over the owner: the owner is disabled, the field keeps the focus.
  Window* dialog = system.CreateOwnedWindow(&dialogLog, owner, {400, 0, 500, 100}, kWindowVisible);
  owner->Enable(false);
  EXPECT_TRUE(field->IsEnabled());
  EXPECT_FALSE(field->IsInputEnabled());
  const int beeps = Backend().GetBeepCount();
  system.InputButton(0, true, {20, 20});
  system.InputButton(0, false, {20, 20});
  system.InputKey(kVkEscape, true);
  system.InputKey(kVkEscape, false);
  system.InputChar('x');
  system.InputWheel(1, {20, 20});
  Pump();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(Backend().GetBeepCount(), beeps + 1);
  system.InputButton(0, true, {450, 50});
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"dialog press"}));
  EXPECT_EQ(system.GetTopLevelWindows().size(), 2u);
  EXPECT_TRUE(system.IsWindow(dialog));
}

using WindowCursor = PopupFixture;

TEST_F(WindowCursor, EveryMoveAsksTheWindowsUnderThePointerForTheirCursor) {
  Logger& frameLog = Make("frame");
  Logger& editLog = Make("edit");
  Logger& plainLog = Make("plain");
  Window* frame = system.CreateWindow(&frameLog, nullptr, {0, 0, 300, 200}, kWindowVisible);
  system.CreateWindow(&editLog, frame, {10, 10, 110, 30}, kWindowChild | kWindowVisible);
  Window* plain = system.CreateWindow(&plainLog, frame, {10, 50, 110, 70}, kWindowChild | kWindowVisible);
  editLog.cursor = kCursorShapeIBeam;
  system.InputMouseMove({20, 20});
  Pump();
  EXPECT_EQ(Backend().GetCursorShape(), kCursorShapeIBeam);
  // Neither the plain child nor the frame chooses: the arrow.
  system.InputMouseMove({20, 60});
  Pump();
  EXPECT_EQ(Backend().GetCursorShape(), kCursorShapeArrow);
  // The parent chooses for a child that leaves it alone.
  frameLog.cursor = kCursorShapeCross;
  system.InputMouseMove({21, 60});
  Pump();
  EXPECT_EQ(Backend().GetCursorShape(), kCursorShapeCross);
  EXPECT_EQ(system.WindowUnderCursor(), plain);
  system.InputMouseLeave();
  EXPECT_EQ(system.WindowUnderCursor(), nullptr);
}

TEST_F(WindowCursor, OneNestedWaitCountShowsTheBusyCursorOverEveryWindow) {
  Logger& frameLog = Make("frame");
  Window* frame = system.CreateWindow(&frameLog, nullptr, {0, 0, 300, 200}, kWindowVisible);
  system.SetCursorShape(frame, kCursorShapeIBeam);
  system.BeginWaitCursor();
  system.BeginWaitCursor();
  EXPECT_EQ(Backend().GetCursorShape(), kCursorShapeWait);
  // What the windows ask for meanwhile shows once the wait is over.
  system.SetCursorShape(frame, kCursorShapeCross);
  EXPECT_EQ(Backend().GetCursorShape(), kCursorShapeWait);
  system.EndWaitCursor();
  EXPECT_EQ(Backend().GetCursorShape(), kCursorShapeWait);
  system.EndWaitCursor();
  EXPECT_EQ(Backend().GetCursorShape(), kCursorShapeCross);
  system.EndWaitCursor();
  EXPECT_EQ(system.GetWaitCursorCount(), 0);
}

}  // namespace
