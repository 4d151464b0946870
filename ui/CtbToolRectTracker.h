#pragma once
// The rubber band: a rectangle dragged out from the press point, drawn as a white frame, and
// handed to the view (OnTrackedRect) at the release. In exclusive-or mode (the default) the band
// is drawn alone, over content that is not repainted while it moves: each drawing erases the
// previous frame by drawing it again.
#include "core/CtbRect.h"
#include "ui/CtbTool.h"

class CtbToolRectTracker : public CtbTool {
 public:
  enum : int { kCursorRubberBand = 10018 };

  // The band is drawn alone (flag bit 3 clear).
  CtbToolRectTracker();

  // A left press with Shift and Alt, without Ctrl and the extra modifier.
  bool MatchEvent(CtbToolEvent& event) override;
  int GetCursorId(CtbToolEvent& event) override;
  void OnButtonDown(CtbToolEvent& event) override;
  void OnMouseDrag(CtbToolEvent& event) override;
  void OnButtonUp(CtbToolEvent& event) override;
  void Draw2D(Ctb2DDraw& draw) override;
  void DrawGL(CtbView* view) override;

  bool IsExclusiveOr() const { return m_exclusiveOr; }
  void SetExclusiveOr(bool on) { m_exclusiveOr = on; }
  // The band in content coordinates, corners as dragged (not ordered); empty at rest.
  const CtbRect& GetRect() const { return m_rect; }
  const CtbRect& GetPreviousRect() const { return m_previous; }

 private:
  bool m_exclusiveOr = true;
  CtbRect m_rect;
  CtbRect m_previous;
  // The view's client rectangle, the projection of the OpenGL drawing.
  CtbRect m_viewRect;
};
