#pragma once
// The window-independent side of every window: rectangles and coordinate conversions, scrolling,
// cursor, timers, and the focus, hover and drop-target hooks. The window layer implements the
// operations that need the window itself (marked below); everything else is answered here from
// them, so a pane can be driven without any window system.
//
// Three coordinate systems meet here: screen coordinates; client coordinates, with the origin at
// the top-left of the pane's client area; and content coordinates, those of the scrolled content,
// where the client origin shows the scroll position.
//
// One pane of the process may be the active pane: the view in which a button gesture is dragging.
// While there is one, the other panes ignore the mouse entering or hovering over them.
#include <vector>

#include "core/CtbPoint.h"
#include "core/CtbRect.h"

class CtbDragEvent;
class CtbToolEvent;

class CtbPane {
 public:
  CtbPane() = default;
  CtbPane(const CtbPane&) = delete;
  CtbPane& operator=(const CtbPane&) = delete;
  // A destroyed pane stops being the active pane.
  virtual ~CtbPane();

  // The ids of the items under a point; -1 (and nothing added) when the pane has no items.
  virtual int HitTest(const CtbPoint& point, std::vector<int>& ids);
  // Window: the client rectangle, in client coordinates.
  virtual void GetClientRect(CtbRect& rect) = 0;
  virtual void GetWindowClientRect(CtbRect& rect) = 0;
  // The client rectangle in the parent pane's content coordinates; the client rectangle itself
  // when there is no parent pane.
  virtual void GetRectInParent(CtbRect& rect);
  // The client rectangle in screen coordinates.
  virtual void GetScreenRect(CtbRect& rect);
  // Window: repainting.
  virtual void Invalidate() = 0;
  virtual void InvalidateRect(const CtbRect& rect) = 0;
  virtual void ValidateRect(const CtbRect& rect) = 0;
  // Repaints now the rectangle, or the whole client area for null.
  virtual void Redraw(const CtbRect* rect) = 0;
  // Window: the mouse position, in screen coordinates.
  virtual CtbPoint GetCursorPos() = 0;
  // Window: the pane under a screen point, or null when the window there is not a pane.
  virtual CtbPane* PaneFromPoint(const CtbPoint& screenPoint) = 0;
  virtual void ClientToScreenRect(CtbRect& rect);
  // Window: point conversions between client and screen coordinates.
  virtual CtbPoint ClientToScreen(const CtbPoint& point) = 0;
  virtual void ScreenToClientRect(CtbRect& rect);
  virtual CtbPoint ScreenToClient(const CtbPoint& point) = 0;
  // Window: scrolls by an offset; answers the change made (old position minus new).
  virtual CtbPoint ScrollBy(const CtbPoint& offset) = 0;
  // The rectangle of a rubber band just drawn in the pane.
  virtual void OnTrackedRect(const CtbRect& rect, CtbToolEvent& event);
  // Window: the size of the scrollable content and the scroll position. ScrollTo answers the
  // change made (old position minus new).
  virtual void SetViewSize(int width, int height) = 0;
  virtual CtbPoint GetScrollPosition() = 0;
  virtual CtbPoint ScrollTo(const CtbPoint& position) = 0;
  virtual void SetScrollPosition(const CtbPoint& position) = 0;
  // Client to content coordinates and back: the scroll position added or taken off.
  virtual CtbPoint ClientToContent(const CtbPoint& point);
  virtual CtbPoint ContentToClient(const CtbPoint& point);
  // Window: takes the keyboard focus when the pane accepts it.
  virtual void SetFocusIfEnabled() = 0;
  // Window: placement in the parent's client coordinates.
  virtual void SetWindowRect(const CtbRect& rect, bool redraw) = 0;
  virtual void MoveTo(int x, int y, bool redraw) = 0;
  virtual CtbPoint GetPosition() = 0;
  // Window: shows a cursor by its id.
  virtual void SetCursorById(int id) = 0;
  virtual void OnGotFocus(CtbPane* previous);
  virtual void OnLostFocus(CtbPane* next);
  // Window: the parent window's pane, or null when the parent is not a pane.
  virtual CtbPane* GetParentPane() = 0;
  virtual void OnChildGotFocus(CtbPane* child);
  virtual void OnMouseEnter(const CtbPoint& point);
  virtual void OnMouseHover(const CtbPoint& point);
  virtual void OnMouseLeave();
  virtual bool IsMouseInside() { return m_mouseInside; }
  // A pane that answers true is a drop target for the object being dragged.
  virtual bool CanAcceptDrop(CtbDragEvent& event);
  virtual void AcceptDrop(CtbDragEvent& event);
  // Window: timers of the pane's window.
  virtual void SetTimer(int id, int milliseconds) = 0;
  virtual void KillTimer(int id) = 0;
  virtual void OnTimer(int id);
  // Asked periodically to bring the pane's state up to date.
  virtual void OnIdleUpdate();

  bool AcceptsFocus() const { return m_acceptsFocus; }
  void SetAcceptsFocus(bool accepts) { m_acceptsFocus = accepts; }
  // OnGotFocus, then the parent pane's OnChildGotFocus with this pane.
  void NotifyFocusGained(CtbPane* previous);
  void NotifyFocusLost(CtbPane* next);
  // The hover tracking's reports. Entering and hovering count only while MayTrackMouse; leaving
  // counts also for a pane that believes the mouse is inside, so none is left marked.
  void MouseEnter(const CtbPoint& point);
  void MouseHover(const CtbPoint& point);
  void MouseLeave();

  // Both corners of a rectangle through the pane's ClientToContent or ContentToClient.
  static CtbRect ClientToContentRect(CtbPane* pane, const CtbRect& rect);
  static CtbRect ContentToClientRect(CtbPane* pane, const CtbRect& rect);

  static void SetActivePane(CtbPane* pane);
  static CtbPane* GetActivePane();
  // True when no pane is active or this one is.
  bool MayTrackMouse() const;

 private:
  // Set while the hover tracking reports the mouse over the pane.
  bool m_mouseInside = false;
  // A pane that accepts focus takes the keyboard focus when clicked.
  bool m_acceptsFocus = true;
};
