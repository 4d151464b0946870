/*
 * Stands in for a real view by answering a tool's calls from public fields. A test sets the client
 * rectangle, scroll position and pane under the pointer, lets the tool act, then reads back the
 * redraw count, cursor id and tracked rectangles.
 */
#pragma once
// A view without a window for tool tests: client rectangle and scroll position as set, records
// redraws and tracked rectangles, and names a view under every point when told.
#include <vector>

#include "core/CtbRect.h"
#include "ui/CtbView.h"

namespace uitest {

class FakeView : public CtbView {
 public:
  void GetClientRect(CtbRect& rect) override { rect = client; }
  void GetWindowClientRect(CtbRect& rect) override { rect = client; }
  void Invalidate() override {}
  void InvalidateRect(const CtbRect&) override {}
  void ValidateRect(const CtbRect&) override {}
  // Only this call counts; Invalidate and InvalidateRect leave the count as it is.
  void Redraw(const CtbRect*) override { ++redraws; }
  CtbPoint GetCursorPos() override { return {}; }
  CtbPane* PaneFromPoint(const CtbPoint&) override { return under; }
  // Client and screen coordinates coincide, so a point passes through both conversions unchanged.
  CtbPoint ClientToScreen(const CtbPoint& point) override { return point; }
  CtbPoint ScreenToClient(const CtbPoint& point) override { return point; }
  CtbPoint ScrollBy(const CtbPoint&) override { return {}; }
  void SetViewSize(int, int) override {}
  CtbPoint GetScrollPosition() override { return scroll; }
  // Like ScrollBy, leaves the stored position alone; only SetScrollPosition changes it.
  CtbPoint ScrollTo(const CtbPoint&) override { return {}; }
  void SetScrollPosition(const CtbPoint& p) override { scroll = p; }
  void SetFocusIfEnabled() override {}
  void SetWindowRect(const CtbRect&, bool) override {}
  void MoveTo(int, int, bool) override {}
  CtbPoint GetPosition() override { return {}; }
  void SetCursorById(int id) override { cursor = id; }
  CtbPane* GetParentPane() override { return nullptr; }
  void SetTimer(int, int) override {}
  void KillTimer(int) override {}
  void OnTrackedRect(const CtbRect& rect, CtbToolEvent&) override { tracked.push_back(rect); }

  CtbRect client{0, 0, 200, 100};
  CtbPoint scroll;
  // Returned for every point, wherever it lies; null until a test sets it, and not deleted here.
  CtbPane* under = nullptr;
  int redraws = 0;
  int cursor = 0;
  std::vector<CtbRect> tracked;
};

}  // namespace uitest
