/*
 * Turns presses, drags, keys and bound data into a position within a range, and that position into
 * a thumb pixel. The thumb child only reports the pointer to OnChildNotify; the slider does the
 * arithmetic with PixelOf and ValueAt and passes user steps to Scroll, which calls SetPosition and
 * then decides whether to send. Values arriving from the data control go straight to SetPosition
 * and so are not sent back. The geometry has a fixed order: LayoutThumb finds the thumb's size and
 * insets, ComputeScale uses them, and PlaceThumb uses the scale.
 */
#include "widgets/CtwSlider.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "kernel/CtbDataControl.h"
#include "platform/WindowMessages.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/CtbToolEvent.h"

namespace {

// The integer part of a value, kept within the range of an int.
int Truncate(double value) {
  // Only NaN differs from itself. It has to be caught here because clamp would let it through and
  // converting it to int is undefined.
  if (!(value == value)) return 0;
  // Rounds towards zero, so -2.7 gives -2, and a value such as 1e12 becomes INT_MAX instead of
  // overflowing the conversion.
  return static_cast<int>(std::clamp(std::trunc(value), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

}  // namespace

// ---- The thumb ----

CtwSliderButton::CtwSliderButton() {
  SetNoFocus(true);
  SetTabStop(false);
}

CtwSliderButton::~CtwSliderButton() = default;

CtwSlider* CtwSliderButton::GetSlider() const { return dynamic_cast<CtwSlider*>(GetParentWidget()); }

int CtwSliderButton::GetDrawState() {
  // Pushed for as long as it is held, wherever the pointer is.
  return CtwWidget::GetDrawState() | (m_held ? kStatePushed : kStateRaised);
}

void CtwSliderButton::EraseBackground(const CtbRect& rect) { CtwButton::EraseBackground(rect); }

void CtwSliderButton::Draw(Ctb2DDraw& draw) {
  ClfLookAndFeel& look = ClfLookAndFeel::Get();
  // With a look that has no standard buttons the thumb paints nothing of its own here.
  if (!look.UsesStandardButtons()) return;
  CtwSliderInfo info;
  if (CtwSlider* slider = GetSlider()) slider->FillSliderInfo(info);
  const CtbSize size = GetClientSize();
  look.DrawSliderThumb(draw, 0, 0, size.cx, size.cy, GetDrawState(), info);
}

void CtwSliderButton::OnButtonDown(CtbToolEvent& event) {
  m_held = true;
  RedrawNow();
  Notify(kCtwNotifyPress, event.GetPoint().x, event.GetPoint().y);
}

void CtwSliderButton::OnButtonUp(CtbToolEvent&) {
  // A release can arrive without a press on the thumb and is then not reported. m_held is cleared
  // before the notification because the slider repaints during it and reads the thumb's draw state
  // through FillSliderInfo.
  if (!m_held) return;
  m_held = false;
  Notify(kCtwNotifyRelease);
  if (GetWindow()) RedrawNow();
}

void CtwSliderButton::OnMouseDrag(CtbToolEvent& event) {
  if (m_held) Notify(kCtwNotifyMove, event.GetPoint().x, event.GetPoint().y);
}

void CtwSliderButton::OnMouseWheel(CtbToolEvent& event) { Notify(kCtwNotifyWheel, event.GetWheelDelta()); }

// ---- The slider ----

CtwSlider::CtwSlider() {
  SetTabStop(true);
  SetAutoRepeat(true);
  SetRepeatInterval(kRepeatInterval);
}

CtwSlider::~CtwSlider() = default;

void CtwSlider::SetRange(double minimum, double maximum, bool redraw) {
  // A rejected range leaves the old one fully in force. Equal limits are accepted and pin the
  // position to that one value.
  if (minimum > maximum || std::isnan(minimum) || std::isnan(maximum)) return;
  m_minimum = minimum;
  m_maximum = maximum;
  ComputeScale();
  m_position = std::clamp(m_position, m_minimum, m_maximum);
  PlaceThumb(redraw);
}

void CtwSlider::SetOrientation(int orientation, bool redraw) {
  m_orientation = orientation;
  // The axis decides which side of the thumb counts as its length, so the thumb is laid out again
  // before the scale, and the scale is ready before the thumb is placed.
  LayoutThumb();
  ComputeScale();
  PlaceThumb(redraw);
}

void CtwSlider::SetPageStep(double page, bool) { m_pageStep = page; }

void CtwSlider::SetPosition(double value, bool redraw) {
  if (std::isnan(value)) return;
  if (m_wholeNumbers) {
    // Halves round upwards: 2.5 becomes 3 and -2.5 becomes -2. Returning when the result equals
    // the position keeps m_previousPosition as it was.
    value = std::floor(value + 0.5);
    if (value == m_position) return;
  }
  // Recorded before clamping, even if the position then stays put: asking for 120 at a maximum of
  // 100 makes both positions 100 and moves nothing.
  m_previousPosition = m_position;
  m_position = std::clamp(value, m_minimum, m_maximum);
  if (m_position != m_previousPosition) PlaceThumb(redraw);
}

void CtwSlider::SetWholeNumbers(bool on) {
  m_wholeNumbers = on;
  if (on) SetPageStep(m_lineStep, true);
}

// ---- Geometry ----

void CtwSlider::ComputeScale() {
  const double range = m_maximum - m_minimum;
  // Avoids a division by zero; with a single possible value PixelOf gives the start of the track
  // whatever the scale.
  if (range == 0.0) {
    m_scale = 1.0;
    return;
  }
  CtbRect visible;
  GetVisibleRect(visible);
  const int length = IsHorizontal() ? visible.Width() : visible.Height();
  // A visible length of 200 with a margin of 2, no insets and a thumb of 10 leaves 186 pixels of
  // travel, so a range of 0 to 100 has a scale of 1.86.
  const double room = static_cast<double>(length - (2 * m_margin + m_startInset + m_endInset + GetThumbLength()));
  m_scale = room / range;
  // A track without room for the thumb to move has no scale: every pixel stands for the minimum.
  if (!(m_scale > 0.0) || !std::isfinite(m_scale)) m_scale = 0.0;
}

int CtwSlider::PixelOf(double value) const {
  // With a scale of 1.86, a minimum of 0 and a margin of 2, the value 50 lies at 93 + 2 = 95. The
  // fraction of a pixel is dropped, so 50.3 lands on 95 too and ValueAt cannot give it back
  // exactly.
  return Truncate((value - m_minimum) * m_scale) + m_startInset + m_margin;
}

double CtwSlider::ValueAt(int pixel) const {
  // Guards the division below, since ComputeScale stores 0 for a track without room.
  if (!(m_scale > 0.0)) return m_minimum;
  return (pixel - m_startInset - m_margin) / m_scale + m_minimum;
}

void CtwSlider::LayoutThumb() {
  CtbRect visible;
  GetVisibleRect(visible);
  CtwSliderInfo info;
  info.small = HasStyle(kCtwSmall);
  info.margin = m_margin;
  info.orientation = m_orientation;
  CtbRect thumb;
  ClfLookAndFeel::Get().GetSliderThumbRect(thumb, 0, 0, visible.left, visible.top, visible.Width(), visible.Height(),
                                           info);
  // The look returns the insets through the same info that carried the margin and orientation in.
  // ComputeScale and PixelOf depend on them, so they are refreshed together with the thumb's size.
  m_startInset = info.startInset;
  m_endInset = info.endInset;
  // A slider thinner than its margins has no thumb.
  m_thumbSize = CtbSize(std::max(0, thumb.Width()), std::max(0, thumb.Height()));
  m_thumbCross = IsHorizontal() ? thumb.top : thumb.left;
  if (m_thumb && m_thumb->GetWindow()) m_thumb->SetSize(m_thumbSize, false);
}

void CtwSlider::PlaceThumb(bool redraw) {
  // The position is kept even without a thumb window; OnCreate places the thumb once there is one.
  // The moves do not repaint by themselves, which leaves that to the redraw flag.
  if (m_thumb && m_thumb->GetWindow()) {
    const int pixel = PixelOf(m_position);
    if (IsHorizontal()) m_thumb->MoveTo(pixel, m_thumbCross, false);
    else m_thumb->MoveTo(m_thumbCross, pixel, false);
  }
  if (redraw) Redraw(nullptr);
}

void CtwSlider::FillSliderInfo(CtwSliderInfo& info) {
  info.notifyWhileTracking = m_notifyWhileTracking;
  info.small = HasStyle(kCtwSmall);
  info.thumbDrawState = m_thumb ? m_thumb->GetDrawState() : 0;
  info.margin = m_margin;
  info.startInset = m_startInset;
  info.endInset = m_endInset;
  info.thumbPixel = PixelOf(m_position);
  info.startPixel = PixelOf(m_startPosition);
  info.thumbLength = GetThumbLength();
  info.orientation = m_orientation;
  info.minimum = m_minimum;
  info.maximum = m_maximum;
  info.pageStep = m_pageStep;
}

void CtwSlider::AdjustSize() {
  const int thickness = ClfLookAndFeel::GetMetric(HasStyle(kCtwSmall) ? kSmallThicknessMetric : kThicknessMetric);
  const CtbSize size = GetClientSize();
  // Only the thickness across the axis is imposed; the length along it stays as the layout or
  // owner set it.
  if (IsHorizontal()) SetSize(size.cx, thickness, true);
  else SetSize(thickness, size.cy, true);
}

// ---- Steps ----

void CtwSlider::Scroll(int code, double value) {
  // Codes that carry no step, such as the thumb's press and release, fall through with the current
  // position. Steps may overshoot the range here because SetPosition clamps them.
  double v = m_position;
  switch (code) {
    case kCtwScrollToMinimum: v = m_minimum; break;
    case kCtwScrollToMaximum: v = m_maximum; break;
    case kCtwScrollPageDown: v -= m_pageStep; break;
    case kCtwScrollPageUp: v += m_pageStep; break;
    case kCtwScrollLineDown: v -= m_lineStep; break;
    case kCtwScrollLineUp: v += m_lineStep; break;
    case kCtwScrollThumbDragged:
    case kCtwScrollToValue: v = value; break;
    default: break;
  }
  // Compared with the position before this step: a rounded value equal to the position leaves the
  // previous position of an older step in place.
  const double before = m_position;
  SetPosition(v, true);
  if (code == kCtwScrollThumbPressed || code == kCtwScrollThumbReleased) Redraw(nullptr);
  // With tracking off, a drag from 20 to 60 stays silent and the release then reports 60, although
  // the release itself moves nothing. With tracking on, the drag steps have already reported it
  // and a release that moves nothing is not told.
  const bool tell = m_notifyWhileTracking ? m_position != before
                                          : (code != kCtwScrollThumbPressed && code != kCtwScrollThumbDragged);
  if (tell) SendAndNotify(code);
}

void CtwSlider::SendAndNotify(int code) {
  UpdateValue();
  // The parent receives a pointer to this local copy, so it is valid only during the call and
  // writing through it does not change the slider.
  double position = m_position;
  if (CtwWidget* parent = GetParentWidget()) parent->OnChildNotify(GetId(), code, 0, 0, &position);
}

// ---- Painting and creation ----

void CtwSlider::Draw(Ctb2DDraw& draw) {
  CtbRect visible;
  GetVisibleRect(visible);
  CtwSliderInfo info;
  FillSliderInfo(info);
  ClfLookAndFeel::Get().DrawSliderChannel(draw, visible.left, visible.top, visible.Width(), visible.Height(),
                                          GetDrawState(), info);
}

CtwSliderButton* CtwSlider::CreateThumb() { return new CtwSliderButton(); }

void CtwSlider::OnCreate() {
  CtwWidget::OnCreate();
  m_thumb = CreateThumb();
  if (!ClfLookAndFeel::Get().UsesStandardButtons()) m_thumb->SetSkipBlackErase(false);
  // A failed Create does not by itself mean the thumb is unowned: if the slider already lists it
  // as its child it is kept, and only an unlisted one is deleted.
  if (!m_thumb->Create(this, CtbRect(), kThumbId) && GetChild(kThumbId) != m_thumb) {
    delete m_thumb;
    m_thumb = nullptr;
  }
  LayoutThumb();
  ComputeScale();
  m_position = std::clamp(m_position, m_minimum, m_maximum);
  PlaceThumb(true);
}

void CtwSlider::OnSize(int width, int height) {
  CtwWidget::OnSize(width, height);
  LayoutThumb();
  ComputeScale();
  PlaceThumb(true);
}

// ---- The thumb's notifications ----

int CtwSlider::OnChildNotify(int childId, int code, int a, int b, void*) {
  switch (code) {
    case kCtwNotifyPress:
      SetFocusIfEnabled();
      m_startPosition = m_position;
      // Remembers where along the thumb the pointer took hold, so that the drag keeps that point
      // under the pointer and the thumb does not jump to it.
      m_grabOffset = IsHorizontal() ? a : b;
      Scroll(kCtwScrollThumbPressed, 0.0);
      break;
    case kCtwNotifyMove: {
      // The pointer is given relative to the thumb, so the thumb's own pixel is added back. A
      // thumb at 95 grabbed at 4 with the pointer now at 14 should go to 105, which at a scale of
      // 1.86 and a margin of 2 is a value of about 55.4.
      const double e = ValueAt(PixelOf(m_position) - m_grabOffset + (IsHorizontal() ? a : b));
      // Past either end the thumb goes to the end once and then stays; a thumb at one end follows
      // a pointer gone past the other end in a single move.
      if ((m_minimum < e && e < m_maximum) || (m_minimum < m_position && m_position < m_maximum) ||
          (e >= m_maximum && m_position < m_maximum) || (e <= m_minimum && m_position > m_minimum))
        Scroll(kCtwScrollThumbDragged, e);
      break;
    }
    case kCtwNotifyWheel:
      Redraw(nullptr);
      break;
    case kCtwNotifyRelease:
      Scroll(kCtwScrollThumbReleased, 0.0);
      break;
    default:
      break;
  }
  return childId;
}

// ---- The track ----

bool CtwSlider::IsOverSlider(const CtbPoint& point) {
  CtbRect visible;
  GetVisibleRect(visible);
  return point.x >= visible.left && point.y >= visible.top && point.x < visible.right && point.y < visible.bottom;
}

void CtwSlider::OnButtonDown(CtbToolEvent& event) {
  m_trackPressed = true;
  const double p = ValueAt(Along(event.GetPoint()));
  Redraw(nullptr);
  // The side of the press fixes m_pagingDirection until the next press, so the repeats and drags
  // that follow do not turn back when the pointer crosses the thumb.
  if (p >= m_position) {
    m_pagingDirection = 1;
    Scroll(kCtwScrollPageUp, 0.0);
  } else {
    m_pagingDirection = -1;
    Scroll(kCtwScrollPageDown, 0.0);
  }
  // Sent after the page step, so the parent already sees the new position, and sent even when the
  // step moved nothing.
  if (CtwWidget* parent = GetParentWidget()) parent->OnChildNotify(GetId(), kCtwNotifyPress, 0, 0, nullptr);
}

void CtwSlider::OnDoubleClick(CtbToolEvent& event) {
  // The second of two quick clicks arrives as a double click; treating it as a press lets fast
  // clicking page every time.
  if (event.GetModifiers() & CtbToolEvent::kLeft) OnButtonDown(event);
}

void CtwSlider::OnAutoRepeat(CtbToolEvent& event) {
  if (!m_trackPressed || !IsOverSlider(event.GetPoint())) return;
  // Pages towards the pointer and stops once the thumb has passed it.
  const double p = ValueAt(Along(event.GetPoint()));
  // From 50 with a page of 10 and the pointer at 75, the press goes to 60 and the repeats to 70
  // and 80, where paging stops because 75 is below 80.
  if (m_pagingDirection > 0 && !(p < m_position)) Scroll(kCtwScrollPageUp, 0.0);
  else if (m_pagingDirection < 0 && p <= m_position) Scroll(kCtwScrollPageDown, 0.0);
}

void CtwSlider::OnMouseDrag(CtbToolEvent& event) {
  // Whole page steps until the thumb covers the pointer; without a page step there is no paging.
  if (!m_trackPressed || !IsOverSlider(event.GetPoint()) || !(m_pageStep > 0.0)) return;
  const double p = ValueAt(Along(event.GetPoint()));
  // The value at the far end of the thumb; going up, the pointer has to be past this end, not just
  // past the position.
  const double t = ValueAt(PixelOf(m_position) + GetThumbLength());
  if (m_pagingDirection > 0 && p >= t) {
    // At position 20 with t at 26, p at 45 and a page of 10, one whole page fits. It would leave
    // the thumb's end at 36, short of 45, so a second page is added and the thumb spans 40 to 46.
    double m = Truncate((p - t) / m_pageStep) * m_pageStep;
    if (m_position + m > p || t + m < p) m += m_pageStep;
    Scroll(kCtwScrollToValue, m_position + m);
  } else if (m_pagingDirection < 0 && p <= m_position) {
    // The quotient is negative and cut towards zero: from 45 to a pointer at 8 it gives -3 pages,
    // or 15, which is still above 8, so one more page brings the position to 5.
    double m = Truncate((p - m_position) / m_pageStep) * m_pageStep;
    if (m_position + m > p || t + m < p) m -= m_pageStep;
    Scroll(kCtwScrollToValue, m_position + m);
  }
}

void CtwSlider::OnButtonUp(CtbToolEvent&) {
  m_trackPressed = false;
  Redraw(nullptr);
}

void CtwSlider::OnMouseLeave() {
  CtwWidget::OnMouseLeave();
  Redraw(nullptr);
}

// ---- Keys ----

void CtwSlider::OnKeyDown(CtbToolEvent& event) {
  switch (event.GetKeyCode()) {
    // The scroll codes name the direction of the value and the keys the direction on the screen,
    // so Page Up sends the page-down code and moves towards the minimum.
    case plat::kVkPrior: Scroll(kCtwScrollPageDown, 0.0); break;
    case plat::kVkNext: Scroll(kCtwScrollPageUp, 0.0); break;
    case plat::kVkEnd: Scroll(kCtwScrollToMaximum, 0.0); break;
    case plat::kVkHome: Scroll(kCtwScrollToMinimum, 0.0); break;
    case plat::kVkLeft:
    case plat::kVkUp: Scroll(kCtwScrollLineDown, 0.0); break;
    case plat::kVkRight:
    case plat::kVkDown: Scroll(kCtwScrollLineUp, 0.0); break;
    default: break;
  }
}

// ---- The binding ----

bool CtwSlider::FillValue() {
  CtbDataControl* c = GetDataControl();
  if (!c) return false;
  // The int is cut towards zero, so 3.7 is stored as 3 beside the exact double.
  c->SetInt(Truncate(m_position));
  c->SetDouble(m_position);
  return true;
}

void CtwSlider::TakeValue() {
  const CtbDataControl* c = GetDataControl();
  if (!c) return;
  // An unanswered control counts as 0, which SetPosition clamps: in a range of 10 to 50 the slider
  // goes to 10.
  double value = 0.0;
  double compared = m_position;
  if (!c->IsUnanswered()) {
    if (c->HasInt()) {
      value = c->GetInt();
      // Against an int the position is compared without its fraction, so a slider at 3.7 does not
      // drop to 3 when the control holds the int 3.
      compared = Truncate(m_position);
    }
    if (c->HasDouble()) value = c->GetDouble();
  }
  // The limits go first, because SetPosition clamps to the range in force: a value of 150 arriving
  // with limits of 0 to 200 would be cut to 100 under the old 0 to 100.
  if (c->HasRange()) {
    int32_t low = 0, high = 0;
    double realLow = 0.0, realHigh = 0.0;
    if (c->HasInt() && c->GetIntRange(low, high)) SetRange(low, high, true);
    if (c->HasDouble() && c->GetRealRange(realLow, realHigh)) SetRange(realLow, realHigh, true);
  }
  if (value != compared) SetPosition(value, true);
}
