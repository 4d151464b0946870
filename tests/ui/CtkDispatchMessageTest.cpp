/*
 * Feeds raw window messages to a message translator and compares the calls it makes with an
 * expected ordered list. The view, tool and translator doubles append text to one shared vector,
 * so the order of calls across the three objects is checked as well as their content. The
 * parameterized suite sets the keyboard state, dispatches a list of messages and compares the log.
 * Separate tests cover drags, a missing tool, system keys and button masks. A double's log pointer
 * has to be set before a message reaches one of its logging overrides.
 */
#include "ui/CtkDispatchMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/WindowKeyboard.h"
#include "ui/CtbDragManager.h"
#include "ui/CtbTool.h"
#include "ui/CtbToolEvent.h"
#include "ui/CtbView.h"

namespace {

using plat::LParam;
using plat::WParam;

// A view whose client area sits at (100, 50) on the screen; it records timers and cursors.
class View : public CtbView {
 public:
  void GetClientRect(CtbRect& r) override { r.SetRect(0, 0, 600, 480); }
  void GetWindowClientRect(CtbRect& r) override { GetClientRect(r); }
  void Invalidate() override {}
  void InvalidateRect(const CtbRect&) override {}
  void ValidateRect(const CtbRect&) override {}
  void Redraw(const CtbRect*) override {}
  CtbPoint GetCursorPos() override { return cursor; }
  CtbPane* PaneFromPoint(const CtbPoint&) override { return this; }
  CtbPoint ClientToScreen(const CtbPoint& p) override { return p + CtbPoint(100, 50); }
  CtbPoint ScreenToClient(const CtbPoint& p) override { return p - CtbPoint(100, 50); }
  CtbPoint ScrollBy(const CtbPoint&) override { return {}; }
  void SetViewSize(int, int) override {}
  CtbPoint GetScrollPosition() override { return {}; }
  CtbPoint ScrollTo(const CtbPoint&) override { return {}; }
  void SetScrollPosition(const CtbPoint&) override {}
  void SetFocusIfEnabled() override { log->push_back("focus"); }
  void SetWindowRect(const CtbRect&, bool) override {}
  void MoveTo(int, int, bool) override {}
  CtbPoint GetPosition() override { return {}; }
  void SetCursorById(int) override {}
  CtbPane* GetParentPane() override { return nullptr; }
  void SetTimer(int id, int ms) override { log->push_back("set " + std::to_string(id) + " " + std::to_string(ms)); }
  void KillTimer(int id) override { log->push_back("kill " + std::to_string(id)); }
  void OnTimer(int id) override { log->push_back("timer " + std::to_string(id)); }
  std::vector<std::string>* log = nullptr;
  // A screen position: less the (100, 50) offset it is client point 40,20, which the auto-repeat
  // case expects. It differs from the press at 10,10, so that case shows the repeat uses the
  // current cursor and not the place of the press.
  CtbPoint cursor{140, 70};
};

class Tool : public CtbTool {
 public:
  void OnPrePress(CtbToolEvent& e) override { Log("prepress", e); }
  void OnButtonDown(CtbToolEvent& e) override { Log("down", e); }
  void OnButtonUp(CtbToolEvent& e) override { Log("up", e); }
  void OnMouseDrag(CtbToolEvent& e) override { Log("drag", e); }
  void OnMouseMove(CtbToolEvent& e) override { Log("move", e); }
  void OnDoubleClick(CtbToolEvent& e) override { Log("double", e); }
  void OnAutoRepeat(CtbToolEvent& e) override { Log("repeat", e); }
  void OnMouseWheel(CtbToolEvent& e) override {
    log->push_back("wheel " + std::to_string(e.GetWheelDelta()) + " m" + std::to_string(e.GetModifiers()));
  }
  void OnKeyDown(CtbToolEvent& e) override { log->push_back("key " + std::to_string(e.GetKeyCode())); }
  void OnKeyRepeat(CtbToolEvent& e) override { log->push_back("keyrepeat " + std::to_string(e.GetKeyCode())); }
  void OnKeyUp(CtbToolEvent& e) override { log->push_back("keyup " + std::to_string(e.GetKeyCode())); }
  void OnChar(CtbToolEvent& e) override { log->push_back("char " + std::to_string(e.GetKeyCode())); }
  // The returned 801 has to come back in the translator's "popup 801" entry, which links the
  // tool's answer to the menu that is shown.
  int GetContextMenuId(CtbToolEvent& e) override {
    Log("menu?", e);
    return 801;
  }
  void OnAppDeactivated(CtbView*) override { log->push_back("deactivated"); }
  // An entry such as "drag 15,12 m1" holds the call, the event's point in client coordinates and
  // the modifier mask in decimal.
  void Log(const char* what, const CtbToolEvent& e) {
    log->push_back(std::string(what) + " " + std::to_string(e.GetPoint().x) + "," + std::to_string(e.GetPoint().y) +
                   " m" + std::to_string(e.GetModifiers()));
  }
  std::vector<std::string>* log = nullptr;
};

class Translator : public CtkDispatchMessage {
 public:
  // Logging capture and release in place of real calls makes their order against the tool's calls
  // visible: capture comes before "down", release before "up".
  void CaptureMouse() override { log->push_back("capture"); }
  void ReleaseMouse() override { log->push_back("release"); }
  CtbPane* PaneOfWindow(WParam) override { return nullptr; }
  void ShowContextMenu(int id, const CtbPoint& p) override {
    log->push_back("popup " + std::to_string(id) + " at " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  std::vector<std::string>* log = nullptr;
};

struct Message {
  unsigned message;
  WParam wParam;
  LParam lParam;
};

LParam At(int x, int y) { return plat::MakeLParam(x, y); }
// Win32 sets bit 30 of a key message's lParam when the key was already down, so a key-down
// carrying it is a repeat.
constexpr LParam kRepeatBit = LParam(1) << 30;

struct SequenceCase {
  const char* name;
  // Held in the keyboard state before the first message and until the case ends, apart from the
  // flags in each wParam.
  std::vector<int> keysDown;
  // With this on, a press sets timer 10002 for 200 ms; its tick kills it and starts timer 10001 at
  // 50 ms, whose ticks call OnAutoRepeat. Other timer ids go to the view, and the release kills
  // both timers.
  bool autoRepeat;
  std::vector<Message> messages;
  // In the masks 1 is left, 2 right, 32 control and 64 shift, so m66 is the right button with
  // shift (64 + 2).
  std::vector<std::string> calls;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in failures, so it
// has to stay in the namespace of the type.
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class ToolCallSequence : public testing::TestWithParam<SequenceCase> {};

TEST_P(ToolCallSequence, GivesTheExpectedCalls) {
  std::vector<std::string> log;
  View view;
  Tool tool;
  Translator translator;
  view.log = tool.log = translator.log = &log;
  tool.SetAutoRepeat(GetParam().autoRepeat);
  // The keyboard state outlives a test, so keys held by an earlier case are cleared first.
  plat::ResetKeyboard();
  for (int key : GetParam().keysDown) plat::SetKeyDown(key, true);
  for (const Message& m : GetParam().messages) translator.Dispatch(&view, &tool, m.message, m.wParam, m.lParam, nullptr);
  plat::ResetKeyboard();
  EXPECT_EQ(log, GetParam().calls);
  // The active pane is static state; one left behind by a sequence would carry over into the next
  // case.
  EXPECT_EQ(CtbPane::GetActivePane(), nullptr);
}

using namespace plat;

// In the wheel case -120 is stored as 65416 in the high word and read back signed, giving one
// notch down, while 60 is half a notch and counts as 0. Its second message gives m8 without the 32
// although control is held, so that bit comes from wParam. A plain right press gives the tool no
// press calls; the later context-menu message carries screen point 105,56, asked about as client
// 5,6. After a double click, moves arrive as "move" and the release brings no "up".
INSTANTIATE_TEST_SUITE_P(
    Messages, ToolCallSequence,
    testing::Values(
        SequenceCase{"PressDragRelease", {}, false,
                     {{kWmLButtonDown, kMkLButton, At(10, 10)}, {kWmMouseMove, kMkLButton, At(15, 12)},
                      {kWmLButtonUp, 0, At(15, 12)}},
                     {"focus", "prepress 10,10 m1", "capture", "down 10,10 m1", "drag 15,12 m1", "release",
                      "up 15,12 m0"}},
        SequenceCase{"SecondButtonIsSwallowed", {}, false,
                     {{kWmLButtonDown, kMkLButton, At(1, 1)}, {kWmMButtonDown, kMkLButton | kMkMButton, At(1, 1)},
                      {kWmMButtonUp, kMkLButton, At(1, 1)}, {kWmLButtonUp, 0, At(2, 2)}},
                     {"focus", "prepress 1,1 m1", "capture", "down 1,1 m1", "release", "up 2,2 m0"}},
        SequenceCase{"PlainRightClickBecomesAContextMenu", {}, false,
                     {{kWmRButtonDown, kMkRButton, At(5, 6)}, {kWmRButtonUp, 0, At(5, 6)},
                      {kWmContextMenu, 0, At(105, 56)}},
                     {"focus", "capture", "release", "menu? 5,6 m0", "popup 801 at 105,56"}},
        SequenceCase{"RightPressWithShiftIsAnOrdinaryPress", {kVkShift}, false,
                     {{kWmRButtonDown, kMkRButton | kMkShift, At(5, 6)},
                      {kWmMouseMove, kMkRButton | kMkShift, At(9, 6)}, {kWmRButtonUp, kMkShift, At(9, 6)}},
                     {"focus", "prepress 5,6 m66", "capture", "down 5,6 m66", "drag 9,6 m66", "release",
                      "up 9,6 m64"}},
        SequenceCase{"DoubleClickHasNoRelease", {}, false,
                     {{kWmLButtonDblClk, kMkLButton, At(3, 4)}, {kWmMouseMove, kMkLButton, At(4, 4)},
                      {kWmLButtonUp, 0, At(4, 4)}},
                     {"prepress 3,4 m1", "capture", "double 3,4 m1", "move 4,4 m1", "release"}},
        SequenceCase{"WheelCountsWholeNotchesInScreenPoints", {kVkControl}, false,
                     {{kWmMouseWheel, WParam(uint16_t(-120)) << 16 | kMkControl, At(300, 200)},
                      {kWmMouseWheel, WParam(60) << 16, At(300, 200)}},
                     {"wheel -1 m40", "wheel 0 m8"}},
        SequenceCase{"HeldKeyRepeats", {}, false,
                     {{kWmKeyDown, 0x41, 0}, {kWmKeyDown, 0x41, kRepeatBit}, {kWmKeyDown, 0x41, kRepeatBit},
                      {kWmChar, 'a', 0}, {kWmKeyUp, 0x41, 0}},
                     {"key 65", "keyrepeat 65", "keyrepeat 65", "char 97", "keyup 65"}},
        SequenceCase{"RepeatTimersStartThenTick", {}, true,
                     {{kWmLButtonDown, kMkLButton, At(10, 10)}, {kWmTimer, 10002, 0}, {kWmTimer, 10001, 0},
                      {kWmTimer, 77, 0}, {kWmLButtonUp, 0, At(10, 10)}},
                     {"focus", "prepress 10,10 m1", "capture", "set 10002 200", "down 10,10 m1", "kill 10002",
                      "set 10001 50", "repeat 40,20 m0", "timer 77", "kill 10001", "kill 10002", "release",
                      "up 10,10 m0"}},
        SequenceCase{"MoveToTheSameScreenPointIsDropped", {}, false,
                     {{kWmMouseMove, 0, At(7, 7)}, {kWmMouseMove, 0, At(7, 7)}, {kWmMouseMove, 0, At(8, 7)}},
                     {"move 7,7 m0", "move 8,7 m0"}},
        SequenceCase{"DeactivationEndsTheGestureSoTheNextPressCounts", {}, false,
                     {{kWmLButtonDown, kMkLButton, At(1, 1)}, {kWmActivateApp, 0, 0},
                      {kWmLButtonDown, kMkLButton, At(2, 2)}, {kWmLButtonUp, 0, At(2, 2)}},
                     {"focus", "prepress 1,1 m1", "capture", "down 1,1 m1", "release", "deactivated", "focus",
                      "prepress 2,2 m1", "capture", "down 2,2 m1", "release", "up 2,2 m0"}}),
    [](const testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.name); });

TEST(ToolCallRouting, DragToolTakesEveryMessageDuringADrag) {
  std::vector<std::string> log;
  View view;
  Tool tool;
  Translator translator;
  view.log = tool.log = translator.log = &log;
  CtbDragManager::GetInstance().StartDrag(new CtbDragObject);
  translator.Dispatch(&view, &tool, kWmMouseMove, 0, At(3, 3), nullptr);
  // The drag manager is a singleton, so the drag ends before the check; otherwise later tests
  // would dispatch into a running drag.
  CtbDragManager::GetInstance().EndDrag();
  EXPECT_TRUE(log.empty());
}

// The log pointers stay null, so this case relies on no logging override being reached when the
// tool is null.
TEST(ToolCallRouting, WithoutToolNothingIsConsumed) {
  View view;
  Translator translator;
  EXPECT_FALSE(translator.Dispatch(&view, nullptr, kWmLButtonDown, kMkLButton, At(1, 1), nullptr));
}

// The tool sees both keys, but Dispatch returns false for the system key so that the caller's
// default handling still gets it. The logged codes are 18 for kVkMenu and 37 for kVkLeft.
TEST(ToolCallRouting, SystemKeysAreSeenAndPassedOn) {
  std::vector<std::string> log;
  View view;
  Tool tool;
  Translator translator;
  view.log = tool.log = translator.log = &log;
  EXPECT_FALSE(translator.Dispatch(&view, &tool, kWmSysKeyDown, kVkMenu, 0, nullptr));
  EXPECT_TRUE(translator.Dispatch(&view, &tool, kWmKeyDown, kVkLeft, 0, nullptr));
  EXPECT_EQ(log, (std::vector<std::string>{"key 18", "key 37"}));
}

// A button with a modifier can stand for another button: middle with control becomes right, and
// right with alt becomes left. Control is used up by the first change, alt survives the second,
// and shift passes through. The wheel bit is dropped.
TEST(ToolEventMasks, NormalisedToOneButton) {
  using E = CtbToolEvent;
  EXPECT_EQ(E::NormalizeButtons(E::kMiddle | E::kCtrl | E::kShift), E::kRight | E::kShift);
  EXPECT_EQ(E::NormalizeButtons(E::kRight | E::kAlt | E::kWheel), E::kLeft | E::kAlt);
  EXPECT_EQ(E::NormalizeButtons(E::kExtra), E::kCtrl);
  // 0x67 is 64 + 32 + 4 + 2 + 1: shift, control, middle, right and left, combined without any
  // normalising.
  EXPECT_EQ(CtkDispatchMessage::GetMouseMask(kMkLButton | kMkRButton | kMkMButton | kMkControl | kMkShift), 0x67u);
}

}  // namespace
