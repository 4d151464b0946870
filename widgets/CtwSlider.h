#pragma once
// A horizontal or vertical slider over a range of double values: a track drawn by the look-and-feel
// and a thumb child (id 1) that the user drags. A press on the track pages the position towards the
// pointer, repeating while the button is held; the keys step it (Home, End, the arrows, Page Up and
// Page Down; Up and Left decrease, so the minimum of a vertical slider is at the top). Escape is
// not the slider's: it cancels the dialog the slider sits in.
//
// Every change goes through Scroll (code, value) with a scroll code of CtwNotifyCode: it clamps the
// new position, moves the thumb, sends the value to the data server through the widget's binding
// and tells the parent (OnChildNotify with the code and a pointer to the new position). While
// notify-while-tracking is set (the default) only steps that move the position are told; when it is
// clear, thumb presses and drags are not told and every other step is, moved or not.
//
// Along the axis a value v sits at pixel PixelOf (v) = (v - minimum) x scale + start inset + margin,
// where the scale spreads the range over the track less the margins, the insets and the thumb. An
// empty range has a scale of 1; a track with no room for the thumb to move has a scale of 0, and
// every pixel of it then stands for the minimum.
#include "ui/CtkMessageFilter.h"
#include "ui/CtwSliderInfo.h"
#include "widgets/CtwButton.h"
#include "widgets/CtwWidget.h"

class CtwSlider;

// The thumb of a slider. It tells its slider of a press (code 6 with the press point), of each move
// while held (code 0 with the pointer, both in the thumb's coordinates), of the wheel (code 3 with
// the delta) and of the release (code 8). It looks pushed for as long as it is held.
class CtwSliderButton : public CtwButton {
 public:
  CtwSliderButton();
  ~CtwSliderButton() override;

  bool IsHeld() const { return m_held; }
  // The slider the thumb belongs to; null before it is created under one.
  CtwSlider* GetSlider() const;

  int GetDrawState() override;
  void EraseBackground(const CtbRect& rect) override;
  void Draw(Ctb2DDraw& draw) override;
  void OnButtonDown(CtbToolEvent& event) override;
  void OnAutoRepeat(CtbToolEvent&) override {}
  void OnButtonUp(CtbToolEvent& event) override;
  void OnMouseDrag(CtbToolEvent& event) override;
  void OnMouseWheel(CtbToolEvent& event) override;
  void OnKeyDown(CtbToolEvent&) override {}
  void OnKeyUp(CtbToolEvent&) override {}

 private:
  bool m_held = false;
};

class CtwSlider : public CtwWidget, public CtkOwnKeysWidget {
 public:
  enum : int { kHorizontal = 1, kVertical = 0 };
  enum : int { kThumbId = 1 };
  // Milliseconds between the pages of a held press on the track.
  static constexpr int kRepeatInterval = 500;
  // Look metrics of the thickness across the axis.
  enum : int { kThicknessMetric = 43, kSmallThicknessMetric = 44 };

  CtwSlider();
  ~CtwSlider() override;

  // Ignored when minimum > maximum; clamps the position (nothing is sent or told).
  virtual void SetRange(double minimum, double maximum, bool redraw);
  void GetRange(double& minimum, double& maximum) const {
    minimum = m_minimum;
    maximum = m_maximum;
  }
  double GetMinimum() const { return m_minimum; }
  double GetMaximum() const { return m_maximum; }
  void SetOrientation(int orientation, bool redraw);
  int GetOrientation() const { return m_orientation; }
  bool IsHorizontal() const { return m_orientation == kHorizontal; }
  void SetLineStep(double line) { m_lineStep = line; }
  double GetLineStep() const { return m_lineStep; }
  virtual void SetPageStep(double page, bool redraw);
  double GetPageStep() const { return m_pageStep; }
  // Rounded when whole numbers are set, clamped to the range; nothing is sent or told.
  void SetPosition(double value, bool redraw);
  double GetPosition() const { return m_position; }
  double GetPreviousPosition() const { return m_previousPosition; }
  double GetStartPosition() const { return m_startPosition; }
  void SetNotifyWhileTracking(bool on) { m_notifyWhileTracking = on; }
  bool IsNotifyWhileTracking() const { return m_notifyWhileTracking; }
  // Turning it on makes the page step the line step.
  void SetWholeNumbers(bool on);
  bool IsWholeNumbers() const { return m_wholeNumbers; }
  void SetMargin(int margin) { m_margin = margin; }
  int GetMargin() const { return m_margin; }
  double GetScale() const { return m_scale; }
  const CtbSize& GetThumbSize() const { return m_thumbSize; }
  int GetThumbLength() const { return IsHorizontal() ? m_thumbSize.cx : m_thumbSize.cy; }
  CtwSliderButton* GetThumb() const { return m_thumb; }
  bool IsTrackPressed() const { return m_trackPressed; }
  int GetPagingDirection() const { return m_pagingDirection; }

  // The pixel of a value along the axis, and the value at a pixel.
  int PixelOf(double value) const;
  double ValueAt(int pixel) const;
  void FillSliderInfo(CtwSliderInfo& info);

  // One step of the slider (see above).
  virtual void Scroll(int code, double value);
  virtual CtwSliderButton* CreateThumb();
  // The thumb's size and cross position from the look-and-feel.
  virtual void LayoutThumb();
  // Spreads the range over the track.
  void ComputeScale();
  // Moves the thumb to the position; with redraw the slider is painted at once.
  void PlaceThumb(bool redraw);

  void AdjustSize() override;
  int OnChildNotify(int childId, int code, int a, int b, void* c) override;
  void Draw(Ctb2DDraw& draw) override;
  void OnCreate() override;
  void OnSize(int width, int height) override;

  void OnButtonDown(CtbToolEvent& event) override;
  void OnAutoRepeat(CtbToolEvent& event) override;
  void OnButtonUp(CtbToolEvent& event) override;
  void OnDoubleClick(CtbToolEvent& event) override;
  void OnMouseDrag(CtbToolEvent& event) override;
  void OnKeyDown(CtbToolEvent& event) override;
  void OnKeyRepeat(CtbToolEvent& event) override { OnKeyDown(event); }
  bool TakesKey(int virtualKey) const override { return !IsCancelKey(virtualKey); }
  void OnMouseLeave() override;
  // The release that ends a double click on the track reaches the slider too, so that the track
  // does not stay pressed.
  bool WantsUpWithoutPress() override { return true; }

  // The binding: the position as an int and as a double; the value (and limits) from the server.
  bool FillValue() override;
  void ShowValue() override { TakeValue(); }
  void OnUnanswered() override { TakeValue(); }

 protected:
  int Along(const CtbPoint& point) const { return IsHorizontal() ? point.x : point.y; }
  // Whether a point of the slider's client coordinates is over its visible part.
  bool IsOverSlider(const CtbPoint& point);
  // Sends the position and tells the parent with the code.
  void SendAndNotify(int code);
  void TakeValue();

  int m_orientation = kHorizontal;
  double m_minimum = 0.0;
  double m_maximum = 100.0;
  double m_lineStep = 1.0;
  double m_pageStep = 10.0;
  double m_position = 0.0;
  double m_previousPosition = 0.0;
  double m_startPosition = 0.0;
  CtwSliderButton* m_thumb = nullptr;
  CtbSize m_thumbSize{0, 0};
  int m_thumbCross = 0;
  int m_margin = 2;
  int m_endInset = 0;
  int m_startInset = 0;
  double m_scale = 0.0;
  bool m_trackPressed = false;
  int m_pagingDirection = 1;
  bool m_notifyWhileTracking = true;
  bool m_wholeNumbers = false;
  int m_grabOffset = 0;
};
