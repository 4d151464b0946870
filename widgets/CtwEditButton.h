#pragma once
// The spin button at the right end of a numeric edit, made and placed by the edit as its child.
// It has an up half and a down half: a press steps the edit's value once (down in the lower half),
// holding repeats the step (first after 200 ms, then every 80 ms, also while the pointer is off
// the button), and dragging vertically by 2 pixels or more from the press point changes the value
// continuously instead: moving up increases it, by the edit's step times its drag rate per pixel,
// in whole steps. Every change is sent at once through the edit's binding. The button never takes
// the focus: clicking it leaves the focus in the edit.
//
// It counts as a scroll bar of the edit, so that the edit's sizing and layout leave it alone.
#include <memory>

#include "ui/CtbBitmapInfo.h"
#include "widgets/CtwButton.h"

class CtwEdit;

class CtwEditButton : public CtwButton {
 public:
  // Which part shows hot: none, the lower half, the upper half, both (a drag).
  enum Zone : int { kZoneNone = 0, kZoneDown = 1, kZoneUp = 2, kZoneBoth = 3 };
  // The arrows' bitmap: eight 8-pixel cells; and the cursor of a drag.
  enum : int { kArrowsBitmap = 818, kDragCursor = 817, kRepeatInterval = 80 };

  CtwEditButton();
  ~CtwEditButton() override;

  bool IsDragging() const { return m_dragging; }
  int GetZone() const { return m_zone; }
  // The zone of a point of the button's client area.
  int ZoneAt(const CtbPoint& point);

  int GetDrawState() override;
  bool IsScrollBar() override { return true; }
  int GetLookKind() override { return kSpinButton; }
  void Draw(Ctb2DDraw& draw) override;
  void OnCreate() override;
  int GetCursorId(CtbToolEvent&) override { return m_dragging ? kDragCursor : -1; }
  void OnButtonDown(CtbToolEvent& event) override;
  void OnAutoRepeat(CtbToolEvent& event) override;
  void OnButtonUp(CtbToolEvent& event) override;
  void OnMouseDrag(CtbToolEvent& event) override;
  void OnMouseEnter(const CtbPoint& point) override;
  void OnMouseHover(const CtbPoint& point) override;
  void OnMouseLeave() override;

 private:
  CtwEdit* GetEdit() const;
  // Sets the edit's value and sends it.
  void Apply(CtwEdit& edit, double value);

  bool m_dragging = false;
  double m_step = 0.0;
  double m_dragValue = 0.0;
  int m_zone = kZoneNone;
  // Normal, disabled, hot.
  std::unique_ptr<CtbBitmapInfo> m_up[3];
  std::unique_ptr<CtbBitmapInfo> m_down[3];
};
