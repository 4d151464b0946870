/*
 * Turns presses, held repeats and vertical drags on a two-arrow button into steps of the parent
 * edit's number, and draws the arrows with the hot half lit. A press fixes the signed step that
 * the repeats reuse and the starting value that a drag builds on. Once a drag begins, the repeats
 * stop and both arrows stay hot until release. The value itself lives in the edit, so each action
 * reads it from there and writes it back through Apply.
 */
#include "widgets/CtwEditButton.h"

#include <cstdlib>

#include "ui/ClfLookAndFeel.h"
#include "ui/Ctb2DDraw.h"
#include "ui/CtbToolEvent.h"
#include "widgets/CtwEdit.h"

namespace {
// The arrows' cells: up normal, disabled, hot; down likewise four cells on.
enum : int { kCellWidth = 8, kDownCells = 4 };
// Draw-state bits the spin button sets itself.
constexpr int kOwnBits = kCtwStateFocused | CtwButton::kStateRaised | CtwButton::kStatePushed | CtwButton::kStateDefault;
}  // namespace

CtwEditButton::CtwEditButton() {
  SetAcceptsFocus(false);
  SetAutoRepeat(true);
  SetRepeatInterval(kRepeatInterval);
}

CtwEditButton::~CtwEditButton() = default;

// Null when the parent is no CtwEdit; the mouse handlers then change no value.
CtwEdit* CtwEditButton::GetEdit() const { return dynamic_cast<CtwEdit*>(GetParentWidget()); }

int CtwEditButton::ZoneAt(const CtbPoint& point) {
  CtbRect visible;
  GetVisibleRect(visible);
  if (point.x < visible.left || point.x >= visible.right || point.y < visible.top || point.y >= visible.bottom)
    return kZoneNone;
  return point.y > visible.Height() / 2 ? kZoneDown : kZoneUp;
}

// Clears the bits the button decides itself, then sets exactly one of pushed or raised. The small
// look follows the parent edit's style.
int CtwEditButton::GetDrawState() {
  int state = CtwButton::GetDrawState() & ~kOwnBits;
  state |= (IsPressed() || IsKeyPressed()) ? kStatePushed : kStateRaised;
  if (CtwWidget* edit = GetParentWidget(); edit && edit->HasStyle(kCtwSmall)) state |= kCtwStateSmall;
  return state;
}

void CtwEditButton::OnCreate() {
  CtwButton::OnCreate();
  const CtbColor magenta(255, 0, 255);
  // Up takes cells 0 to 2 and down cells 4 to 6, so Draw can index both arrays alike: 0 normal, 1
  // disabled, 2 hot.
  for (int i = 0; i < 3; ++i) {
    m_up[i] = std::make_unique<CtbBitmapInfo>(kArrowsBitmap, magenta, kCellWidth, i);
    m_down[i] = std::make_unique<CtbBitmapInfo>(kArrowsBitmap, magenta, kCellWidth, kDownCells + i);
  }
}

void CtwEditButton::Draw(Ctb2DDraw& draw) {
  CtbRect client;
  GetClientRect(client);
  const int state = GetDrawState();
  ClfLookAndFeel& look = ClfLookAndFeel::Get();
  look.DrawButton(draw, client, CtbString(), state, kSpinButton, GetBitmap(), GetArrangement(), GetSpacing(), IsFlat());
  int up = 1, down = 1;
  if (state & kCtwStateEnabled) {
    up = (m_zone == kZoneUp || m_zone == kZoneBoth) ? 2 : 0;
    down = (m_zone == kZoneDown || m_zone == kZoneBoth) ? 2 : 0;
  }
  CtbPoint upAt, downAt;
  look.GetSpinArrowPoints(client, upAt, downAt, state);
  // The points give each arrow's middle across and its top.
  look.DrawBitmapAt(draw, upAt.x, upAt.y, m_up[up].get(), 2, 0);
  look.DrawBitmapAt(draw, downAt.x, downAt.y, m_down[down].get(), 2, 0);
}

void CtwEditButton::Apply(CtwEdit& edit, double value) {
  edit.SetNumericValue(value);
  edit.UpdateValue();
}

void CtwEditButton::OnButtonDown(CtbToolEvent& event) {
  CtwButton::OnButtonDown(event);
  CtwEdit* edit = GetEdit();
  if (!edit) return;
  m_dragging = false;
  // Read before the first step, so a drag counts from the value at the press: from 10 with step
  // and rate 1, the press gives 11 and dragging up 3 pixels gives 13, not 14.
  m_dragValue = edit->GetNumericValue();
  m_step = edit->GetStep();
  if (event.GetPressPoint().y > GetClientSize().cy / 2) m_step = -m_step;
  Apply(*edit, m_dragValue + m_step);
}

void CtwEditButton::OnAutoRepeat(CtbToolEvent& event) {
  CtwButton::OnAutoRepeat(event);
  CtwEdit* edit = GetEdit();
  if (m_dragging || !edit) return;
  // Starts from the edit's current value, so a result the edit has clamped is not overshot by
  // later repeats.
  Apply(*edit, edit->GetNumericValue() + m_step);
}

void CtwEditButton::OnMouseDrag(CtbToolEvent& event) {
  CtwButton::OnMouseDrag(event);
  CtwEdit* edit = GetEdit();
  if (!edit || std::abs(event.GetPoint().y - event.GetPressPoint().y) < 2) return;
  m_dragging = true;
  m_zone = kZoneBoth;
  const double step = edit->GetStep(), rate = edit->GetDragRate();
  // Keeps fractions of a step between moves, so slow drags still add up.
  m_dragValue += (event.GetPreviousPoint().y - event.GetPoint().y) * rate * step;
  const double value = edit->GetNumericValue();
  const double d = m_dragValue - value;
  const double steps = step != 0.0 ? d / step : 0.0;
  // The cast truncates toward zero, so half is added away from zero to round to the nearest step.
  // With step 5 and value 20, a drag value of 27.5 gives 1.5 steps, n = 2 and 30.
  const auto n = static_cast<long long>(steps >= 0 ? steps + 0.5 : steps - 0.5);
  Apply(*edit, value + static_cast<double>(n) * step);
  // A drag past a limit does not have to be undone before the value moves back.
  edit->ClampValue(m_dragValue);
  Invalidate();
}

void CtwEditButton::OnButtonUp(CtbToolEvent& event) {
  m_dragging = false;
  // The pointer may be released outside the button, where ZoneAt gives no hot half.
  m_zone = ZoneAt(event.GetPoint());
  CtwButton::OnButtonUp(event);
}

void CtwEditButton::OnMouseEnter(const CtbPoint& point) {
  if (!m_dragging) m_zone = ZoneAt(point);
  CtwButton::OnMouseEnter(point);
}

void CtwEditButton::OnMouseHover(const CtbPoint& point) {
  if (m_dragging) return;
  m_zone = ZoneAt(point);
  Invalidate();
}

void CtwEditButton::OnMouseLeave() {
  if (!m_dragging) m_zone = kZoneNone;
  CtwButton::OnMouseLeave();
}
