/*
 * Builds a scroll bar out of a slider and two arrow buttons, and a scroll area whose content moves
 * under such bars. The position, range and steps live in the slider; the bar's setters and getters
 * pass through to it. Arrow presses reach the bar as child notifications and track or thumb input
 * through the slider's Scroll; both end in the bar's Scroll, which moves the slider and then tells
 * the parent widget. The slider may exist before its window, so settings can come first and
 * OnCreate lays the parts out later. The look decides whether the parts paint themselves or the
 * bar paints the whole.
 */
#include "widgets/CtwScrollBar.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "kernel/CtbDataControl.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/CtbToolEvent.h"

namespace {

// The look colour behind a scroll thumb.
enum : int { kThumbBackground = 17 };

// Drops the fraction towards zero and keeps the result in int range, since casting an outside
// double is undefined: 2.9 gives 2, -2.9 gives -2, 1e12 gives INT_MAX. NaN, the one value unequal
// to itself, gives 0.
int Truncate(double value) {
  if (!(value == value)) return 0;
  return static_cast<int>(std::clamp(std::trunc(value), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

}  // namespace

// ---- Arrows ----

CtwScrollBarButton::CtwScrollBarButton() {
  SetNoFocus(true);
  SetTabStop(false);
  SetAutoRepeat(true);
  SetRepeatInterval(kRepeatInterval);
  SetRepeatDelay(kDefaultRepeatDelay);
}

CtwScrollBarButton::~CtwScrollBarButton() = default;

void CtwScrollBarButton::Draw(Ctb2DDraw& draw) {
  ClfLookAndFeel& look = ClfLookAndFeel::Get();
  // A look that does not draw standard parts draws the whole bar at once.
  if (!look.UsesStandardButtons()) return;
  CtbRect client;
  GetClientRect(client);
  look.DrawScrollArrow(draw, client, m_direction, GetDrawState());
}

void CtwScrollBarButton::OnAutoRepeat(CtbToolEvent& event) {
  // Off the arrow the steps pause; back over it they go on.
  if (IsOver(event.GetPoint())) CtwButton::OnButtonDown(event);
}

// ---- The track's thumb ----

CtwScrollBarSliderButton::CtwScrollBarSliderButton() = default;
CtwScrollBarSliderButton::~CtwScrollBarSliderButton() = default;

void CtwScrollBarSliderButton::OnPaintPrepare() {
  m_draw.SetBackgroundColor(ClfLookAndFeel::Get().GetLookColor(kThumbBackground));
}

void CtwScrollBarSliderButton::EraseBackground(const CtbRect& rect) {
  // An enabled thumb covers itself; a disabled one shows the face.
  if (!(GetDrawState() & kCtwStateEnabled)) CtwButton::EraseBackground(rect);
}

void CtwScrollBarSliderButton::Draw(Ctb2DDraw& draw) {
  CtwSliderInfo info;
  // Without a slider the look gets the info's default values.
  if (CtwSlider* slider = GetSlider()) slider->FillSliderInfo(info);
  const CtbSize size = GetClientSize();
  ClfLookAndFeel::Get().DrawScrollThumb(draw, 0, 0, size.cx, size.cy, GetDrawState(), info);
}

// ---- The track ----

CtwScrollBarSlider::CtwScrollBarSlider() {
  // The track has no margin; it never takes the keyboard focus.
  SetMargin(0);
  SetAcceptsFocus(false);
  SetTabStop(false);
  SetRepeatInterval(kRepeatInterval);
}

CtwScrollBarSlider::~CtwScrollBarSlider() = default;

// Null while the slider has no parent yet, as when settings arrive before the bar's window, or
// when the parent is not a scroll bar. Callers have to check.
CtwScrollBar* CtwScrollBarSlider::GetBar() const { return dynamic_cast<CtwScrollBar*>(GetParentWidget()); }

// Run after a change of range or page. The thumb is measured and the scale computed before the
// thumb is placed, and the position is first pulled into the range: 80 becomes 50 when the range
// shrinks to 0..50. Nobody is notified of that change. std::clamp needs minimum <= maximum, which
// the guard in SetRange keeps.
void CtwScrollBarSlider::Recompute(bool redraw) {
  LayoutThumb();
  ComputeScale();
  m_position = std::clamp(m_position, m_minimum, m_maximum);
  PlaceThumb(redraw);
}

void CtwScrollBarSlider::SetRange(double minimum, double maximum, bool redraw) {
  // A reversed or NaN range is ignored as a whole and the former one stays. Equal bounds are
  // accepted and pin the position to that one value.
  if (minimum > maximum || std::isnan(minimum) || std::isnan(maximum)) return;
  m_minimum = minimum;
  m_maximum = maximum;
  Recompute(redraw);
}

void CtwScrollBarSlider::SetPageStep(double page, bool redraw) {
  m_pageStep = page;
  Recompute(redraw);
}

// Asks the look for a thumb rectangle but uses only its length; across the bar the thumb takes the
// full track. A length of 40 on a horizontal track 200 by 16 gives a thumb of 40 by 16, while a
// track only 30 long gives 0 by 0, which GetThumbRect reports as empty.
void CtwScrollBarSlider::LayoutThumb() {
  CtbRect barRect;
  if (CtwScrollBar* bar = GetBar()) bar->GetVisibleRect(barRect);
  CtbRect track;
  GetVisibleRect(track);
  CtwSliderInfo info;
  info.orientation = m_orientation;
  info.minimum = m_minimum;
  info.maximum = m_maximum;
  info.pageStep = m_pageStep;
  info.small = HasStyle(kCtwSmall);
  CtbRect thumb;
  ClfLookAndFeel::Get().GetScrollThumbRect(thumb, barRect.left, barRect.top, barRect.Width(), barRect.Height(), info,
                                           track);
  const int along = IsHorizontal() ? thumb.Width() : thumb.Height();
  const int room = IsHorizontal() ? track.Width() : track.Height();
  // A track shorter than the thumb hides it.
  if (along <= 0 || room < along) m_thumbSize = CtbSize(0, 0);
  else m_thumbSize = IsHorizontal() ? CtbSize(along, track.Height()) : CtbSize(track.Width(), along);
  // The thumb fills the track crosswise, so it starts at its edge.
  m_thumbCross = 0;
  // Before the thumb has a window the size is only remembered.
  if (m_thumb && m_thumb->GetWindow()) m_thumb->SetSize(m_thumbSize, true);
}

// Under a bar the step is left to the bar, which sets the position back through SetPosition and
// notifies its own parent. A slider without a bar falls back to the plain slider's handling.
void CtwScrollBarSlider::Scroll(int code, double value) {
  if (CtwScrollBar* bar = GetBar()) bar->Scroll(code, value);
  else CtwSlider::Scroll(code, value);
}

CtwSliderButton* CtwScrollBarSlider::CreateThumb() { return new CtwScrollBarSliderButton(); }

int CtwScrollBarSlider::OnChildNotify(int childId, int code, int a, int b, void* c) {
  const int result = CtwSlider::OnChildNotify(childId, code, a, b, c);
  if (code == kCtwNotifyPress) {
    // Passed on under the slider's own id, which the bar matches to neither arrow: the press
    // causes no line step there and only moves the focus to the bar's parent.
    if (CtwScrollBar* bar = GetBar()) bar->OnChildNotify(GetId(), kCtwNotifyPress, a, b, nullptr);
  }
  return result;
}

// Cuts the track at the thumb's two ends. With a track of 0..200 and a thumb of 40 at pixel 50 the
// parts are 0..50 and 90..200. A positive paging direction makes the part after the thumb the
// second one; zero or a negative direction makes it the part before. Clamping keeps both parts
// inside the track when the thumb reaches past its end.
void CtwScrollBarSlider::GetTrackParts(CtbRect& first, CtbRect& second) {
  CtbRect track;
  GetVisibleRect(track);
  const int start = PixelOf(m_position);
  const int end = start + GetThumbLength();
  CtbRect before = track, after = track;
  if (IsHorizontal()) {
    before.right = std::clamp(start, track.left, track.right);
    after.left = std::clamp(end, track.left, track.right);
  } else {
    before.bottom = std::clamp(start, track.top, track.bottom);
    after.top = std::clamp(end, track.top, track.bottom);
  }
  if (m_pagingDirection > 0) {
    first = before;
    second = after;
  } else {
    first = after;
    second = before;
  }
}

void CtwScrollBarSlider::Draw(Ctb2DDraw& draw) {
  ClfLookAndFeel& look = ClfLookAndFeel::Get();
  // A look that does not draw standard parts draws the whole bar at once.
  if (!look.UsesStandardButtons()) return;
  const int state = GetDrawState();
  CtwSliderInfo info;
  FillSliderInfo(info);
  // A disabled track is drawn in one piece, with an empty second part and never as pressed.
  if (!(state & kCtwStateEnabled)) {
    CtbRect whole;
    GetVisibleRect(whole);
    look.DrawScrollTrack(draw, whole, CtbRect(), state, info, false);
    return;
  }
  CtbRect first, second;
  GetTrackParts(first, second);
  // The pointer is read at paint time, so a held press shows only while the pointer is over the
  // slider.
  const bool pressed = m_trackPressed && IsOverSlider(ScreenToClient(GetCursorPos()));
  look.DrawScrollTrack(draw, first, second, state, info, pressed);
}

// ---- The bar ----

CtwScrollBar::CtwScrollBar() {
  SetAcceptsFocus(false);
  SetTabStop(false);
}

CtwScrollBar::~CtwScrollBar() {
  // A slider made for settings before the bar's window existed is not in the child map.
  if (m_slider && m_slider->GetParentWidget() != this) delete m_slider;
}

// Const getters such as GetPosition come through here too, which is why the member is mutable. If
// OnCreate had to drop the slider, the next call makes a new one without the earlier settings.
CtwScrollBarSlider* CtwScrollBar::GetSlider() const {
  // The slider's settings may come before the bar's window: they wait in the slider object.
  if (!m_slider) m_slider = CreateSlider();
  return m_slider;
}

CtwScrollBarSlider* CtwScrollBar::CreateSlider() const { return new CtwScrollBarSlider(); }

CtwScrollBarButton* CtwScrollBar::CreateArrowButton() { return new CtwScrollBarButton(); }

// The member is set first because LayoutParts reads it. The arrows are still null before OnCreate,
// which calls this again at its end, so an orientation chosen early reaches them then.
void CtwScrollBar::SetOrientation(int orientation, bool redraw) {
  m_orientation = orientation;
  LayoutParts(false);
  GetSlider()->SetOrientation(orientation == kHorizontal ? CtwSlider::kHorizontal : CtwSlider::kVertical, false);
  const bool horizontal = orientation == kHorizontal;
  if (m_increase) m_increase->SetDirection(horizontal ? ClfLookAndFeel::kArrowRight : ClfLookAndFeel::kArrowDown);
  if (m_decrease) m_decrease->SetDirection(horizontal ? ClfLookAndFeel::kArrowLeft : ClfLookAndFeel::kArrowUp);
  if (redraw) Redraw(nullptr);
}

// The look returns the decreasing arrow's place first, then the increasing one's, then the track.
// Parts without a window are skipped, and m_slider is used directly so that a layout does not
// create a slider. The parts move without redrawing, leaving one redraw for the end.
void CtwScrollBar::LayoutParts(bool redraw) {
  CtbRect visible;
  GetVisibleRect(visible);
  CtbRect first, second, track;
  ClfLookAndFeel::Get().GetScrollBarLayout(first, second, track, visible, m_orientation, HasStyle(kCtwSmall));
  if (m_decrease && m_decrease->GetWindow()) m_decrease->SetWindowRect(first, false);
  if (m_increase && m_increase->GetWindow()) m_increase->SetWindowRect(second, false);
  if (m_slider && m_slider->GetWindow()) m_slider->SetWindowRect(track, false);
  if (redraw) Redraw(nullptr);
}

void CtwScrollBar::SetRange(double minimum, double maximum, bool redraw) {
  // Equal bounds disable the bar. So do reversed ones such as 10..5, although the slider then
  // keeps its former range.
  Enable(minimum < maximum);
  GetSlider()->SetRange(minimum, maximum, redraw);
  if (redraw) Redraw(nullptr);
}

void CtwScrollBar::SetPageSize(double page, bool redraw) {
  GetSlider()->SetPageStep(page, redraw);
  if (redraw) Redraw(nullptr);
}

void CtwScrollBar::SetLineStep(double line) { GetSlider()->SetLineStep(line); }
void CtwScrollBar::SetPosition(double position, bool redraw) { GetSlider()->SetPosition(position, redraw); }
double CtwScrollBar::GetPosition() const { return GetSlider()->GetPosition(); }
double CtwScrollBar::GetMinimum() const { return GetSlider()->GetMinimum(); }
double CtwScrollBar::GetMaximum() const { return GetSlider()->GetMaximum(); }
double CtwScrollBar::GetPageSize() const { return GetSlider()->GetPageStep(); }
double CtwScrollBar::GetLineStep() const { return GetSlider()->GetLineStep(); }
void CtwScrollBar::SetNotifyWhileTracking(bool on) { GetSlider()->SetNotifyWhileTracking(on); }
bool CtwScrollBar::IsNotifyWhileTracking() const { return GetSlider()->IsNotifyWhileTracking(); }

CtbRect CtwScrollBar::GetThumbRect() {
  if (!m_slider || !m_slider->GetWindow()) return CtbRect();
  const CtbSize size = m_slider->GetThumbSize();
  if (size.cx <= 0 || size.cy <= 0) return CtbRect();
  // Qualified because the slider's own GetPosition is the scroll value, while the window's place
  // is wanted here. A slider at (16, 0) with a 40 by 16 thumb at pixel 50 gives 66, 0, 106, 16.
  const CtbPoint at = m_slider->CtxWnd::GetPosition();
  const int pixel = m_slider->PixelOf(m_slider->GetPosition());
  const CtbPoint thumb = m_slider->IsHorizontal() ? CtbPoint(at.x + pixel, at.y) : CtbPoint(at.x, at.y + pixel);
  return CtbRect(thumb.x, thumb.y, thumb.x + size.cx, thumb.y + size.cy);
}

// Works out the wanted position from the code, lets the slider clamp it, then decides whether to
// tell the parent. "Down" codes lower the value and "up" codes raise it: at 90 in 0..100 with a
// page of 30, a page up asks for 120 and ends at 100. Thumb press, release and unknown codes keep
// the old position.
void CtwScrollBar::Scroll(int code, double value) {
  CtwScrollBarSlider* slider = GetSlider();
  const double x = slider->GetPosition();
  double v = x;
  switch (code) {
    case kCtwScrollToMinimum: v = slider->GetMinimum(); break;
    case kCtwScrollToMaximum: v = slider->GetMaximum(); break;
    case kCtwScrollPageDown: v = x - slider->GetPageStep(); break;
    case kCtwScrollPageUp: v = x + slider->GetPageStep(); break;
    case kCtwScrollLineDown: v = x - slider->GetLineStep(); break;
    case kCtwScrollLineUp: v = x + slider->GetLineStep(); break;
    case kCtwScrollThumbDragged:
    case kCtwScrollToValue: v = value; break;
    default: break;
  }
  slider->SetPosition(v, true);
  if (code == kCtwScrollThumbPressed || code == kCtwScrollThumbReleased) Redraw(nullptr);
  // While tracking, the clamped position is compared with the old one, so a further step at the
  // maximum stays silent. Otherwise codes other than thumb press and drag are told even without
  // movement, which lets the release report where a drag ended.
  const bool tell = slider->IsNotifyWhileTracking()
                        ? slider->GetPosition() != x
                        : (code != kCtwScrollThumbPressed && code != kCtwScrollThumbDragged);
  if (!tell) return;
  UpdateValue();
  // The parent gets a pointer to this local, valid only during the call, so it has to copy the
  // value to keep it.
  double position = slider->GetPosition();
  if (CtwWidget* parent = GetParentWidget()) parent->OnChildNotify(GetId(), code, 0, 0, &position);
}

void CtwScrollBar::AdjustSize() {
  const int thickness = ClfLookAndFeel::GetMetric(HasStyle(kCtwSmall) ? 1 : 0);
  const CtbSize size = GetClientSize();
  if (m_orientation == kHorizontal) SetSize(size.cx, thickness, true);
  else SetSize(thickness, size.cy, true);
  // The parts are placed again because the thickness may have changed.
  LayoutParts(true);
}

// Adds the arrows' pushed state to the bar's own, so that a look painting the whole bar from Draw
// knows which arrow is down.
int CtwScrollBar::GetDrawState() {
  int state = CtwWidget::GetDrawState();
  if (m_increase && (m_increase->GetDrawState() & CtwButton::kStatePushed)) state |= kStateIncreasePressed;
  if (m_decrease && (m_decrease->GetDrawState() & CtwButton::kStatePushed)) state |= kStateDecreasePressed;
  return state;
}

int CtwScrollBar::OnChildNotify(int childId, int code, int, int, void*) {
  if (code == kCtwNotifyPress) {
    if (childId == kIncreaseId) Scroll(kCtwScrollLineUp, 0.0);
    else if (childId == kDecreaseId) Scroll(kCtwScrollLineDown, 0.0);
    // A press on the bar gives the keyboard to the widget it scrolls.
    if (CtwWidget* parent = GetParentWidget()) parent->SetFocusIfEnabled();
  } else if (code == kCtwNotifyRelease) {
    // The arrow bits in the draw state change with the release, so the bar is painted again.
    Redraw(nullptr);
  }
  return childId;
}

void CtwScrollBar::Draw(Ctb2DDraw& draw) {
  ClfLookAndFeel& look = ClfLookAndFeel::Get();
  // The reverse of the test in the arrows and the track: the bar paints only for looks under which
  // those draw nothing.
  if (look.UsesStandardButtons()) return;
  CtbRect visible;
  GetVisibleRect(visible);
  CtwSliderInfo info;
  GetSlider()->FillSliderInfo(info);
  // Safe to use directly, as GetSlider above has made the slider if there was none. Without a
  // window its offset counts as 0, 0.
  const CtbPoint at = m_slider->GetWindow() ? m_slider->CtxWnd::GetPosition() : CtbPoint(0, 0);
  look.DrawScrollBarBackground(draw, at.x, at.y, visible.Width(), visible.Height(), GetDrawState(), info);
}

void CtwScrollBar::OnCreate() {
  CtwWidget::OnCreate();
  const bool standard = ClfLookAndFeel::Get().UsesStandardButtons();
  CtwScrollBarSlider* slider = GetSlider();
  m_increase = CreateArrowButton();
  m_decrease = CreateArrowButton();
  // The setting goes to the windows whose Draw returns at once: the bar itself under a standard
  // look, the slider and the arrows under another.
  if (standard) {
    SetSkipBlackErase(false);
  } else {
    slider->SetSkipBlackErase(false);
    m_increase->SetSkipBlackErase(false);
    m_decrease->SetSkipBlackErase(false);
  }
  const int style = kCtwTabChild | kCtwVisible;
  // After a failed Create the object is deleted only if the child map does not hold it; a
  // registered child belongs to the map, and deleting it here would leave a dangling entry. The
  // arrows below follow the same rule.
  if (!slider->Create(style, this, CtbString(), CtbRect(), kSliderId) && GetChild(kSliderId) != slider) {
    delete slider;
    m_slider = nullptr;
  }
  if (!m_increase->Create(style, this, CtbString(), CtbRect(), kIncreaseId) && GetChild(kIncreaseId) != m_increase) {
    delete m_increase;
    m_increase = nullptr;
  }
  if (!m_decrease->Create(style, this, CtbString(), CtbRect(), kDecreaseId) && GetChild(kDecreaseId) != m_decrease) {
    delete m_decrease;
    m_decrease = nullptr;
  }
  // The parts were created with empty rectangles; this gives them their places and the arrows
  // their directions.
  SetOrientation(m_orientation, true);
}

void CtwScrollBar::OnSize(int width, int height) {
  CtwWidget::OnSize(width, height);
  LayoutParts(true);
}

// Sends both forms of the position: 2.9 goes out as the int 2 and the double 2.9.
bool CtwScrollBar::FillValue() {
  CtbDataControl* c = GetDataControl();
  if (!c) return false;
  const double position = GetPosition();
  c->SetInt(Truncate(position));
  c->SetDouble(position);
  return true;
}

// ---- Scroll areas ----

CtwScrollBar* CtwAreaWidget::GetScrollBar(int axis) {
  CtwWidget* parent = GetParentWidget();
  return parent ? parent->GetScrollBar(axis) : nullptr;
}

// Notifications skip the content and go unchanged to its parent. Without one the child's id is
// returned, as the bar does.
int CtwAreaWidget::OnChildNotify(int childId, int code, int a, int b, void* c) {
  CtwWidget* parent = GetParentWidget();
  return parent ? parent->OnChildNotify(childId, code, a, b, c) : childId;
}

void CtwAreaWidget::SetViewSize(int width, int height) {
  CtwWidget::SetViewSize(width, height);
  for (int axis : {kAxisHorizontal, kAxisVertical}) {
    if (CtwScrollBar* bar = GetScrollBar(axis)) {
      // The range goes before the position, which would otherwise be clamped to the old range. A
      // largest scroll position of 0 disables the bar.
      bar->SetRange(0, GetScrollMax(axis), true);
      bar->SetPosition(axis == kAxisHorizontal ? GetScrollPosition().x : GetScrollPosition().y, true);
    }
  }
}

// Only the bar of an axis that moved is updated. Setting a bar's position notifies nobody, so this
// does not come back as another scroll.
CtbPoint CtwAreaWidget::ScrollTo(const CtbPoint& position) {
  const CtbPoint move = CtwWidget::ScrollTo(position);
  const CtbPoint now = GetScrollPosition();
  if (CtwScrollBar* bar = GetScrollBar(kAxisHorizontal); bar && move.x != 0) bar->SetPosition(now.x, true);
  if (CtwScrollBar* bar = GetScrollBar(kAxisVertical); bar && move.y != 0) bar->SetPosition(now.y, true);
  return move;
}

// The content exists from construction, so GetAreaWidget and the forwarding calls below work
// before there is a window.
CtwScrollArea::CtwScrollArea() : m_area(new CtwAreaWidget()) { SetSkipBlackErase(false); }

CtwScrollArea::~CtwScrollArea() {
  // Owned through the child map once created; before that by the area itself.
  if (m_area && m_area->GetParentWidget() != this) delete m_area;
}

CtbPoint CtwScrollArea::ScrollTo(const CtbPoint& position) { return m_area->ScrollTo(position); }

int CtwScrollArea::GetScrollMax(int axis) { return m_area->GetScrollMax(axis); }

void CtwScrollArea::OnCreate() {
  CtwWidget::OnCreate();
  CtbRect visible;
  GetVisibleRect(visible);
  m_area->Create(kCtwTabChild | kCtwVisible, this, CtbString("area"), visible, kAreaId);
}

void CtwScrollArea::OnSize(int width, int height) {
  // A size change may come before OnCreate has made the content's window; there is nothing to
  // resize then, and OnCreate takes the visible rectangle itself.
  if (m_area->GetWindow()) {
    CtbRect visible;
    GetVisibleRect(visible);
    m_area->SetSize(visible.Width(), visible.Height(), true);
  }
  CtwWidget::OnSize(width, height);
}
