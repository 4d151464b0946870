#include "ui/CtbToolRectTracker.h"

#include <GL/gl.h>

#include "ui/Ctb2DDraw.h"
#include "ui/CtbPen.h"
#include "ui/CtbToolEvent.h"
#include "ui/CtbView.h"

CtbToolRectTracker::CtbToolRectTracker() { SetFlag3(false); }

bool CtbToolRectTracker::MatchEvent(CtbToolEvent& event) {
  constexpr uint32_t kLooked = CtbToolEvent::kLeft | CtbToolEvent::kShift | CtbToolEvent::kAlt |
                               CtbToolEvent::kCtrl | CtbToolEvent::kExtra;
  return (event.GetModifiers() & kLooked) == (CtbToolEvent::kLeft | CtbToolEvent::kShift | CtbToolEvent::kAlt);
}

int CtbToolRectTracker::GetCursorId(CtbToolEvent&) { return kCursorRubberBand; }

void CtbToolRectTracker::OnButtonDown(CtbToolEvent& event) { OnMouseDrag(event); }

void CtbToolRectTracker::OnMouseDrag(CtbToolEvent& event) {
  CtbView* view = event.GetView();
  if (view == nullptr) return;
  const CtbPoint from = view->ClientToContent(event.GetPressPoint());
  const CtbPoint to = view->ClientToContent(event.GetPoint());
  m_rect = CtbRect(from.x, from.y, to.x, to.y);
  view->GetClientRect(m_viewRect);
  view->Redraw(nullptr);
}

void CtbToolRectTracker::OnButtonUp(CtbToolEvent& event) {
  CtbView* view = event.GetView();
  if (view == nullptr) return;
  view->OnTrackedRect(m_rect, event);
  m_rect = CtbRect();
  m_previous = CtbRect();
  // The content is painted again, without the band, for this one redraw.
  if (m_exclusiveOr) SetFlag3(true);
  view->Redraw(nullptr);
  if (m_exclusiveOr) SetFlag3(false);
}

void CtbToolRectTracker::Draw2D(Ctb2DDraw& draw) {
  draw.SetPen(CtbPen(1, CtbColor(255, 255, 255)));
  int mode = 0;
  if (m_exclusiveOr) {
    mode = draw.SetDrawMode(Ctb2DDraw::kXor);
    draw.FrameRect(m_previous);
    m_previous = m_rect;
  }
  draw.FrameRect(m_rect);
  if (m_exclusiveOr) draw.SetDrawMode(mode);
}

namespace {

void LineLoop(const CtbRect& r) {
  glBegin(GL_LINE_LOOP);
  glVertex2i(r.left, r.top);
  glVertex2i(r.right, r.top);
  glVertex2i(r.right, r.bottom);
  glVertex2i(r.left, r.bottom);
  glEnd();
}

}  // namespace

void CtbToolRectTracker::DrawGL(CtbView*) {
  if (m_viewRect.IsEmpty()) return;
  glPushAttrib(GL_ENABLE_BIT | GL_TRANSFORM_BIT | GL_LIGHTING_BIT | GL_POLYGON_BIT | GL_LINE_BIT |
               GL_CURRENT_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // y runs downward, as in the window.
  glOrtho(m_viewRect.left, m_viewRect.right, m_viewRect.bottom, m_viewRect.top, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glTranslated(0.375, 0.375, 0.0);
  if (m_exclusiveOr) {
    glEnable(GL_COLOR_LOGIC_OP);
    glLogicOp(GL_XOR);
  }
  glColor3ub(255, 255, 255);
  glDisable(GL_LIGHTING);
  glLineWidth(1.0f);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glEnable(GL_LINE_STIPPLE);
  glLineStipple(1, 0x5555);
  if (m_exclusiveOr) {
    LineLoop(m_previous);
    m_previous = m_rect;
  }
  LineLoop(m_rect);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
}
