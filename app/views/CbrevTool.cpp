/*
 * Turns left-button drags into scrolling of the flat view or turning of the cylinder view. Each
 * tool accepts an event only if the base tool matches it and the view has the right type. The
 * cylinder tool also carries a speed from press through drag to release, where it decides whether
 * the view keeps spinning.
 */
#include "app/views/CbrevTool.h"

#include <cmath>

#include "app/views/CbrevCylindricalView.h"
#include "app/views/CbrevImage2DView.h"
#include "ui/CtbToolEvent.h"

namespace {

// The left button with no modifier key.
CtbEventDescription LeftDrag() { return CtbEventDescription(uint32_t{CtbToolEvent::kLeft}, uint32_t{16}); }

}  // namespace

CbrevToolPan::CbrevToolPan() { AddEventDescription(0, LeftDrag()); }

bool CbrevToolPan::MatchEvent(CtbToolEvent& event) {
  return CtbTool::MatchEvent(event) && dynamic_cast<CbrevImage2DView*>(event.GetView()) != nullptr;
}

void CbrevToolPan::OnMouseDrag(CtbToolEvent& event) {
  auto* view = dynamic_cast<CbrevImage2DView*>(event.GetView());
  if (view == nullptr) return;
  const CtbPoint motion = event.GetPoint() - event.GetPreviousPoint();
  // Subtracting the motion keeps the image under the pointer: moving 5 pixels right lowers the
  // horizontal scroll position by 5.
  view->ScrollTo(view->GetScrollPosition() - motion);
  view->Redraw(nullptr);
}

CbrevToolPanCylinder::CbrevToolPanCylinder() { AddEventDescription(0, LeftDrag()); }

bool CbrevToolPanCylinder::MatchEvent(CtbToolEvent& event) {
  return CtbTool::MatchEvent(event) && dynamic_cast<CbrevCylindricalView*>(event.GetView()) != nullptr;
}

void CbrevToolPanCylinder::OnButtonDown(CtbToolEvent& event) {
  // Without this reset, a click with no drag would reuse the speed left by the previous throw.
  m_throwSpeed = 0.0f;
  if (auto* view = dynamic_cast<CbrevCylindricalView*>(event.GetView())) view->SetSpin(false, 5.0);
}

void CbrevToolPanCylinder::OnMouseDrag(CtbToolEvent& event) {
  auto* view = dynamic_cast<CbrevCylindricalView*>(event.GetView());
  if (view == nullptr || view->GetViewportHeight() <= 0) return;
  // A 60 degree field over 600 pixels gives 0.1 degree per pixel: 20 pixels left adds 2 degrees of
  // pan, and 10 pixels down (dy = -10) adds 1 degree of tilt.
  const double k = view->GetFieldOfView() / view->GetViewportHeight();
  const int dx = event.GetPreviousPoint().x - event.GetPoint().x;
  const int dy = event.GetPreviousPoint().y - event.GetPoint().y;
  m_throwSpeed = static_cast<float>(dx * k);
  const float pan = view->GetPan() + m_throwSpeed;
  const float tilt = static_cast<float>(view->GetTilt() - dy * k);
  view->SetTilt(tilt);
  view->SetPan(pan);
  view->SetSpin(false, 5.0);
}

void CbrevToolPanCylinder::OnButtonUp(CtbToolEvent& event) {
  // Only the last horizontal step counts: 0.2 degree becomes a spin of 2, while 0.05 becomes 0.5
  // and leaves the view at rest.
  m_throwSpeed *= 10.0f;
  if (std::fabs(m_throwSpeed) <= 1.0f) return;
  if (auto* view = dynamic_cast<CbrevCylindricalView*>(event.GetView())) view->SetSpin(true, m_throwSpeed);
}
