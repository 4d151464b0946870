/*
 * Shows a position against a range as a bar painted by the look-and-feel. Both come from direct
 * setter calls or from the data control through ShowValue, which uses the same setters. Draw hands
 * them on as they stand: the position is not clamped to the range here.
 */
#include "widgets/CtwProgressCtrl.h"

#include "kernel/CtbDataControl.h"
#include "ui/ClfLookAndFeel.h"

namespace {
// Look metrics of the bar's thickness.
enum : int { kThickness = 45, kSmallThickness = 46 };
}  // namespace

CtwProgressCtrl::CtwProgressCtrl() { SetAcceptsFocus(false); }

CtwProgressCtrl::~CtwProgressCtrl() = default;

void CtwProgressCtrl::SetRange(double minimum, double maximum) {
  m_minimum = minimum;
  m_maximum = maximum;
}

void CtwProgressCtrl::SetPosition(double position) {
  // A NaN fails both comparisons, so it is dropped like an unchanged position.
  if (!(position < m_position) && !(position > m_position)) return;
  m_position = position;
  Invalidate();
}

void CtwProgressCtrl::AdjustSize() {
  const int thickness = ClfLookAndFeel::GetMetric(HasStyle(kCtwSmall) ? kSmallThickness : kThickness);
  const CtbSize size = GetClientSize();
  if (m_orientation == kHorizontal) {
    SetSize(size.cx, thickness, true);
  } else {
    SetSize(thickness, size.cy, true);
  }
}

void CtwProgressCtrl::Draw(Ctb2DDraw& draw) {
  CtbRect client;
  GetClientRect(client);
  ClfLookAndFeel::Get().DrawProgressBar(draw, client, GetDrawState(), m_position, m_minimum, m_maximum, m_orientation,
                                        m_extra);
}

void CtwProgressCtrl::ShowValue() {
  const CtbDataControl* c = GetDataControl();
  if (!c) return;
  double position = m_position;
  // An unanswered control leaves the position alone, but its range below is still taken over.
  if (!c->IsUnanswered()) {
    if (c->HasInt()) position = c->GetInt();
    // Read after the int, so the double wins when the control has both: 2 and 2.5 show 2.5.
    if (c->HasDouble()) position = c->GetDouble();
  }
  const double oldMinimum = m_minimum, oldMaximum = m_maximum;
  if (c->HasRange()) {
    int32_t minimum = 0, maximum = 0;
    double realMinimum = 0.0, realMaximum = 0.0;
    if (c->HasInt() && c->GetIntRange(minimum, maximum)) SetRange(minimum, maximum);
    if (c->HasDouble() && c->GetRealRange(realMinimum, realMaximum)) SetRange(realMinimum, realMaximum);
  }
  // A new range alone changes what the bar shows too.
  if (m_minimum != oldMinimum || m_maximum != oldMaximum) Invalidate();
  if (position != m_position) SetPosition(position);
}
