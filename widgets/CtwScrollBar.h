#pragma once
// The scroll bar every widget with a horizontal or vertical bar style owns: a decreasing arrow, a
// track with a thumb as long as the page is against the whole range, and an increasing arrow, all
// drawn by the current look-and-feel. Presses on the arrows step a line (repeating while held),
// presses on the track page towards the pointer (repeating while held), and the thumb follows the
// pointer while dragged. Every step goes through Scroll, which clamps the position and tells the
// parent widget (OnChildNotify with the scroll code and a pointer to the new position).
//
// The position is a double within minimum..maximum; a widget's bars run 0..the largest scroll
// position of their axis with the visible length of the content as their page.
#include "ui/CtwSliderInfo.h"
#include "widgets/CtwWidget.h"

class CtwScrollBar : public CtwWidget {
 public:
  enum : int { kHorizontal = 1, kVertical = 0 };
  // The parts a press can hit.
  enum Part : int { kNone = 0, kThumb = 1, kIncreaseArrow = 2, kDecreaseArrow = 3, kTrackBefore = 4, kTrackAfter = 5 };
  static constexpr int kRepeatInterval = 50;

  CtwScrollBar();
  ~CtwScrollBar() override;

  void SetOrientation(int orientation, bool redraw);
  int GetOrientation() const { return m_orientation; }
  // The arrows and the track from the look-and-feel for the bar's rectangle.
  void LayoutParts(bool redraw);
  // Enables the bar when minimum < maximum; ignored when minimum > maximum.
  void SetRange(double minimum, double maximum, bool redraw);
  void SetPageSize(double page, bool redraw);
  void SetLineStep(double line) { m_line = line; }
  // Clamped to the range; nothing is told.
  void SetPosition(double position, bool redraw);
  double GetPosition() const { return m_position; }
  double GetMinimum() const { return m_minimum; }
  double GetMaximum() const { return m_maximum; }
  double GetPageSize() const { return m_page; }
  double GetLineStep() const { return m_line; }
  void SetNotifyWhileTracking(bool on) { m_notifyWhileTracking = on; }
  bool IsNotifyWhileTracking() const { return m_notifyWhileTracking; }
  // One step of the bar (CtwNotifyCode scroll codes); the parent hears of it as described above.
  virtual void Scroll(int code, double value);

  // What the look-and-feel draws the bar from.
  void FillSliderInfo(CtwSliderInfo& info);
  const CtbRect& GetDecreaseArrowRect() const { return m_first; }
  const CtbRect& GetIncreaseArrowRect() const { return m_second; }
  const CtbRect& GetTrackRect() const { return m_track; }
  // The thumb in the bar's client coordinates; empty when the track is too short for it.
  CtbRect GetThumbRect();
  Part HitTestPart(const CtbPoint& point);
  Part GetPressedPart() const { return m_pressed; }

  void AdjustSize() override;
  int GetDrawState() override;
  void Draw(Ctb2DDraw& draw) override;
  void OnCreate() override;
  void OnSize(int width, int height) override;
  void OnButtonDown(CtbToolEvent& event) override;
  void OnDoubleClick(CtbToolEvent& event) override { OnButtonDown(event); }
  void OnAutoRepeat(CtbToolEvent& event) override;
  void OnMouseDrag(CtbToolEvent& event) override;
  void OnButtonUp(CtbToolEvent& event) override;

 private:
  // Pixels per unit of value along the track, and the value under a pixel.
  double Scale();
  int PixelOf(double value);
  double ValueAt(int pixel);
  int Along(const CtbPoint& point) const { return m_orientation == kHorizontal ? point.x : point.y; }
  void PageTowards(const CtbPoint& point);

  int m_orientation = kHorizontal;
  double m_minimum = 0.0;
  double m_maximum = 100.0;
  double m_page = 10.0;
  double m_line = 1.0;
  double m_position = 0.0;
  double m_previous = 0.0;
  double m_startPosition = 0.0;
  bool m_notifyWhileTracking = true;
  CtbRect m_first;
  CtbRect m_second;
  CtbRect m_track;
  Part m_pressed = kNone;
  // Where along the thumb it was grabbed.
  int m_grabOffset = 0;
};
