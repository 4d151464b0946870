#pragma once
// The select tool of the thumbnail strip and the image slots. On the strip it is the strip's own
// selection tool (click, Ctrl to extend, rubber band, drag) except that a press on the strip's
// background clears the shot selection. A press on a slot clears the selection; dragging from a
// slot selects that slot's shot. A drag that ends on a slot places the first selected shot there
// (a drag that started on a slot empties that slot first); one that ends over a thumbnail of the
// strip after starting on a slot gives the shot back to the strip. Anywhere else nothing changes.
//
// Cursors once the pointer has moved: 10021 over a slot (or over a thumbnail when the drag started
// on a slot), else 804.
#include "ui/CtbImageStripToolSelect.h"

class CbrevImageSlot;

class CbrevToolSelect : public CtbImageStripToolSelect {
 public:
  static constexpr int kDropCursor = 10021;
  static constexpr int kNoDropCursor = 804;

  // Moving and toggling on.
  CbrevToolSelect();

  bool MatchEvent(CtbToolEvent& event) override;
  int GetCursorId(CtbToolEvent& event) override;
  void OnButtonDown(CtbToolEvent& event) override;
  void OnMouseDrag(CtbToolEvent& event) override;
  void OnButtonUp(CtbToolEvent& event) override;
  // The kernel of the controller the tool is registered with.
  CtbSubKernel* GetKernel() override;

  // The event's view holds the strip.
  bool IsInStrip(CtbToolEvent& event);
  // The pointer is over a thumbnail of a strip.
  bool IsOverThumbnail(CtbToolEvent& event);
  bool HasMoved() const { return m_moved; }

 private:
  CtbKernel* GetAppKernel();

  // The flag's value before the first press: hovering shows no drag cursor.
  bool m_moved = false;
};
