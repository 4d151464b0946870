#pragma once
// The wizard's tools: a common base and the two panning tools of the panorama views. Both take a
// drag with the left button and no modifier key, and only on their own kind of view.
//
// CbrevToolPan: the flat view's image follows the pointer (the scroll position moves by minus the
// pointer's motion) and is redrawn at once.
//
// CbrevToolPanCylinder: the cylinder follows the pointer one to one (degrees per pixel = field of
// view / view height): dragging left turns the pan up, dragging down the tilt up. A press stops a
// spin; a release while the last step was more than 0.1 degree throws the view into a spin in the
// drag's direction, a third of the last step every 33 ms.
#include "ui/CtbTool.h"

class CbrevTool : public CtbTool {
 public:
  // The cursor of both panning tools.
  static constexpr int kPanCursor = 135;
};

class CbrevToolPan : public CbrevTool {
 public:
  CbrevToolPan();
  bool MatchEvent(CtbToolEvent& event) override;
  int GetCursorId(CtbToolEvent&) override { return kPanCursor; }
  void OnMouseDrag(CtbToolEvent& event) override;
};

class CbrevToolPanCylinder : public CbrevTool {
 public:
  CbrevToolPanCylinder();
  bool MatchEvent(CtbToolEvent& event) override;
  int GetCursorId(CtbToolEvent&) override { return kPanCursor; }
  void OnButtonDown(CtbToolEvent& event) override;
  void OnMouseDrag(CtbToolEvent& event) override;
  void OnButtonUp(CtbToolEvent& event) override;

  // Degrees of pan of the last mouse step (ten times that after a release).
  float GetThrowSpeed() const { return m_throwSpeed; }

 private:
  float m_throwSpeed = 0.0f;
};
