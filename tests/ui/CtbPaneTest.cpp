/*
 * Tests what a pane builds on its window: conversions between screen, client and content
 * coordinates, focus notices to the parent, and the rule of the active pane for mouse events.
 * WindowPane plays a window with a client area of 100 by 50; the pane's methods rely on its
 * overrides for origin, scroll position and parent, and its hooks append a word to calls. The
 * active pane is static and shared by all panes, so a test that sets it must see that it is null
 * again at the end.
 */
#include "ui/CtbPane.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/CtbView.h"

namespace {

// A pane over a pretend window: its client area sits at an origin on the screen, shows its content
// from a scroll position, and records what the hooks were told.
class WindowPane : public CtbView {
 public:
  WindowPane(CtbPoint origin, CtbPoint scroll, CtbPane* parent = nullptr)
      : m_origin(origin), m_scroll(scroll), m_parent(parent) {}
  ~WindowPane() override = default;

  void GetClientRect(CtbRect& rect) override { rect.SetRect(0, 0, 100, 50); }
  void GetWindowClientRect(CtbRect& rect) override { GetClientRect(rect); }
  void Invalidate() override {}
  void InvalidateRect(const CtbRect&) override {}
  void ValidateRect(const CtbRect&) override {}
  void Redraw(const CtbRect*) override {}
  CtbPoint GetCursorPos() override { return {}; }
  CtbPane* PaneFromPoint(const CtbPoint&) override { return nullptr; }
  CtbPoint ClientToScreen(const CtbPoint& point) override { return point + m_origin; }
  CtbPoint ScreenToClient(const CtbPoint& point) override { return point - m_origin; }
  CtbPoint ScrollBy(const CtbPoint& offset) override { return ScrollTo(m_scroll + offset); }
  void SetViewSize(int, int) override {}
  CtbPoint GetScrollPosition() override { return m_scroll; }
  // Gives the old position minus the new one, which is how far the content moves on the window:
  // from (0, 0) to (0, 20) the answer is (0, -20).
  CtbPoint ScrollTo(const CtbPoint& position) override {
    const CtbPoint change = m_scroll - position;
    m_scroll = position;
    return change;
  }
  void SetScrollPosition(const CtbPoint& position) override { m_scroll = position; }
  void SetFocusIfEnabled() override {}
  void SetWindowRect(const CtbRect&, bool) override {}
  void MoveTo(int, int, bool) override {}
  CtbPoint GetPosition() override { return {}; }
  void SetCursorById(int) override {}
  CtbPane* GetParentPane() override { return m_parent; }
  void SetTimer(int, int) override {}
  void KillTimer(int) override {}

  void OnGotFocus(CtbPane*) override { calls.push_back("got focus"); }
  void OnLostFocus(CtbPane*) override { calls.push_back("lost focus"); }
  void OnChildGotFocus(CtbPane*) override { calls.push_back("child got focus"); }
  void OnMouseEnter(const CtbPoint&) override { calls.push_back("enter"); }
  void OnMouseHover(const CtbPoint&) override { calls.push_back("hover"); }
  void OnMouseLeave() override { calls.push_back("leave"); }

  std::vector<std::string> calls;

 private:
  CtbPoint m_origin;
  CtbPoint m_scroll;
  // Not owned. The tests declare the parent before its child, so the parent lives longer.
  CtbPane* m_parent;
};

TEST(Pane, ConvertsBetweenScreenClientAndContent) {
  WindowPane pane({200, 100}, {30, 40});
  // Content is client plus scroll position: (5, 6) + (30, 40) = (35, 46). Screen is client plus
  // origin, so the client area of 100 by 50 lies at (200, 100) to (300, 150).
  EXPECT_EQ(pane.ClientToContent({5, 6}), CtbPoint(35, 46));
  EXPECT_EQ(pane.ContentToClient({35, 46}), CtbPoint(5, 6));
  EXPECT_EQ(CtbPane::ClientToContentRect(&pane, CtbRect(0, 0, 10, 20)), CtbRect(30, 40, 40, 60));
  EXPECT_EQ(CtbPane::ContentToClientRect(&pane, CtbRect(30, 40, 40, 60)), CtbRect(0, 0, 10, 20));

  CtbRect rect;
  pane.GetScreenRect(rect);
  EXPECT_EQ(rect, CtbRect(200, 100, 300, 150));
  pane.ScreenToClientRect(rect);
  EXPECT_EQ(rect, CtbRect(0, 0, 100, 50));
  // Without a parent pane the rectangle in the parent is the client rectangle.
  pane.GetRectInParent(rect);
  EXPECT_EQ(rect, CtbRect(0, 0, 100, 50));
}

TEST(Pane, RectInParentIsInTheParentsScrolledContent) {
  WindowPane parent({100, 100}, {0, 500});
  WindowPane child({110, 120}, {7, 7}, &parent);
  CtbRect rect;
  // The place is the child's origin less the parent's, (110, 120) - (100, 100), with the parent's
  // scroll added. The child's own scroll of (7, 7) plays no part.
  child.GetRectInParent(rect);
  // At (10, 20) in the parent's client area, which shows its content from (0, 500).
  EXPECT_EQ(rect, CtbRect(10, 520, 110, 570));
}

TEST(Pane, FocusGainedIsToldToTheParentToo) {
  WindowPane parent({0, 0}, {0, 0});
  WindowPane child({0, 0}, {0, 0}, &parent);
  child.NotifyFocusGained(nullptr);
  // The loss goes to the child's hook alone: the parent hears of the gain but not of this.
  child.NotifyFocusLost(&parent);
  EXPECT_EQ(child.calls, (std::vector<std::string>{"got focus", "lost focus"}));
  EXPECT_EQ(parent.calls, (std::vector<std::string>{"child got focus"}));
  EXPECT_TRUE(child.AcceptsFocus());
  child.SetAcceptsFocus(false);
  EXPECT_FALSE(child.AcceptsFocus());
}

TEST(Pane, DefaultsAnswerNothing) {
  WindowPane pane({0, 0}, {0, 0});
  std::vector<int> ids;
  EXPECT_EQ(pane.HitTest({1, 1}, ids), -1);
  EXPECT_TRUE(ids.empty());
  EXPECT_FALSE(pane.IsMouseInside());
}

// While a gesture drags in one pane, the others ignore the mouse coming over them; a pane that
// believes the mouse is inside is always told it left.
TEST(Pane, ActivePaneHoldsTheMouse) {
  WindowPane dragging({0, 0}, {0, 0});
  WindowPane other({0, 0}, {0, 0});
  // The other pane must believe the mouse is inside before the drag starts, or the first
  // MouseLeave below would be ignored like the second.
  other.MouseEnter({1, 1});
  EXPECT_TRUE(other.IsMouseInside());

  CtbPane::SetActivePane(&dragging);
  EXPECT_TRUE(dragging.MayTrackMouse());
  EXPECT_FALSE(other.MayTrackMouse());
  other.MouseHover({2, 2});  // ignored
  other.MouseLeave();        // told: it was inside
  other.MouseLeave();        // ignored: it is outside now
  other.MouseEnter({3, 3});  // ignored
  dragging.MouseEnter({4, 4});
  dragging.MouseHover({5, 5});
  EXPECT_EQ(other.calls, (std::vector<std::string>{"enter", "leave"}));
  EXPECT_FALSE(other.IsMouseInside());
  EXPECT_EQ(dragging.calls, (std::vector<std::string>{"enter", "hover"}));

  CtbPane::SetActivePane(nullptr);
  // No enter comes before this hover. The pane was outside after its leave, and the hover alone
  // marks the mouse as inside again.
  other.MouseHover({6, 6});
  EXPECT_TRUE(other.IsMouseInside());
  EXPECT_EQ(other.calls.back(), "hover");
}

TEST(Pane, DestroyedActivePaneIsNoLongerActive) {
  {
    WindowPane pane({0, 0}, {0, 0});
    // WindowPane's own destructor does nothing, so a base class has to clear the pointer;
    // otherwise the static would keep the address of a dead pane.
    CtbPane::SetActivePane(&pane);
    EXPECT_EQ(CtbPane::GetActivePane(), &pane);
  }
  EXPECT_EQ(CtbPane::GetActivePane(), nullptr);
}

}  // namespace
