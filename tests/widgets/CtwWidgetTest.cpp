/*
 * Checks the base widget in platform windows: how it keeps children and tab order, its draw state,
 * frames, tiled backgrounds, and the scrolling of a 2D view. The fixture makes a look current and
 * creates a root window of 300 by 200; the tests create children under it, call their methods or
 * inject input, and read back state, focus or pixels. Injected input and painting need a Pump
 * before their effect is read. The scrolling tests add a view of 200 by 150 with two scroll bars.
 */
#include "widgets/CtwWidget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/WindowPump.h"
#include "platform/GdiResources.h"
#include "platform/WindowKeyboard.h"
#include "ui/CtbToolEvent.h"
#include "widgets/Ctw2DWidget.h"
#include "widgets/CtwScrollBar.h"
#include "widgets/look/ClfWindowsLAF.h"

namespace {

plat::WindowSystem& System() { return plat::WindowSystem::Current(); }

using testsupport::Pump;

// Pixels are read from the top-level window's image, so the point goes from the window's own
// coordinates to the screen and from there to the top-level window. The value is split as
// 0xRRGGBB: 0xFF0000 gives CtbColor(255, 0, 0). What it reads is only as fresh as the last paint,
// so callers pump first.
CtbColor PixelAt(plat::Window* window, int x, int y) {
  const plat::GdiPoint s = window->ClientToScreen({x, y});
  plat::Window* top = window->GetTopLevel();
  const plat::GdiPoint t = top->ScreenToClient(s);
  const uint32_t p = top->GetImage()->Pixel(t.x, t.y);
  return CtbColor((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

class WidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClfLookAndFeel::SetCurrent(&look);
    // The cast picks the overload that takes a platform window as parent; Create also accepts a
    // parent widget, so a bare nullptr would not say which is meant.
    ASSERT_TRUE(root.Create(kCtwVisible, static_cast<plat::Window*>(nullptr), CtbString("root"),
                            CtbRect(0, 0, 300, 200), 0));
  }
  void TearDown() override {
    // The current look is shared beyond this fixture and points at its member, so it is cleared
    // before that member dies. Resetting the keyboard keeps a key's state from reaching the next
    // test.
    ClfLookAndFeel::SetCurrent(nullptr);
    plat::ResetKeyboard();
  }
  // Makes the key event by hand, with bit 6 of the flags for Shift, so that a test can dispatch it
  // straight to a widget without the keyboard or a pump.
  CtbToolEvent Tab(CtwWidget& from, bool shift) {
    return CtbToolEvent(&from, shift ? (1u << 6) : 0u, plat::kVkTab, CtbPoint(0, 0));
  }

  // Declared before root and therefore destroyed after it, so the look is still there while the
  // root window goes away.
  ClfWindowsLAF look;
  CtwWidget root;
};

TEST_F(WidgetTest, ChildrenAreKeptByIdAndARepeatedIdIsRefused) {
  auto* a = new CtwWidget();
  auto* b = new CtwWidget();
  auto* again = new CtwWidget();
  // The child with the higher id is created first, which lets the test tell the two orders apart:
  // children and siblings run by id (10, 20), the tab order by creation (20, 10).
  ASSERT_TRUE(b->Create(&root, CtbRect(0, 0, 10, 10), 20));
  ASSERT_TRUE(a->Create(&root, CtbRect(0, 0, 10, 10), 10));
  EXPECT_TRUE(again->Create(&root, CtbRect(0, 0, 10, 10), 10));  // the window exists all the same
  EXPECT_EQ(root.GetChild(10), a);
  EXPECT_EQ(root.GetChildren(), (std::vector<CtwWidget*>{a, b}));
  EXPECT_EQ(a->GetNextSibling(), b);
  EXPECT_EQ(b->GetPreviousSibling(), a);
  EXPECT_EQ(a->GetPreviousSibling(), nullptr);
  // The refused widget added no second 10 here either.
  EXPECT_EQ(*root.GetTabOrder(), (std::vector<int>{20, 10}));
  delete again;  // not in the map: the first of the id stays
  EXPECT_EQ(root.GetChild(10), a);
  delete a;
  EXPECT_EQ(root.GetChild(10), nullptr);
  EXPECT_EQ(*root.GetTabOrder(), (std::vector<int>{20}));
}

TEST_F(WidgetTest, AHiddenStyleChildStartsHiddenAndStaysOutOfTheTabOrder) {
  auto* hidden = new CtwWidget();
  ASSERT_TRUE(hidden->Create(kCtwHiddenChild | kCtwVisible, &root, CtbString(), CtbRect(0, 0, 10, 10), 5));
  EXPECT_FALSE(hidden->IsWindowVisible());
  EXPECT_FALSE(hidden->HasStyle(kCtwVisible));
  // With no child entered, the tab order is a null pointer and not an empty list, so a caller has
  // to test it before reading through it.
  EXPECT_EQ(root.GetTabOrder(), nullptr);
}

struct TabCase {
  const char* name;
  std::vector<bool> tabStop;   // per child, ids 1, 2, 3, 4 in creation order
  std::vector<bool> enabled;
  int from;                    // index of the widget Tab is pressed in
  bool shift;
  int expected;                // index of the widget that gets the focus
};

class WidgetTab : public WidgetTest, public ::testing::WithParamInterface<TabCase> {};

// The four children have ids 1 to 4, while the cases count them from 0. In
// SkipsDisabledAndNonStops, Tab starts at index 0, passes 1 because it is no tab stop and 2
// because it is disabled, and ends at 3. Where no other child is eligible, the walk wraps back to
// its start and the focus stays.
TEST_P(WidgetTab, TabWalksTheEligibleChildrenAndWraps) {
  const TabCase& c = GetParam();
  std::vector<CtwWidget*> children;
  for (int i = 0; i < 4; ++i) {
    auto* w = new CtwWidget();
    ASSERT_TRUE(w->Create(&root, CtbRect(i * 20, 0, i * 20 + 15, 15), i + 1));
    w->SetTabStop(c.tabStop[i]);
    w->Enable(c.enabled[i]);
    children.push_back(w);
  }
  // The focus is placed first because the test checks where it moves from here; the event itself
  // goes directly to the widget.
  System().SetFocus(children[c.from]->GetWindow());
  CtbToolEvent tab = Tab(*children[c.from], c.shift);
  children[c.from]->DispatchKeyDown(tab);
  EXPECT_EQ(System().GetFocus(), children[c.expected]->GetWindow());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WidgetTab,
    ::testing::Values(TabCase{"NextOne", {true, true, true, true}, {true, true, true, true}, 0, false, 1},
                      TabCase{"LastWrapsToFirst", {true, true, true, true}, {true, true, true, true}, 3, false, 0},
                      TabCase{"ShiftFirstWrapsToLast", {true, true, true, true}, {true, true, true, true}, 0, true, 3},
                      TabCase{"SkipsDisabledAndNonStops", {true, false, true, true}, {true, true, false, true}, 0, false, 3},
                      TabCase{"OnlyEligibleKeepsFocus", {true, false, false, false}, {true, true, true, true}, 0, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WidgetTest, TabSkipsChildrenOfADisabledAncestor) {
  auto* first = new CtwWidget();
  auto* box = new CtwWidget();
  ASSERT_TRUE(first->Create(&root, CtbRect(0, 0, 10, 10), 1));
  ASSERT_TRUE(box->Create(&root, CtbRect(20, 0, 80, 60), 2));
  first->SetTabStop(true);
  box->SetTabStop(true);
  // Being a tab stop is not enough: with box disabled, first is the only eligible widget left, so
  // Tab comes round to it again.
  box->Enable(false);
  System().SetFocus(first->GetWindow());
  CtbToolEvent tab = Tab(*first, false);
  first->DispatchKeyDown(tab);
  EXPECT_EQ(System().GetFocus(), first->GetWindow());
}

// A widget that writes down which of its key handlers a key reached (Alt itself left out).
class KeyLog : public CtwWidget {
 public:
  void OnKeyDown(CtbToolEvent& event) override { Log("key ", event); }
  void OnSysKeyDown(CtbToolEvent& event) override { Log("alt ", event); }
  std::vector<std::string> keys;

 private:
  void Log(const char* handler, CtbToolEvent& event) {
    // The Alt key is itself a key press that would reach a handler, so it is filtered out to leave
    // just the keys under test.
    if (event.GetKeyCode() != plat::kVkMenu) keys.push_back(handler + std::to_string(event.GetKeyCode()));
  }
};

TEST_F(WidgetTest, KeysWithAltReachTheSystemKeyHandlerAndTabStillMovesTheFocus) {
  auto* logged = new KeyLog();
  auto* next = new CtwWidget();
  ASSERT_TRUE(logged->Create(kCtwTabChild | kCtwVisible, &root, CtbString(), CtbRect(0, 0, 20, 20), 1));
  ASSERT_TRUE(next->Create(kCtwTabChild | kCtwVisible, &root, CtbString(), CtbRect(30, 0, 50, 20), 2));
  logged->SetTabStop(true);
  next->SetTabStop(true);
  System().SetFocus(logged->GetWindow());
  Pump();
  // Presses and releases one key. Alt goes down before it and up after it, so that the key arrives
  // while Alt is held; the pump at the end delivers the queued input before the caller looks at
  // the result.
  auto key = [](int vk, bool alt) {
    if (alt) System().InputKey(plat::kVkMenu, true);
    System().InputKey(vk, true);
    System().InputKey(vk, false);
    if (alt) System().InputKey(plat::kVkMenu, false);
    Pump();
  };
  key(plat::kVkDown, false);
  key(plat::kVkDown, true);
  EXPECT_EQ(logged->keys, (std::vector<std::string>{"key " + std::to_string(plat::kVkDown),
                                                    "alt " + std::to_string(plat::kVkDown)}));
  // Tab with Alt walks the tab order as Tab alone does; the handlers never see it.
  key(plat::kVkTab, true);
  EXPECT_EQ(System().GetFocus(), next->GetWindow());
  // Still two entries, both from the Down key: Tab was used up before either handler saw it.
  EXPECT_EQ(logged->keys.size(), 2u);
}

TEST_F(WidgetTest, SmallStyleIsInheritedFromTheParent) {
  auto* small = new CtwWidget();
  auto* child = new CtwWidget();
  ASSERT_TRUE(small->Create(kCtwTabChild | kCtwVisible | kCtwSmall, &root, CtbString(), CtbRect(0, 0, 50, 50), 1));
  // The child is created without any style given, so its small bit can only come from the parent.
  ASSERT_TRUE(child->Create(small, CtbRect(0, 0, 10, 10), 1));
  EXPECT_TRUE(child->HasStyle(kCtwSmall));
  EXPECT_TRUE(child->GetDrawState() & kCtwStateSmall);
}

TEST_F(WidgetTest, DrawStateCarriesFocusEnabledVisibleAndFrameBits) {
  auto* w = new CtwWidget();
  ASSERT_TRUE(w->Create(kCtwTabChild | kCtwVisible | 0x10, &root, CtbString(), CtbRect(0, 0, 50, 50), 1));
  // Compared for equality, so no focus bit may be set yet. The frame style 0x10 appears in the
  // draw state as 0x20; the two sets of bits are not interchangeable.
  EXPECT_EQ(w->GetDrawState(), kCtwStateEnabled | kCtwStateVisible | 0x20);
  System().SetFocus(w->GetWindow());
  EXPECT_EQ(w->GetDrawState() & kCtwStateFocused, kCtwStateFocused);
  // Only the root is disabled, not w, so the enabled bit has to take the ancestors into account.
  root.Enable(false);  // an ancestor disabled
  EXPECT_EQ(w->GetDrawState() & kCtwStateEnabled, 0);
}

TEST_F(WidgetTest, ChildRectanglesAreGivenInsideTheParentFrame) {
  auto* framed = new CtwWidget();
  auto* child = new CtwWidget();
  ASSERT_TRUE(framed->Create(kCtwTabChild | kCtwVisible | 0x10, &root, CtbString(), CtbRect(10, 10, 110, 110), 1));
  ASSERT_TRUE(child->Create(framed, CtbRect(5, 5, 25, 25), 1));
  EXPECT_EQ(framed->GetFrameWidth(), 2);
  // The platform window's rectangle counts from the parent's outer edge, the widget's position
  // from inside the frame: 5 + 2 = 7, while GetPosition still gives 5. After moving by (3, 4) the
  // window is at 5 + 3 + 2 = 10 and 5 + 4 + 2 = 11.
  EXPECT_EQ(child->GetWindow()->GetRect().left, 7);
  EXPECT_EQ(child->GetPosition(), CtbPoint(5, 5));
  child->MoveBy(3, 4, false);
  EXPECT_EQ(child->GetWindow()->GetRect().left, 10);
  EXPECT_EQ(child->GetWindow()->GetRect().top, 11);
}

TEST_F(WidgetTest, ASunkenFrameIsDrawnAndTheContentStartsInsideIt) {
  class Filled : public CtwWidget {
   public:
    // Coordinates here are those of the content. With a frame of 2, the square from 0 to 3 lands
    // on the window's pixels 2 to 4, so (4, 4) is red and (5, 5) is already the background.
    void Draw(Ctb2DDraw& draw) override { draw.FillRectColor(CtbRect(0, 0, 3, 3), CtbColor(255, 0, 0)); }
  };
  auto* w = new Filled();
  ASSERT_TRUE(w->Create(kCtwTabChild | kCtwVisible | 0x10, &root, CtbString(), CtbRect(10, 10, 60, 60), 1));
  Pump();
  plat::Window* window = w->GetWindow();
  // Shadow and highlight outside, dark shadow and light inside.
  EXPECT_EQ(PixelAt(window, 0, 0), look.GetLookColor(19));
  // The widget is 50 pixels wide and high, so 49 is its outermost pixel and 48 the inner ring of
  // the frame.
  EXPECT_EQ(PixelAt(window, 49, 49), look.GetLookColor(18));
  EXPECT_EQ(PixelAt(window, 1, 1), look.GetLookColor(20));
  EXPECT_EQ(PixelAt(window, 48, 48), look.GetLookColor(17));
  EXPECT_EQ(PixelAt(window, 2, 2), CtbColor(255, 0, 0));
  EXPECT_EQ(PixelAt(window, 4, 4), CtbColor(255, 0, 0));
  EXPECT_EQ(PixelAt(window, 5, 5), look.GetLookColor(12));
}

TEST_F(WidgetTest, TiledBackgroundsLineUpAcrossNestedWidgets) {
  // The tile is black with one red corner, so red shows in the root wherever x and y are both
  // multiples of 4. A child that began its tiles at its own corner would be red at (0, 0); lined
  // up with the root, that pixel is the root's (5, 7) and black.
  auto tile = plat::GdiBitmap::Create(4, 4);
  tile->Fill(0x000000);
  tile->SetPixel(0, 0, 0xFF0000);
  plat::RegisterBitmapResource(7101, std::move(tile));
  root.SetBackgroundBitmap(7101);
  auto* child = new CtwWidget();
  ASSERT_TRUE(child->Create(&root, CtbRect(5, 7, 45, 47), 1));
  root.Invalidate();
  child->Invalidate();
  Pump();
  const CtbColor red(255, 0, 0);
  EXPECT_EQ(PixelAt(root.GetWindow(), 4, 4), red);
  // The child's tiles start at (-5, -7): (3, 1) in the child is (8, 8) of the root.
  EXPECT_EQ(PixelAt(child->GetWindow(), 3, 1), red);
  EXPECT_EQ(PixelAt(child->GetWindow(), 7, 5), red);
  EXPECT_EQ(PixelAt(child->GetWindow(), 0, 0), CtbColor(0, 0, 0));
  // Takes the tile out again, so the id does not stay registered for the tests that follow.
  plat::RegisterBitmapResource(7101, nullptr);
}

TEST_F(WidgetTest, ANotificationFromAnotherChildChangesNothing) {
  // The root has no child 42; the call hands the id back as its result and leaves the scroll
  // position alone.
  EXPECT_EQ(root.OnChildNotify(42, kCtwNotifyClicked, 0, 0, nullptr), 42);
  EXPECT_EQ(root.GetScrollPosition(), CtbPoint(0, 0));
}

// ---- Scrolling with the bars of a 2D widget ----

class ScrollTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    view = new Ctw2DWidget();
    ASSERT_TRUE(view->Create(&root, CtbRect(0, 0, 200, 150), 1));
    Pump();
  }
  Ctw2DWidget* view = nullptr;
};

TEST_F(ScrollTest, TwoSmallBarsLeaveTheCornerFree) {
  CtwScrollBar* h = view->GetScrollBar(CtxWnd::kAxisHorizontal);
  CtwScrollBar* v = view->GetScrollBar(CtxWnd::kAxisVertical);
  ASSERT_NE(h, nullptr);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(view->GetScrollBarSize(), 13);
  CtbRect visible;
  view->GetClientRect(visible);
  // Each bar takes 13 pixels off the other direction: 200 - 13 = 187 across and 150 - 13 = 137
  // down. The bars have just these lengths, which leaves a 13-pixel square at the bottom right
  // that belongs to neither.
  EXPECT_EQ(visible, CtbRect(0, 0, 187, 137));
  EXPECT_EQ(h->GetWindow()->GetRect().left, 0);
  EXPECT_EQ(h->GetWindow()->GetRect().top, 137);
  EXPECT_EQ(h->GetClientSize(), CtbSize(187, 13));
  EXPECT_EQ(v->GetWindow()->GetRect().left, 187);
  EXPECT_EQ(v->GetClientSize(), CtbSize(13, 137));
  EXPECT_EQ(v->GetOrientation(), CtwScrollBar::kVertical);
  // The corner between them is the look's.
  EXPECT_EQ(PixelAt(view->GetWindow(), 193, 143), look.GetLookColor(12));
}

struct ScrollCase {
  const char* name;
  int requested;
  int expected;
};

class ScrollPositions : public ScrollTest, public ::testing::WithParamInterface<ScrollCase> {};

// The largest scroll is the content less the visible part: 400 - 187 = 213. A request of 500
// therefore ends at 213 and one of -10 at 0. The view and its bar are both checked, since they
// have to agree on the clamped position.
TEST_P(ScrollPositions, PositionsAreClampedToTheLargestScroll) {
  view->SetViewSize(400, 300);  // maximum 213 across
  view->SetScrollPos(CtxWnd::kAxisHorizontal, GetParam().requested, false);
  EXPECT_EQ(view->GetScrollPosition().x, GetParam().expected);
  EXPECT_EQ(view->GetScrollBar(CtxWnd::kAxisHorizontal)->GetPosition(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollPositions,
                         ::testing::Values(ScrollCase{"Negative", -10, 0}, ScrollCase{"Inside", 100, 100},
                                           ScrollCase{"BeyondTheMaximum", 500, 213}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScrollTest, ASmallerExtentPullsThePositionBackAndShrinksTheBars) {
  view->SetViewSize(400, 300);
  CtwScrollBar* h = view->GetScrollBar(CtxWnd::kAxisHorizontal);
  EXPECT_EQ(h->GetMaximum(), 213);
  EXPECT_TRUE(h->IsWindowEnabled());
  view->ScrollTo(CtbPoint(200, 150));
  view->SetViewSize(250, 100);
  // The new extent leaves 250 - 187 = 63 to scroll across, so 200 is pulled back to 63. Down, the
  // content of 100 fits into the visible 137, so the position returns to 0.
  EXPECT_EQ(view->GetScrollPosition(), CtbPoint(63, 0));
  EXPECT_EQ(h->GetMaximum(), 63);
  CtwScrollBar* v = view->GetScrollBar(CtxWnd::kAxisVertical);
  EXPECT_EQ(v->GetMaximum(), 0);
  EXPECT_FALSE(v->IsWindowEnabled());  // content smaller than the view: nothing to scroll
  EXPECT_EQ(v->GetPosition(), 0);
}

TEST_F(ScrollTest, ChildrenMoveWithTheContentButTheBarsStay) {
  auto* child = new CtwWidget();
  ASSERT_TRUE(child->Create(view, CtbRect(10, 10, 30, 30), 5));
  view->SetViewSize(400, 300);
  view->ScrollTo(CtbPoint(5, 7));
  // Scrolling by (5, 7) shifts the child the other way: 10 - 5 = 5 and 10 - 7 = 3. The bars are
  // children of the same view but must be left out of this shift.
  EXPECT_EQ(child->GetPosition(), CtbPoint(5, 3));
  EXPECT_EQ(view->GetScrollBar(CtxWnd::kAxisHorizontal)->GetWindow()->GetRect().top, 137);
}

TEST_F(ScrollTest, ClicksOnTheBarScrollTheView) {
  view->SetViewSize(400, 300);
  CtwScrollBar* h = view->GetScrollBar(CtxWnd::kAxisHorizontal);
  const plat::GdiPoint bar = h->GetWindow()->ClientToScreen({0, 0});
  // The increasing arrow at the right end: one line.
  System().InputButton(0, true, {bar.x + 180, bar.y + 6});
  Pump();
  System().InputButton(0, false, {bar.x + 180, bar.y + 6});
  Pump();
  EXPECT_EQ(view->GetScrollPosition().x, 1);
  // The track beyond the thumb: one page (the visible width).
  System().InputButton(0, true, {bar.x + 150, bar.y + 6});
  Pump();
  System().InputButton(0, false, {bar.x + 150, bar.y + 6});
  Pump();
  // The page is added to the line already scrolled: 1 + 187 = 188.
  EXPECT_EQ(view->GetScrollPosition().x, 188);
  // Dragging the thumb back to the start.
  const CtbRect thumb = h->GetThumbRect();
  const int grab = thumb.left + 2;
  System().InputButton(0, true, {bar.x + grab, bar.y + 6});
  Pump();
  // The pointer goes 300 pixels to the left, farther than the bar is long, so the position must be
  // held at 0 and not become negative.
  System().InputMouseMove({bar.x + grab - 300, bar.y + 6});
  Pump();
  System().InputButton(0, false, {bar.x + grab - 300, bar.y + 6});
  Pump();
  EXPECT_EQ(view->GetScrollPosition().x, 0);
}

TEST_F(ScrollTest, TheContentIsScrolledWheneverEitherAxisLeftItsOrigin) {
  view->SetViewSize(400, 300);
  EXPECT_FALSE(view->IsScrolled());
  for (const CtbPoint& at : {CtbPoint(1, 0), CtbPoint(0, 1), CtbPoint(30, 40)}) {
    view->ScrollTo(at);
    EXPECT_TRUE(view->IsScrolled()) << at.x << "," << at.y;
  }
  view->ScrollTo(CtbPoint(0, 0));
  EXPECT_FALSE(view->IsScrolled());
  // Without Alt and the left button on a scrolled content there is no drag cursor.
  view->ScrollTo(CtbPoint(5, 5));
  // Bit 0 of the flags is the left button. Alt is missing, so although the content is scrolled the
  // answer is -1, no cursor of the widget's own.
  CtbToolEvent plain(view, 1u << 0, CtbPoint(30, 30), CtbPoint(20, 20), CtbPoint(20, 25));
  EXPECT_EQ(view->GetCursorId(plain), -1);
}

TEST_F(ScrollTest, AltAndTheLeftButtonDragTheContent) {
  view->SetViewSize(400, 300);
  view->ScrollTo(CtbPoint(50, 50));
  CtbToolEvent drag(view, (1u << 0) | (1u << 7), CtbPoint(30, 30), CtbPoint(20, 20), CtbPoint(20, 25));
  EXPECT_EQ(view->GetCursorId(drag), CtwWidget::kDragCursor);
  view->OnMouseDrag(drag);
  // The content follows the pointer, so the scroll position moves against it. The first point less
  // the last is (30 - 20, 30 - 25) = (10, 5), and (50, 50) becomes (40, 45). Measured from the
  // middle point (20, 20), it would be (40, 40).
  EXPECT_EQ(view->GetScrollPosition(), CtbPoint(40, 45));
}

}  // namespace
