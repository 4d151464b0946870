// Moving a window, with its children, into another parent, in the same top-level window or in
// another one.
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

// Paints its client area in one colour and logs presses and keys.
class Painter : public WindowHandler {
 public:
  Painter(std::vector<std::string>* log, const char* name, ColorRef color) : m_log(log), m_name(name), m_color(color) {}
  intptr_t OnMessage(Window& window, unsigned message, WParam wParam, LParam lParam) override {
    switch (message) {
      case kWmPaint:
        // BeginPaint can come back empty, and then nothing is drawn.
        if (auto dc = window.BeginPaint()) {
          dc->SelectPen(GdiPen::Null());
          dc->SelectBrush(GdiBrush::Solid(m_color));
          const GdiBox c = window.GetClientRect();
          // With a null pen a GDI rectangle comes out one pixel smaller on the right and bottom,
          // so the extra 1 makes the fill reach the last column and row of the client area.
          dc->Rectangle(0, 0, c.right + 1, c.bottom + 1);
        }
        return 0;
      case kWmLButtonDown:
        // The position is in the window's own client area, so a press at screen 425,335 on a list
        // whose corner is at 420,330 is logged as "press 5,5".
        m_log->push_back(m_name + " press " + std::to_string(LowWord(lParam)) + "," + std::to_string(HighWord(lParam)));
        return 0;
      case kWmKeyDown:
        m_log->push_back(m_name + " key " + std::to_string(wParam));
        return 0;
      case kWmDestroy:
        m_log->push_back(m_name + " destroyed");
        return 0;
      // Button and key releases end here unlogged, which is why the expected logs below hold
      // presses alone. The 0 also lets creation go on; -1 in answer to kWmCreate would refuse the
      // window.
      default:
        return 0;
    }
  }

 private:
  std::vector<std::string>* m_log;
  std::string m_name;
  ColorRef m_color;
};

// Every window within a test has its own colour, so one pixel tells which of them painted there
// last.
const ColorRef kBlue = MakeColorRef(0, 0, 255);
const ColorRef kGreen = MakeColorRef(0, 255, 0);
const ColorRef kRed = MakeColorRef(255, 0, 0);
const ColorRef kYellow = MakeColorRef(255, 255, 0);

struct ReparentFixture : testing::Test {
  WindowSystem& system = WindowSystem::Current();
  std::vector<std::string> log;
  // Windows are created with a pointer to their handler. A deque leaves its elements where they
  // are when it grows at the end, so the references Make returned earlier stay valid.
  std::deque<Painter> painters;
  Painter& Make(const char* name, ColorRef color) { return painters.emplace_back(&log, name, color); }
  // The body runs before the members are destroyed, so handlers and log still exist when the
  // windows report their destruction. Focus and key state live outside the fixture and are reset
  // so that the next test doesn't inherit them.
  ~ReparentFixture() override {
    for (Window* w : system.GetTopLevelWindows()) system.DestroyWindow(w);
    system.SetFocus(nullptr);
    ResetKeyboard();
  }
  static std::string Screen(Window* w) {
    const GdiPoint p = w->ClientToScreen({0, 0});
    return std::to_string(p.x) + "," + std::to_string(p.y);
  }
  // Children paint into the image of their top-level window, so x and y count from that window's
  // corner, not from the child's.
  static uint32_t At(Window* top, int x, int y) { return top->GetImage()->Pixel(x, y); }
};

using WindowReparent = ReparentFixture;

TEST_F(WindowReparent, AWindowMovesWithItsChildrenIntoAnotherTopLevelWindowAndPaintsThere) {
  Window* dialog = system.CreateWindow(&Make("dialog", kBlue), nullptr, {0, 0, 300, 200}, kWindowVisible);
  Window* list = system.CreateWindow(&Make("list", kRed), dialog, {20, 30, 120, 90}, kWindowChild | kWindowVisible);
  Window* row = system.CreateWindow(&Make("row", kYellow), list, {0, 10, 100, 20}, kWindowChild | kWindowVisible);
  // Owned by the dialog but not its child: it is a top-level window with an image of its own, 120
  // by 80.
  Window* floating =
      system.CreateOwnedWindow(&Make("floating", kGreen), dialog, {400, 300, 520, 380}, kWindowVisible | kWindowPopup);
  ASSERT_TRUE(dialog && list && row && floating);
  Pump();
  // This point is 5,5 in the list, above the row, which starts at 10. The same point is read again
  // after the move, when it must be blue.
  ASSERT_EQ(At(dialog, 25, 35), PixelOf(kRed));

  ASSERT_TRUE(system.ReparentWindow(list, floating));
  EXPECT_EQ(list->GetParent(), floating);
  EXPECT_EQ(list->GetTopLevel(), floating);
  EXPECT_EQ(row->GetTopLevel(), floating);
  EXPECT_EQ(floating->GetChildren(), std::vector<Window*>{list});
  EXPECT_TRUE(dialog->GetChildren().empty());
  // The same numbers, now in the new parent's client coordinates.
  EXPECT_EQ(Screen(list), "420,330");
  Pump();
  // Painted in its new place, with its child; the old place shows the old parent again.
  EXPECT_EQ(At(floating, 20, 30), PixelOf(kRed));
  // 45 - 30 = 15 in the list's coordinates, inside the row's span from 10 to 20.
  EXPECT_EQ(At(floating, 20, 45), PixelOf(kYellow));
  EXPECT_EQ(At(floating, 5, 5), PixelOf(kGreen));
  EXPECT_EQ(At(dialog, 25, 35), PixelOf(kBlue));
  // Input finds it there.
  EXPECT_EQ(system.WindowFromPoint({430, 345}), row);
  // First a press on the list at its new place, clear of the row, then one at 25,35, where the
  // list used to be and the dialog must now get it.
  system.InputButton(0, true, {425, 335});
  system.InputButton(0, false, {425, 335});
  system.InputButton(0, true, {25, 35});
  system.InputButton(0, false, {25, 35});
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"list press 5,5", "dialog press 25,35"}));
}

TEST_F(WindowReparent, MovingBackRestoresTheOldPlaceAndTheNewParentsWindowsStayBelowIt) {
  Window* dialog = system.CreateWindow(&Make("dialog", kBlue), nullptr, {0, 0, 300, 200}, kWindowVisible);
  Window* panel = system.CreateWindow(&Make("panel", kGreen), dialog, {0, 0, 300, 100}, kWindowChild | kWindowVisible);
  Window* other = system.CreateWindow(&Make("other", kYellow), dialog, {0, 100, 300, 200}, kWindowChild | kWindowVisible);
  Window* list = system.CreateWindow(&Make("list", kRed), panel, {10, 10, 60, 60}, kWindowChild | kWindowVisible);
  ASSERT_TRUE(list && other);
  Pump();
  // Into a sibling of its parent, where it lies above the sibling's children.
  ASSERT_TRUE(system.ReparentWindow(list, other));
  EXPECT_EQ(Screen(list), "10,110");
  Pump();
  EXPECT_EQ(At(dialog, 15, 15), PixelOf(kGreen));
  EXPECT_EQ(At(dialog, 15, 115), PixelOf(kRed));
  // The second move again keeps 10,10, which in the panel is the place the list started from.
  ASSERT_TRUE(system.ReparentWindow(list, panel));
  Pump();
  EXPECT_EQ(At(dialog, 15, 15), PixelOf(kRed));
  EXPECT_EQ(At(dialog, 15, 115), PixelOf(kYellow));
}

TEST_F(WindowReparent, FocusStaysAndTheWindowGoesWithItsNewParentOnly) {
  Window* dialog = system.CreateWindow(&Make("dialog", kBlue), nullptr, {0, 0, 300, 200}, kWindowVisible);
  Window* list = system.CreateWindow(&Make("list", kRed), dialog, {20, 30, 120, 90}, kWindowChild | kWindowVisible);
  Window* floating =
      system.CreateOwnedWindow(&Make("floating", kGreen), dialog, {400, 300, 520, 380}, kWindowVisible | kWindowPopup);
  // The dialog stays the active window while the focused list moves under another top-level
  // window, so the keys below must follow the focus.
  system.SetActiveWindow(dialog);
  system.SetFocus(list);
  ASSERT_TRUE(system.ReparentWindow(list, floating));
  EXPECT_EQ(system.GetFocus(), list);
  system.InputKey(kVkDown, true);
  system.InputKey(kVkDown, false);
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"list key 40"}));
  // Leaves just the entries from the destruction to compare.
  log.clear();
  // Children go before their parent, so the list reports first. The dialog, its former parent and
  // the owner of the destroyed window, stays, and the focus is cleared because the window holding
  // it is gone.
  system.DestroyWindow(floating);
  EXPECT_FALSE(system.IsWindow(list));
  EXPECT_EQ(log, (std::vector<std::string>{"list destroyed", "floating destroyed"}));
  EXPECT_TRUE(system.IsWindow(dialog));
  EXPECT_EQ(system.GetFocus(), nullptr);
}

TEST_F(WindowReparent, IsRefusedForTopLevelWindowsAndForAParentInsideTheWindow) {
  Window* dialog = system.CreateWindow(&Make("dialog", kBlue), nullptr, {0, 0, 300, 200}, kWindowVisible);
  Window* other = system.CreateWindow(&Make("other", kGreen), nullptr, {0, 0, 100, 100}, kWindowVisible);
  Window* list = system.CreateWindow(&Make("list", kRed), dialog, {20, 30, 120, 90}, kWindowChild | kWindowVisible);
  Window* row = system.CreateWindow(&Make("row", kYellow), list, {0, 10, 100, 20}, kWindowChild | kWindowVisible);
  EXPECT_FALSE(system.ReparentWindow(dialog, other));  // a top-level window stays one
  // Allowing this would make the list its own ancestor and cut both windows off from the dialog.
  EXPECT_FALSE(system.ReparentWindow(list, row));      // into its own child
  EXPECT_FALSE(system.ReparentWindow(list, list));     // into itself
  // A null parent is refused too, so a child can't be turned into a top-level window this way.
  EXPECT_FALSE(system.ReparentWindow(list, nullptr));
  // The refused calls must leave the tree as it was, seen from the children and from the parents.
  EXPECT_EQ(list->GetParent(), dialog);
  EXPECT_EQ(row->GetParent(), list);
  EXPECT_EQ(dialog->GetChildren(), std::vector<Window*>{list});
  EXPECT_TRUE(other->GetChildren().empty());
}

}  // namespace
