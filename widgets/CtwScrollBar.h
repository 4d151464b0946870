#pragma once
// The scroll bar every widget with a horizontal or vertical bar style owns, built from widgets: a
// track with a thumb as long as the page is against the whole range (a CtwScrollBarSlider, child 1)
// between an increasing arrow (child 2) and a decreasing arrow (child 3), all drawn by the current
// look-and-feel. An arrow steps a line at the press and repeats while held, pausing while the
// pointer is off it; a press on the track pages towards the pointer; the thumb follows the pointer
// while dragged. Every step goes through the bar's Scroll, which clamps the position and tells the
// parent widget (OnChildNotify with the scroll code and a pointer to the new position as a double).
// While notify-while-tracking is set (the default) only steps that move the position are told;
// when it is clear, the thumb's drag is told once, at its release, besides the arrow and page steps.
//
// The position is a double within minimum..maximum; a widget's bars run 0..the largest scroll
// position of their axis with the visible length of the content as their page. A bar whose range
// is empty (minimum = maximum) is disabled.
//
// A scroll area (CtwScrollArea) wraps a content widget (CtwAreaWidget, child 10002) so that the
// content scrolls under the area's bars.
#include "widgets/CtwButton.h"
#include "widgets/CtwSlider.h"
#include "widgets/CtwWidget.h"

class CtwScrollBar;

// An arrow of a scroll bar: tells the bar of the press (code 6) and presses again on every repeat
// tick while the pointer is over it.
class CtwScrollBarButton : public CtwButton {
 public:
  static constexpr int kRepeatInterval = 50;

  CtwScrollBarButton();
  ~CtwScrollBarButton() override;

  // The look's arrow direction: 0 left, 1 up, 2 right, 3 down.
  void SetDirection(int direction) { m_direction = direction; }
  int GetDirection() const { return m_direction; }

  void Draw(Ctb2DDraw& draw) override;
  void OnAutoRepeat(CtbToolEvent& event) override;
  void OnKeyDown(CtbToolEvent&) override {}
  void OnKeyUp(CtbToolEvent&) override {}

 private:
  int m_direction = 0;
};

// The thumb of a scroll bar's track, drawn as the look's scroll thumb over look colour 17.
class CtwScrollBarSliderButton : public CtwSliderButton {
 public:
  CtwScrollBarSliderButton();
  ~CtwScrollBarSliderButton() override;

  void OnPaintPrepare() override;
  void EraseBackground(const CtbRect& rect) override;
  void Draw(Ctb2DDraw& draw) override;
};

// The track of a scroll bar: a slider without margins whose thumb is as long as the page is against
// the range, and whose every step goes through the bar.
class CtwScrollBarSlider : public CtwSlider {
 public:
  static constexpr int kRepeatInterval = 50;

  CtwScrollBarSlider();
  ~CtwScrollBarSlider() override;

  CtwScrollBar* GetBar() const;

  // Ignored when minimum > maximum; the thumb's length follows the range and the page.
  void SetRange(double minimum, double maximum, bool redraw) override;
  void SetPageStep(double page, bool redraw) override;
  void LayoutThumb() override;
  void Scroll(int code, double value) override;
  CtwSliderButton* CreateThumb() override;
  int OnChildNotify(int childId, int code, int a, int b, void* c) override;
  void OnPaintPrepare() override {}
  void EraseBackground(const CtbRect&) override {}
  void Draw(Ctb2DDraw& draw) override;

  // The track on either side of the thumb: the second part is the one a press pages towards.
  void GetTrackParts(CtbRect& first, CtbRect& second);

 private:
  void Recompute(bool redraw);
};

class CtwScrollBar : public CtwWidget {
 public:
  enum : int { kHorizontal = 1, kVertical = 0 };
  enum : int { kSliderId = 1, kIncreaseId = 2, kDecreaseId = 3 };
  // Draw-state bits of a pressed increasing and decreasing arrow.
  enum : int { kStateIncreasePressed = 0x40000, kStateDecreasePressed = 0x80000 };

  CtwScrollBar();
  ~CtwScrollBar() override;

  void SetOrientation(int orientation, bool redraw);
  int GetOrientation() const { return m_orientation; }
  // The arrows and the track from the look-and-feel for the bar's rectangle.
  void LayoutParts(bool redraw);
  // Enables the bar when minimum < maximum; the slider ignores a range with minimum > maximum.
  void SetRange(double minimum, double maximum, bool redraw);
  void SetPageSize(double page, bool redraw);
  void SetLineStep(double line);
  // Clamped to the range; nothing is told.
  void SetPosition(double position, bool redraw);
  double GetPosition() const;
  double GetMinimum() const;
  double GetMaximum() const;
  double GetPageSize() const;
  double GetLineStep() const;
  void SetNotifyWhileTracking(bool on);
  bool IsNotifyWhileTracking() const;
  // One step of the bar (CtwNotifyCode scroll codes); the parent hears of it as described above.
  virtual void Scroll(int code, double value);
  virtual CtwScrollBarSlider* CreateSlider() const;
  virtual CtwScrollBarButton* CreateArrowButton();

  // Made on first use (settings may come before the bar's window).
  CtwScrollBarSlider* GetSlider() const;
  CtwScrollBarButton* GetIncreaseArrow() const { return m_increase; }
  CtwScrollBarButton* GetDecreaseArrow() const { return m_decrease; }
  // The thumb in the bar's client coordinates; empty when the track is too short for it.
  CtbRect GetThumbRect();

  void AdjustSize() override;
  int GetDrawState() override;
  int OnChildNotify(int childId, int code, int a, int b, void* c) override;
  void Draw(Ctb2DDraw& draw) override;
  void OnCreate() override;
  void OnSize(int width, int height) override;
  // The position as an int and as a double, as a slider sends it.
  bool FillValue() override;

 private:
  mutable CtwScrollBarSlider* m_slider = nullptr;
  CtwScrollBarButton* m_increase = nullptr;
  CtwScrollBarButton* m_decrease = nullptr;
  int m_orientation = kHorizontal;
};

// The content of a scroll area: it scrolls under its parent's bars.
class CtwAreaWidget : public CtwWidget {
 public:
  CtwScrollBar* GetScrollBar(int axis) override;
  int OnChildNotify(int childId, int code, int a, int b, void* c) override;
  // The extent sets the ranges of the area's bars, and scrolling moves them.
  void SetViewSize(int width, int height) override;
  CtbPoint ScrollTo(const CtbPoint& position) override;
};

class CtwScrollArea : public CtwWidget {
 public:
  enum : int { kAreaId = 10002 };

  CtwScrollArea();
  ~CtwScrollArea() override;

  CtwAreaWidget* GetAreaWidget() const { return m_area; }

  CtbPoint ScrollTo(const CtbPoint& position) override;
  int GetScrollMax(int axis) override;
  void Draw(Ctb2DDraw&) override {}
  void OnCreate() override;
  void OnSize(int width, int height) override;

 private:
  CtwAreaWidget* m_area = nullptr;
};
