#include "widgets/CtwScrollBar.h"

#include <algorithm>
#include <cmath>

#include "ui/ClfLookAndFeel.h"
#include "ui/CtbToolEvent.h"

namespace {
constexpr int kLeftButton = 1 << 0;
}

CtwScrollBar::CtwScrollBar() {
  SetAcceptsFocus(false);
  SetAutoRepeat(true);
  SetRepeatInterval(kRepeatInterval);
}

CtwScrollBar::~CtwScrollBar() = default;

void CtwScrollBar::SetOrientation(int orientation, bool redraw) {
  m_orientation = orientation;
  LayoutParts(false);
  if (redraw) Redraw(nullptr);
}

void CtwScrollBar::LayoutParts(bool redraw) {
  CtbRect visible;
  GetVisibleRect(visible);
  ClfLookAndFeel::Get().GetScrollBarLayout(m_first, m_second, m_track, visible, m_orientation,
                                           HasStyle(kCtwSmall));
  if (redraw) Redraw(nullptr);
}

void CtwScrollBar::SetRange(double minimum, double maximum, bool redraw) {
  if (minimum > maximum) return;
  Enable(minimum < maximum);
  m_minimum = minimum;
  m_maximum = maximum;
  m_position = std::clamp(m_position, m_minimum, m_maximum);
  if (redraw) Redraw(nullptr);
}

void CtwScrollBar::SetPageSize(double page, bool redraw) {
  m_page = page;
  if (redraw) Redraw(nullptr);
}

void CtwScrollBar::SetPosition(double position, bool redraw) {
  m_previous = m_position;
  m_position = std::clamp(position, m_minimum, m_maximum);
  if (m_position != m_previous && redraw) Redraw(nullptr);
}

void CtwScrollBar::FillSliderInfo(CtwSliderInfo& info) {
  info.notifyWhileTracking = m_notifyWhileTracking;
  info.small = HasStyle(kCtwSmall);
  info.thumbDrawState = GetDrawState() | (m_pressed == kThumb ? kCtwStatePressed : kCtwStateFace);
  info.margin = 0;
  info.startInset = 0;
  info.endInset = 0;
  info.thumbPixel = PixelOf(m_position);
  info.startPixel = PixelOf(m_startPosition);
  const CtbRect thumb = GetThumbRect();
  info.thumbLength = m_orientation == kHorizontal ? thumb.Width() : thumb.Height();
  info.orientation = m_orientation;
  info.minimum = m_minimum;
  info.maximum = m_maximum;
  info.pageStep = m_page;
}

CtbRect CtwScrollBar::GetThumbRect() {
  CtwSliderInfo info;
  info.orientation = m_orientation;
  info.minimum = m_minimum;
  info.maximum = m_maximum;
  info.pageStep = m_page;
  CtbRect size;
  ClfLookAndFeel::Get().GetScrollThumbRect(size, m_track.left, m_track.top, m_track.Width(), m_track.Height(), info,
                                           m_track);
  const bool horizontal = m_orientation == kHorizontal;
  const int length = horizontal ? size.Width() : size.Height();
  if (length <= 0) return CtbRect();
  // The thumb's place along the track follows the position.
  const int trackLength = horizontal ? m_track.Width() : m_track.Height();
  const double range = m_maximum - m_minimum;
  const int offset = range > 0.0 ? static_cast<int>((m_position - m_minimum) * (trackLength - length) / range) : 0;
  if (horizontal) return CtbRect(m_track.left + offset, m_track.top, m_track.left + offset + length, m_track.bottom);
  return CtbRect(m_track.left, m_track.top + offset, m_track.right, m_track.top + offset + length);
}

double CtwScrollBar::Scale() {
  const CtbRect thumb = GetThumbRect();
  const bool horizontal = m_orientation == kHorizontal;
  const int free = (horizontal ? m_track.Width() - thumb.Width() : m_track.Height() - thumb.Height());
  const double range = m_maximum - m_minimum;
  return range > 0.0 ? free / range : 1.0;
}

int CtwScrollBar::PixelOf(double value) {
  const int start = m_orientation == kHorizontal ? m_track.left : m_track.top;
  return start + static_cast<int>((value - m_minimum) * Scale());
}

double CtwScrollBar::ValueAt(int pixel) {
  const int start = m_orientation == kHorizontal ? m_track.left : m_track.top;
  const double scale = Scale();
  return scale > 0.0 ? (pixel - start) / scale + m_minimum : m_minimum;
}

CtwScrollBar::Part CtwScrollBar::HitTestPart(const CtbPoint& point) {
  if (m_first.PtInRect(point) && point.x < m_first.right && point.y < m_first.bottom) return kDecreaseArrow;
  if (m_second.PtInRect(point) && point.x < m_second.right && point.y < m_second.bottom) return kIncreaseArrow;
  const CtbRect thumb = GetThumbRect();
  if (thumb.Width() > 0 && point.x >= thumb.left && point.x < thumb.right && point.y >= thumb.top &&
      point.y < thumb.bottom) {
    return kThumb;
  }
  if (point.x >= m_track.left && point.x < m_track.right && point.y >= m_track.top && point.y < m_track.bottom) {
    const int along = Along(point);
    const int thumbStart = m_orientation == kHorizontal ? thumb.left : thumb.top;
    return along < thumbStart ? kTrackBefore : kTrackAfter;
  }
  return kNone;
}

void CtwScrollBar::Scroll(int code, double value) {
  double v = m_position;
  switch (code) {
    case kCtwScrollToMinimum: v = m_minimum; break;
    case kCtwScrollToMaximum: v = m_maximum; break;
    case kCtwScrollPageDown: v -= m_page; break;
    case kCtwScrollPageUp: v += m_page; break;
    case kCtwScrollLineDown: v -= m_line; break;
    case kCtwScrollLineUp: v += m_line; break;
    case kCtwScrollThumbDragged:
    case kCtwScrollToValue: v = value; break;
    default: break;
  }
  SetPosition(v, true);
  if (code == kCtwScrollThumbPressed || code == kCtwScrollThumbReleased) Redraw(nullptr);
  const bool tell = m_notifyWhileTracking
                        ? m_position != m_previous
                        : (code != kCtwScrollThumbPressed && code != kCtwScrollThumbDragged);
  if (!tell) return;
  UpdateValue();
  double position = m_position;
  if (CtwWidget* parent = GetParentWidget()) parent->OnChildNotify(GetId(), code, 0, 0, &position);
}

void CtwScrollBar::AdjustSize() {
  const int thickness = ClfLookAndFeel::GetMetric(HasStyle(kCtwSmall) ? 1 : 0);
  const CtbSize size = GetClientSize();
  if (m_orientation == kHorizontal) SetSize(size.cx, thickness, true);
  else SetSize(thickness, size.cy, true);
  LayoutParts(true);
}

int CtwScrollBar::GetDrawState() {
  int state = CtwWidget::GetDrawState();
  if (m_pressed == kIncreaseArrow) state |= 0x40000;
  if (m_pressed == kDecreaseArrow) state |= 0x80000;
  return state;
}

void CtwScrollBar::Draw(Ctb2DDraw& draw) {
  ClfLookAndFeel& look = ClfLookAndFeel::Get();
  const int state = CtwWidget::GetDrawState();
  const bool horizontal = m_orientation == kHorizontal;
  const CtbPoint pointer = ScreenToClient(GetCursorPos());
  const bool over = HitTestPart(pointer) == m_pressed;
  look.DrawScrollArrow(draw, m_first, horizontal ? 0 : 1,
                       state | (m_pressed == kDecreaseArrow && over ? kCtwStatePressed : 0));
  look.DrawScrollArrow(draw, m_second, horizontal ? 2 : 3,
                       state | (m_pressed == kIncreaseArrow && over ? kCtwStatePressed : 0));
  CtwSliderInfo info;
  FillSliderInfo(info);
  const CtbRect thumb = GetThumbRect();
  CtbRect before = m_track, after = m_track;
  if (horizontal) {
    before.right = thumb.Width() > 0 ? thumb.left : m_track.left + m_track.Width() / 2;
    after.left = thumb.Width() > 0 ? thumb.right : before.right;
  } else {
    before.bottom = thumb.Height() > 0 ? thumb.top : m_track.top + m_track.Height() / 2;
    after.top = thumb.Height() > 0 ? thumb.bottom : before.bottom;
  }
  if (!(state & kCtwStateEnabled)) {
    look.DrawScrollTrack(draw, m_track, CtbRect(), state, info, false);
    return;
  }
  // The second part is the one a press on the track pages towards.
  const bool pagingUp = m_pressed != kTrackBefore;
  const bool secondPressed = (m_pressed == kTrackBefore || m_pressed == kTrackAfter) && over;
  look.DrawScrollTrack(draw, pagingUp ? before : after, pagingUp ? after : before, state, info, secondPressed);
  if (thumb.Width() > 0 && thumb.Height() > 0) {
    look.DrawScrollThumb(draw, thumb.left, thumb.top, thumb.Width(), thumb.Height(), info.thumbDrawState, info);
  }
}

void CtwScrollBar::OnCreate() {
  CtwWidget::OnCreate();
  SetSkipBlackErase(!ClfLookAndFeel::Get().UsesStandardButtons());
  SetOrientation(m_orientation, true);
}

void CtwScrollBar::OnSize(int width, int height) {
  CtwWidget::OnSize(width, height);
  LayoutParts(true);
}

void CtwScrollBar::PageTowards(const CtbPoint& point) {
  const double at = ValueAt(Along(point));
  if (m_pressed == kTrackAfter && at >= m_position) Scroll(kCtwScrollPageUp, 0.0);
  else if (m_pressed == kTrackBefore && at <= m_position) Scroll(kCtwScrollPageDown, 0.0);
}

void CtwScrollBar::OnButtonDown(CtbToolEvent& event) {
  if (!(event.GetModifiers() & kLeftButton)) return;
  const CtbPoint point = event.GetPoint();
  m_pressed = HitTestPart(point);
  switch (m_pressed) {
    case kDecreaseArrow:
      Scroll(kCtwScrollLineDown, 0.0);
      break;
    case kIncreaseArrow:
      Scroll(kCtwScrollLineUp, 0.0);
      break;
    case kTrackBefore:
      Scroll(kCtwScrollPageDown, 0.0);
      break;
    case kTrackAfter:
      Scroll(kCtwScrollPageUp, 0.0);
      break;
    case kThumb: {
      const CtbRect thumb = GetThumbRect();
      m_startPosition = m_position;
      m_grabOffset = Along(point) - (m_orientation == kHorizontal ? thumb.left : thumb.top);
      Scroll(kCtwScrollThumbPressed, 0.0);
      break;
    }
    case kNone:
      return;
  }
  // A press on the bar gives the keyboard to the widget it scrolls.
  if (m_pressed != kThumb) {
    if (CtwWidget* parent = GetParentWidget()) parent->SetFocusIfEnabled();
  }
  Redraw(nullptr);
}

void CtwScrollBar::OnAutoRepeat(CtbToolEvent& event) {
  const CtbPoint point = event.GetPoint();
  switch (m_pressed) {
    case kDecreaseArrow:
      if (HitTestPart(point) == kDecreaseArrow) Scroll(kCtwScrollLineDown, 0.0);
      break;
    case kIncreaseArrow:
      if (HitTestPart(point) == kIncreaseArrow) Scroll(kCtwScrollLineUp, 0.0);
      break;
    case kTrackBefore:
    case kTrackAfter: {
      CtbRect visible;
      GetVisibleRect(visible);
      if (visible.PtInRect(point)) PageTowards(point);
      break;
    }
    default:
      break;
  }
}

void CtwScrollBar::OnMouseDrag(CtbToolEvent& event) {
  if (m_pressed != kThumb) return;
  const int pixel = Along(event.GetPoint()) - m_grabOffset;
  const double value = ValueAt(pixel);
  if ((m_minimum < value && value < m_maximum) || (m_minimum < m_position && m_position < m_maximum)) {
    Scroll(kCtwScrollThumbDragged, value);
  }
}

void CtwScrollBar::OnButtonUp(CtbToolEvent&) {
  const Part pressed = m_pressed;
  m_pressed = kNone;
  if (pressed == kThumb) Scroll(kCtwScrollThumbReleased, 0.0);
  Redraw(nullptr);
}
