// Drawing and picking of the locator node. Everything here runs inside a drawing or picking pass of a
// draw context, with the context's port current and the locator's own space on the model-view stack.
#include <GL/gl.h>

#include <cmath>

#include "core/CtbRect.h"
#include "scene/CoglPort.h"
#include "scene/CsgCamera.h"
#include "scene/CsgDrawContext.h"
#include "scene/CsgLocator.h"
#include "scene/CsgMaterial.h"

namespace {

// Pick modes with a meaning of their own for locators.
constexpr unsigned kMatchableOnlyMode = 10;
constexpr unsigned kPositionsOnlyMode = 9;
// Point sizes (pixels) of the black ring and of the dot inside it.
constexpr float kRingSize = 7.0f;
constexpr float kSelectedRingSize = 10.0f;
constexpr float kDotSize = 5.0f;
constexpr float kSelectedDotSize = 7.0f;
constexpr float kImagePointSize = 5.0f;

// The view shows only the photograph on its camera's image plane: the camera has one and was never
// placed in the scene, so 3D positions mean nothing there.
bool ShowsOnlyPhotograph(const CsgDrawContext& context) {
  const CsgCamera* camera = context.GetCamera();
  return camera != nullptr && camera->HasImagePlane() && !camera->IsPositioned();
}

double WindowDistance(const CtbPoint& a, const CtbPoint& b) {
  const double dx = static_cast<double>(a.x) - b.x;
  const double dy = static_cast<double>(a.y) - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

void SendColor(const CtbColor& c) { glColor3ub(c.red, c.green, c.blue); }

// The selection colour, or the material's point or label colour; false when there is none to use.
bool SendLocatorColor(bool selected, const CsgLocatorMaterial* material, bool label) {
  if (selected) {
    SendColor(CsgDrawContext::GetSelectionColor());
  } else if (material != nullptr) {
    SendColor(label ? material->GetLabelColor() : material->GetPointColor());
  } else {
    return false;
  }
  return true;
}

void DrawPoint(const CtbVect3<double>& p, float size) {
  glPointSize(size);
  glBegin(GL_POINTS);
  glVertex3d(p.x, p.y, p.z);
  glEnd();
}

}  // namespace

void CsgLocator::Draw(CsgDrawContext& context, CsgMaterial* material) {
  const bool selected = dynamic_cast<CsgSelectionMaterial*>(material) != nullptr && IsSelected();
  const auto* locatorMaterial = dynamic_cast<const CsgLocatorMaterial*>(material);
  if (locatorMaterial == nullptr && !selected) return;
  DrawPoint3D(context, selected, locatorMaterial);
  DrawLabel(context, selected, locatorMaterial);
}

void CsgLocator::DrawPoint3D(CsgDrawContext& context, bool selected, const CsgLocatorMaterial* material) {
  if (ShowsOnlyPhotograph(context)) return;
  CtbVect3<double> p;
  if (!GetLocalPoint(p)) return;
  if (!selected && material == nullptr) return;
  glColor3ub(0, 0, 0);
  DrawPoint(p, selected ? kSelectedRingSize : kRingSize);
  SendLocatorColor(selected, material, false);
  // The dot lies at the ring's depth: under a depth test it must pass where the ring already wrote.
  GLint depthFunc = GL_LESS;
  glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
  glDepthFunc(GL_LEQUAL);
  DrawPoint(p, selected ? kSelectedDotSize : kDotSize);
  glDepthFunc(static_cast<GLenum>(depthFunc));
}

void CsgLocator::DrawImagePoint(CsgDrawContext& context, bool selected, const CsgLocatorMaterial* material) {
  CsgCamera* camera = context.GetCamera();
  CtbVect3<double> q;
  if (camera == nullptr || !GetMarkerPointInLocator(q, *camera)) return;
  if (!SendLocatorColor(selected, material, true)) return;
  DrawPoint(q, kImagePointSize);
}

void CsgLocator::DrawLabel(CsgDrawContext& context, bool selected, const CsgLocatorMaterial* material) {
  if (!context.GetDisplayFlag(1) || !context.GetDisplayFlag(2)) return;
  CtbVect3<double> at;
  bool placed = !ShowsOnlyPhotograph(context) && GetLocalPoint(at);
  CsgCamera* camera = context.GetCamera();
  if (!placed && camera != nullptr) placed = GetMarkerPointInLocator(at, *camera);
  if (!placed) return;
  if (!SendLocatorColor(selected, material, true)) return;
  glRasterPos3d(at.x, at.y, at.z);
  if (CoglPort* port = context.GetPort(); port != nullptr) port->DrawText(GetName());
}

void CsgLocator::DrawSizeCircle(CsgDrawContext& context, bool selected, const CsgLocatorMaterial* material) {
  CsgCamera* camera = context.GetCamera();
  if (camera == nullptr || ShowsOnlyPhotograph(context)) return;
  CtbVect3<double> p;
  double size = 0;
  if (!GetLocalPoint(p) || !GetMarkerValue(size, *camera)) return;
  const double r =
      context.PixelSizeAt(LocalToWorldPoint(p), static_cast<int>(5 * size)) / CsgDrawContext::GetLocatorScale();
  CtbMatrix44 facing;
  GetFacingMatrix(facing, *camera);
  glPushMatrix();
  if (SendLocatorColor(selected, material, true)) {
    glTranslated(p.x, p.y, p.z);
    glMultMatrixd(facing.m);
    glScaled(r, r, r);
    context.DrawUnitCircle();
  }
  glPopMatrix();
}

bool CsgLocator::PickAtPoint(const CtbPoint* point, CsgDrawContext& context, CtbVect3<double>* hit,
                             const unsigned* mode, void* extra) {
  if (point == nullptr) return false;
  const unsigned m = mode != nullptr ? *mode : 0;
  if (m == kMatchableOnlyMode && !IsMatchable()) return false;
  if (m >= 4 && m <= 7) return false;
  const auto within = [&](const CtbVect3<double>& local) {
    const CtbVect3<double> w = LocalToWorldPoint(local);
    if (context.GetPickRadius() <= WindowDistance(context.ProjectToPixel(w), *point)) return false;
    if (hit != nullptr) *hit = w;
    if (extra != nullptr) *static_cast<int*>(extra) = GetReferenceId();
    return true;
  };
  CtbVect3<double> p;
  if (!ShowsOnlyPhotograph(context) && GetLocalPoint(p) && within(p)) return true;
  CsgCamera* camera = context.GetCamera();
  CtbVect3<double> q;
  return m != kPositionsOnlyMode && camera != nullptr && GetMarkerPointInLocator(q, *camera) && within(q);
}

bool CsgLocator::PickInRect(const CtbRect* rect, CsgDrawContext& context, const unsigned* mode, void*) {
  if (rect == nullptr) return false;
  if (mode != nullptr && *mode == kMatchableOnlyMode && !IsMatchable()) return false;
  CtbVect3<double> p;
  if (!ShowsOnlyPhotograph(context) && GetLocalPoint(p) &&
      rect->PtInRect(context.ProjectToPixel(LocalToWorldPoint(p)))) {
    return true;
  }
  CsgCamera* camera = context.GetCamera();
  CtbVect3<double> q;
  return camera != nullptr && GetMarkerPointInLocator(q, *camera) &&
         rect->PtInRect(context.ProjectToPixel(LocalToWorldPoint(q)));
}
