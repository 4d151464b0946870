#include "platform/Window.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/WindowKeyboard.h"
#include "tests/support/TestClock.h"
#include "tests/support/WindowPump.h"

namespace {

using namespace plat;

// Records the messages a window receives and paints its client area in one colour.
class Recorder : public WindowHandler {
 public:
  explicit Recorder(std::vector<std::string>* log, const char* name, ColorRef color = 0)
      : m_log(log), m_name(name), m_color(color) {}
  intptr_t OnMessage(Window& window, unsigned message, WParam wParam, LParam lParam) override {
    if (message == kWmPaint) {
      auto dc = window.BeginPaint();
      if (dc) {
        dc->SelectPen(GdiPen::Null());
        dc->SelectBrush(GdiBrush::Solid(m_color));
        const GdiBox c = window.GetClientRect();
        dc->Rectangle(0, 0, c.right + 1, c.bottom + 1);
      }
    }
    if (message == kWmRButtonUp) WindowSystem::Current().DefWindowProc(&window, message, wParam, lParam);
    if (message == kWmCreate && refuseCreate) return -1;
    if (message != kWmSize && message != kWmPaint && message != kWmSetCursor) {
      std::string entry = m_name + " " + std::to_string(message);
      if (message >= kWmMouseMove && message <= kWmMButtonDblClk) {
        entry += " " + std::to_string(LowWord(lParam)) + "," + std::to_string(HighWord(lParam));
      }
      if (message == kWmTimer || message == kWmKeyDown) entry += " #" + std::to_string(wParam);
      if (message == kWmKeyDown && (lParam & (LParam(1) << 30))) entry += " repeat";
      m_log->push_back(entry);
    }
    return 0;
  }
  bool refuseCreate = false;

 private:
  std::vector<std::string>* m_log;
  std::string m_name;
  ColorRef m_color;
};

// Dispatches everything pending.
using testsupport::Pump;

struct WindowFixture : testing::Test {
  WindowSystem& system = WindowSystem::Current();
  std::vector<std::string> log;
  testsupport::TestClock clock;
  // Handlers outlive the windows, which the destructor below destroys first.
  std::deque<Recorder> handlers;
  Recorder& Make(const char* name, ColorRef color = 0) { return handlers.emplace_back(&log, name, color); }
  ~WindowFixture() override {
    for (Window* w : system.GetTopLevelWindows()) system.DestroyWindow(w);
    ResetKeyboard();
  }
};

using WindowTree = WindowFixture;

TEST_F(WindowTree, ChildPaintsIntoItsPartOfTheTopLevelImage) {
  Recorder& topHandler = Make("top", MakeColorRef(0, 0, 255));
  Recorder& childHandler = Make("child", MakeColorRef(255, 0, 0));
  Window* top = system.CreateWindow(&topHandler, nullptr, {100, 50, 700, 530}, kWindowVisible);
  Window* child = system.CreateWindow(&childHandler, top, {10, 20, 60, 50}, kWindowChild | kWindowVisible);
  ASSERT_TRUE(top && child);
  EXPECT_EQ(top->GetImage()->Width(), 600);
  Pump();
  EXPECT_EQ(top->GetImage()->Pixel(5, 5), PixelOf(MakeColorRef(0, 0, 255)));
  EXPECT_EQ(top->GetImage()->Pixel(10, 20), PixelOf(MakeColorRef(255, 0, 0)));
  EXPECT_EQ(top->GetImage()->Pixel(59, 49), PixelOf(MakeColorRef(255, 0, 0)));
  EXPECT_EQ(top->GetImage()->Pixel(60, 50), PixelOf(MakeColorRef(0, 0, 255)));
  EXPECT_EQ(child->ClientToScreen({0, 0}).x, 110);
  EXPECT_EQ(system.WindowFromPoint({115, 75}), child);
  EXPECT_EQ(system.WindowFromPoint({105, 55}), top);
  EXPECT_EQ(system.WindowFromPoint({5, 5}), nullptr);
}

TEST_F(WindowTree, RefusedCreationLeavesNoWindowAndDestroyGoesChildrenFirst) {
  Recorder& refuse = Make("no");
  refuse.refuseCreate = true;
  EXPECT_EQ(system.CreateWindow(&refuse, nullptr, {0, 0, 10, 10}, 0), nullptr);
  Recorder& a = Make("a");
  Recorder& b = Make("b");
  Window* top = system.CreateWindow(&a, nullptr, {0, 0, 10, 10}, 0);
  system.CreateWindow(&b, top, {0, 0, 5, 5}, kWindowChild);
  log.clear();
  system.DestroyWindow(top);
  EXPECT_EQ(log, (std::vector<std::string>{"b 2", "a 2"}));
  EXPECT_FALSE(system.IsWindow(top));
}

using WindowInput = WindowFixture;

TEST_F(WindowInput, MouseGoesToTheWindowUnderThePointOrTheCapture) {
  Recorder& topHandler = Make("top");
  Recorder& childHandler = Make("child");
  Window* top = system.CreateWindow(&topHandler, nullptr, {0, 0, 200, 100}, kWindowVisible);
  Window* child = system.CreateWindow(&childHandler, top, {50, 10, 150, 90}, kWindowChild | kWindowVisible);
  Pump();
  log.clear();
  system.InputButton(0, true, {60, 20});
  system.SetCapture(child);
  system.InputMouseMove({10, 5});
  system.InputButton(0, false, {10, 5});
  system.ReleaseCapture();
  system.InputMouseMove({10, 5});
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"child 513 10,10", "child 512 -40,-5", "child 514 -40,-5", "top 512 10,5"}));
}

TEST_F(WindowInput, SecondPressWithinTheLimitsIsADoubleClickForWindowsThatAskForThem) {
  Recorder& plainHandler = Make("plain");
  Recorder& doubleHandler = Make("double");
  system.CreateWindow(&plainHandler, nullptr, {0, 0, 50, 50}, kWindowVisible);
  system.CreateWindow(&doubleHandler, nullptr, {100, 0, 150, 50}, kWindowVisible | kWindowDoubleClicks);
  Pump();
  log.clear();
  for (int x : {10, 110}) {
    system.InputButton(0, true, {x, 10});
    system.InputButton(0, false, {x, 10});
    clock.Advance(100);
    system.InputButton(0, true, {x + 2, 10});
    system.InputButton(0, false, {x + 2, 10});
    clock.Advance(600);
    system.InputButton(0, true, {x + 2, 10});
    system.InputButton(0, false, {x + 2, 10});
  }
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"plain 513 10,10", "plain 514 10,10", "plain 513 12,10", "plain 514 12,10",
                                           "plain 513 12,10", "plain 514 12,10", "double 513 10,10",
                                           "double 514 10,10", "double 515 12,10", "double 514 12,10",
                                           "double 513 12,10", "double 514 12,10"}));
}

TEST_F(WindowInput, KeysGoToTheFocusWithTheRepeatBit) {
  Recorder& a = Make("a");
  Recorder& b = Make("b");
  Window* wa = system.CreateWindow(&a, nullptr, {0, 0, 10, 10}, kWindowVisible);
  Window* wb = system.CreateWindow(&b, nullptr, {20, 0, 30, 10}, kWindowVisible);
  Pump();
  log.clear();
  system.SetFocus(wa);
  system.SetFocus(wb);
  system.InputKey(kVkLeft, true);
  system.InputKey(kVkLeft, true);
  system.InputKey(kVkLeft, false);
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"a 7", "a 8", "b 7", "b 256 #37", "b 256 #37 repeat", "b 257"}));
  EXPECT_FALSE(IsKeyDown(kVkLeft));
}

// Keys read together, as a busy program reads them: each key is handled with the modifiers held
// when it was typed, not with those of the last key read (Ctrl+A then Ctrl+C, all released).
TEST_F(WindowInput, AKeyReadWithOthersSeesTheModifiersOfItsOwnTime) {
  struct Modifiers : WindowHandler {
    std::vector<std::string> seen;
    intptr_t OnMessage(Window&, unsigned message, WParam wParam, LParam) override {
      if (message == kWmKeyDown && wParam != kVkControl)
        seen.push_back(std::string(1, char(wParam)) + (IsKeyDown(kVkControl) ? " with Ctrl" : ""));
      return 0;
    }
  } handler;
  Window* w = system.CreateWindow(&handler, nullptr, {0, 0, 50, 50}, kWindowVisible);
  system.SetFocus(w);
  Pump();
  for (int key : {'A', 'C'}) {
    system.InputKey(kVkControl, true);
    system.InputKey(key, true);
    system.InputKey(key, false);
    system.InputKey(kVkControl, false);
  }
  system.InputKey('B', true);
  system.InputKey('B', false);
  EXPECT_FALSE(IsKeyDown(kVkControl));
  Pump();
  EXPECT_EQ(handler.seen, (std::vector<std::string>{"A with Ctrl", "C with Ctrl", "B"}));
  EXPECT_FALSE(IsKeyDown(kVkControl));
  // A window destroyed with key messages still queued leaves no key held.
  system.InputKey(kVkShift, true);
  system.InputKey(kVkShift, false);
  system.DestroyWindow(w);
  EXPECT_FALSE(IsKeyDown(kVkShift));
}

// A button clicked on one page keeps the focus when its page is switched away; keys must not reach
// it there (Return would press a button nobody sees), but go to the active window.
TEST_F(WindowInput, KeysSkipAFocusWindowHiddenWithItsParent) {
  Recorder& top = Make("top");
  Recorder& page = Make("page");
  Recorder& button = Make("button");
  Window* wt = system.CreateWindow(&top, nullptr, {0, 0, 100, 100}, kWindowVisible);
  Window* wp = system.CreateWindow(&page, wt, {0, 0, 100, 100}, kWindowChild | kWindowVisible);
  Window* wb = system.CreateWindow(&button, wp, {10, 10, 40, 30}, kWindowChild | kWindowVisible);
  system.SetActiveWindow(wt);
  system.SetFocus(wb);
  Pump();
  const auto press = [&] {
    log.clear();
    system.InputKey(kVkReturn, true);
    system.InputKey(kVkReturn, false);
    Pump();
  };
  press();
  EXPECT_EQ(log, (std::vector<std::string>{"button 256 #13", "button 257"}));
  wp->Show(false);
  press();
  EXPECT_EQ(log, (std::vector<std::string>{"top 256 #13", "top 257"}));
  // Shown again, the focus window has the keys again.
  wp->Show(true);
  press();
  EXPECT_EQ(log, (std::vector<std::string>{"button 256 #13", "button 257"}));
}

// Records the key, click and activation messages with the modifiers the key state holds while
// each is handled (and a click's own modifier bits).
struct ModifierWatch : WindowHandler {
  std::vector<std::string> seen;
  intptr_t OnMessage(Window&, unsigned message, WParam wParam, LParam) override {
    std::string entry;
    if (message == kWmKeyDown || message == kWmKeyUp) entry = (message == kWmKeyDown ? "press " : "release ");
    else if (message == kWmSysKeyDown) entry = "system press ";
    else if (message == kWmLButtonDown) entry = (wParam & (kMkShift | kMkControl)) ? "click with bits" : "click";
    else if (message == kWmActivateApp) entry = "active ";
    else return 0;
    if (message != kWmLButtonDown) entry += std::to_string(wParam);
    const std::pair<int, const char*> modifiers[] = {{kVkMenu, " Alt"}, {kVkControl, " Ctrl"}, {kVkShift, " Shift"}};
    for (const auto& [key, name] : modifiers)
      if (IsKeyDown(key)) entry += name;
    seen.push_back(entry);
    return 0;
  }
};

struct HeldModifier {
  int key;
  const char* name;
};

void PrintTo(const HeldModifier& modifier, std::ostream* out) { *out << modifier.name; }

class WindowFocusLoss : public WindowFixture, public testing::WithParamInterface<HeldModifier> {};

// Alt+Tab read in one go with the loss of the keyboard: the Alt press is still queued when the
// focus leaves, and its release goes to the other program.
TEST_P(WindowFocusLoss, AModifierPressedAsTheKeyboardLeavesIsNotHeldAfterwards) {
  const int key = GetParam().key;
  const std::string name = GetParam().name;
  ModifierWatch watch;
  Window* w = system.CreateWindow(&watch, nullptr, {0, 0, 100, 100}, kWindowVisible);
  system.SetActiveWindow(w);
  system.SetFocus(w);
  Pump();
  watch.seen.clear();
  system.InputKey(key, true);
  system.InputActivate(false);
  Pump();
  EXPECT_FALSE(IsKeyDown(key));
  system.InputActivate(true);
  system.InputButton(0, true, {10, 10});
  system.InputButton(0, false, {10, 10});
  system.InputKey('A', true);
  system.InputKey('A', false);
  Pump();
  EXPECT_FALSE(IsKeyDown(key));
  // The press itself is handled with its key down, as it was typed.
  const std::string press = "press " + std::to_string(key) + " " + name;
  EXPECT_EQ(watch.seen, (std::vector<std::string>{press, "active 0", "active 1", "click", "press 65", "release 65"}));
  system.DestroyWindow(w);
}

INSTANTIATE_TEST_SUITE_P(Modifiers, WindowFocusLoss,
                         testing::Values(HeldModifier{kVkMenu, "Alt"}, HeldModifier{kVkControl, "Ctrl"},
                                         HeldModifier{kVkShift, "Shift"}),
                         [](const testing::TestParamInfo<HeldModifier>& info) { return std::string(info.param.name); });

// How a key's release comes to change the key state without a window taking its message, while
// its press still waits in the queue for the window it was typed in.
struct ReleaseWithoutWindow {
  const char* name;
  // Between the press and the release: `typed` has the focus, `other` is a second top-level window.
  void (*beforeRelease)(WindowSystem& system, Window* typed, Window* other);
  void (*afterRelease)(WindowSystem& system, Window* typed, Window* other);
};

void PrintTo(const ReleaseWithoutWindow& release, std::ostream* out) { *out << release.name; }

class WindowKeyOrder : public WindowFixture, public testing::WithParamInterface<ReleaseWithoutWindow> {};

TEST_P(WindowKeyOrder, AReleaseIsTakenAfterThePressQueuedBeforeIt) {
  ModifierWatch typedWatch, otherWatch;
  Window* typed = system.CreateWindow(&typedWatch, nullptr, {0, 0, 100, 100}, kWindowVisible);
  Window* other = system.CreateWindow(&otherWatch, nullptr, {200, 0, 300, 100}, kWindowVisible);
  system.SetFocus(typed);
  Pump();
  system.InputKey(kVkControl, true);
  GetParam().beforeRelease(system, typed, other);
  system.InputKey(kVkControl, false);
  if (GetParam().afterRelease) GetParam().afterRelease(system, typed, other);
  Pump();
  EXPECT_EQ(typedWatch.seen, (std::vector<std::string>{"press 17 Ctrl"}));
  EXPECT_FALSE(IsKeyDown(kVkControl));
  for (Window* w : {typed, other}) system.DestroyWindow(w);
}

INSTANTIATE_TEST_SUITE_P(
    Releases, WindowKeyOrder,
    testing::Values(
        // A dialog came up over the window: keys go nowhere while it keeps the owner from input.
        ReleaseWithoutWindow{"FocusWindowKeptFromInput",
                             [](WindowSystem&, Window* typed, Window*) { typed->Enable(false); }, nullptr},
        ReleaseWithoutWindow{"FocusWindowHiddenWithNoActiveWindow",
                             [](WindowSystem&, Window* typed, Window*) { typed->Show(false); }, nullptr},
        // The release went to another window, destroyed before its messages were taken.
        ReleaseWithoutWindow{"ReleasedOnAWindowDestroyedSince",
                             [](WindowSystem& system, Window*, Window* other) { system.SetFocus(other); },
                             [](WindowSystem& system, Window*, Window* other) { system.DestroyWindow(other); }}),
    [](const testing::TestParamInfo<ReleaseWithoutWindow>& info) { return std::string(info.param.name); });

TEST_F(WindowInput, UnconsumedRightReleaseBecomesAContextMenu) {
  Recorder& handler = Make("w");
  system.CreateWindow(&handler, nullptr, {100, 100, 200, 200}, kWindowVisible);
  Pump();
  log.clear();
  system.InputButton(1, true, {120, 130});
  system.InputButton(1, false, {120, 130});
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"w 516 20,30", "w 517 20,30", "w 123"}));
}

using WindowTimers = WindowFixture;

TEST_F(WindowTimers, FireOnTheDrivenClockAfterOtherMessages) {
  Recorder& handler = Make("w");
  Window* w = system.CreateWindow(&handler, nullptr, {0, 0, 10, 10}, kWindowVisible);
  Pump();
  log.clear();
  system.SetTimer(w, 10002, 200);
  system.SetTimer(w, 10001, 50);
  clock.Advance(49);
  Pump();
  EXPECT_TRUE(log.empty());
  clock.Advance(1);
  system.PostMessage(w, kWmUser, 0, 0);
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"w 1024", "w 275 #10001"}));
  clock.Advance(150);
  log.clear();
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"w 275 #10001", "w 275 #10002"}));
  system.KillTimer(w, 10001);
  system.KillTimer(w, 10002);
  clock.Advance(1000);
  log.clear();
  Pump();
  EXPECT_TRUE(log.empty());
}

TEST_F(WindowTimers, HeadlessGetMessageEndsWhenNothingIsPendingAndQuitEndsTheLoop) {
  WindowMessage m;
  EXPECT_FALSE(system.GetMessage(m));
  system.PostQuitMessage(3);
  EXPECT_FALSE(system.GetMessage(m));
  EXPECT_EQ(m.message, static_cast<unsigned>(kWmQuit));
  EXPECT_EQ(m.wParam, 3u);
}

// Where a window opens over another: centred on it, then moved as little as needed to lie on the
// work area with the frame the window manager draws around it (the title bar above it), the
// frame's top-left corner first when it is larger. The screen is 1024 x 768 with panels of 30 rows
// at the top and 40 at the bottom; the manager's frame has a title bar of 20 rows, a border of 1
// pixel at the sides and a handle of 5 rows at the bottom.
struct PlaceOverCase {
  const char* name;
  GdiBox over;  // empty: nothing to open over
  GdiBox frame;
  int width, height;
  GdiPoint corner;  // where the window itself goes (inside its frame)
};
void PrintTo(const PlaceOverCase& c, std::ostream* os) { *os << c.name; }

class PlaceOverWindow : public testing::TestWithParam<PlaceOverCase> {};

TEST_P(PlaceOverWindow, CentresOnTheWindowAndKeepsTheFrameOnTheWorkArea) {
  const PlaceOverCase& c = GetParam();
  WindowSystem& system = WindowSystem::Current();
  auto backend = std::make_unique<HeadlessBackend>();
  backend->SetWorkArea({0, 30, 1024, 728});
  backend->SetFrameExtents(c.frame);
  system.SetBackend(std::move(backend));
  std::vector<std::string> log;
  Recorder handler(&log, "over");
  Window* over = c.over.IsEmpty() ? nullptr : system.CreateWindow(&handler, nullptr, c.over, kWindowVisible);
  const GdiBox placed = PlaceOver(over, c.width, c.height);
  EXPECT_EQ(placed.left, c.corner.x);
  EXPECT_EQ(placed.top, c.corner.y);
  EXPECT_EQ(placed.right - placed.left, c.width);
  EXPECT_EQ(placed.bottom - placed.top, c.height);
  if (over) system.DestroyWindow(over);
  system.SetBackend(nullptr);
}

constexpr GdiBox kFrame{1, 20, 1, 5};

INSTANTIATE_TEST_SUITE_P(
    Places, PlaceOverWindow,
    testing::Values(
        PlaceOverCase{"CentredOverTheWindow", {300, 200, 700, 500}, kFrame, 200, 100, {400, 300}},
        // A dialog taller than the window at the top of the work area: its title bar stays below
        // the top panel.
        PlaceOverCase{"OverAWindowAtTheTopTheTitleBarStaysOnTheWorkArea", {100, 50, 700, 530}, kFrame, 640, 566,
                      {80, 50}},
        PlaceOverCase{"WithoutAFrameTheWindowItselfStaysOnTheWorkArea", {100, 50, 700, 530}, {0, 0, 0, 0}, 640, 566,
                      {80, 30}},
        PlaceOverCase{"PushedBackAtTheRightAndBottomWithItsFrame", {700, 500, 1100, 800}, kFrame, 400, 300,
                      {623, 423}},
        PlaceOverCase{"LargerThanTheWorkAreaTheFramesTopLeftCornerFirst", {0, 0, 1024, 768}, kFrame, 1100, 800,
                      {1, 50}},
        PlaceOverCase{"WithoutAWindowInTheMiddleOfTheWorkArea", {0, 0, 0, 0}, kFrame, 200, 100, {412, 329}}),
    [](const testing::TestParamInfo<PlaceOverCase>& info) { return std::string(info.param.name); });

}  // namespace
