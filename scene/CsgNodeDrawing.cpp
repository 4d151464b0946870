// Drawing and picking of the transformed node, the camera and the world space. Everything here runs
// inside a drawing or picking pass of a draw context, with the context's port current.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/CtbRect.h"
#include "scene/CoglPort.h"
#include "scene/CsgCamera.h"
#include "scene/CsgDrawContext.h"
#include "scene/CsgMaterial.h"
#include "scene/CsgWorldSpace.h"

namespace {

// The pick tests of nodes and world space run in this mode only.
constexpr unsigned kPointPickMode = 7;

// A null mode counts as a mismatch. The transformed node's two pick methods ask this; the camera
// and the world space leave their mode argument unread.
bool IsPointPickMode(const unsigned* mode) { return mode != nullptr && *mode == kPointPickMode; }

// Integer window distance.
double WindowDistance(const CtbPoint& a, const CtbPoint& b) {
  // Widening before the subtraction keeps the whole calculation in floating point. Points (0, 0)
  // and (3, 4) are 5 apart.
  const double dx = static_cast<double>(a.x) - b.x;
  const double dy = static_cast<double>(a.y) - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

void SendColor(const CtbColor& c) { glColor3ub(c.red, c.green, c.blue); }

void Vertex(const CtbVect3<double>& p) { glVertex3d(p.x, p.y, p.z); }

// The point goes in with w = 1 so that the node's translation applies. The resulting w is dropped
// without a divide, so the node's matrix has to be affine.
CtbVect3<double> WorldOf(CsgTransformed& node, const CtbVect3<double>& local) {
  const CtbVect4 w = node.LocalToWorldVector4(CtbVect4(local.x, local.y, local.z, 1));
  return CtbVect3<double>(w.x, w.y, w.z);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Transformed node: its rotate pivot, drawn and picked in the marker pass

void CsgTransformed::Draw(CsgDrawContext& context, CsgMaterial*) {
  // The pivot is sent in local coordinates and no matrix is pushed here, so the modelview matrix
  // must already hold the node's placement. The pick methods map the same pivot through WorldOf
  // instead.
  if (context.GetPassNumber() != 5) return;
  const CtbVect3<double> p = transform_.GetRotatePivot();
  glDisable(GL_DEPTH_TEST);
  float haloSize;
  GLfloat halo[4];
  if (highlighted_) {
    const CtbColor c = CsgDrawContext::GetSelectionColor();
    glPointSize(CsgDrawContext::GetLargePointSize());
    SendColor(c);
    halo[0] = c.red / 255.0f;
    halo[1] = c.green / 255.0f;
    halo[2] = c.blue / 255.0f;
    halo[3] = 0.5f;
    haloSize = 3 * CsgDrawContext::GetLargePointSize();
  } else {
    glColor4f(0.4f, 0.4f, 1.0f, 1.0f);
    glPointSize(CsgDrawContext::GetNormalPointSize());
    halo[0] = 0.4f;
    halo[1] = 0.4f;
    halo[2] = 1.0f;
    halo[3] = 0.5f;
    haloSize = 4 * CsgDrawContext::GetNormalPointSize();
  }
  glBegin(GL_POINTS);
  Vertex(p);
  glEnd();
  // The halo goes over the point at the same position, at half opacity and three or four times the
  // size. It lets the point show through only if blending is already on, since nothing here
  // enables it.
  glColor4fv(halo);
  glPointSize(haloSize);
  glBegin(GL_POINTS);
  Vertex(p);
  glEnd();
  glEnable(GL_DEPTH_TEST);
}

bool CsgTransformed::PickAtPoint(const CtbPoint* point, CsgDrawContext& context, CtbVect3<double>* hit,
                                 const unsigned* mode, void*) {
  if (!IsPointPickMode(mode) || point == nullptr) return false;
  const CtbVect3<double> w = WorldOf(*this, transform_.GetRotatePivot());
  // The limit is strict: with a pick radius of 5, a pivot exactly 5 pixels away is a miss.
  if (context.GetPickRadius() <= WindowDistance(context.ProjectToPixel(w), *point)) return false;
  if (hit != nullptr) *hit = w;
  return true;
}

bool CsgTransformed::PickInRect(const CtbRect* rect, CsgDrawContext& context, const unsigned* mode, void*) {
  if (!IsPointPickMode(mode) || rect == nullptr) return false;
  return rect->PtInRect(context.ProjectToPixel(WorldOf(*this, transform_.GetRotatePivot())));
}

// ---------------------------------------------------------------------------------------------------
// Camera

void CsgCamera::SetImagePlane(const CtbString& fileName, double x0, double x1, double y0, double y1, int width,
                              int height, int textureId, CsgDrawContext& context) {
  imageFileName_ = fileName;
  imagePlaneRect_[0] = x0;
  imagePlaneRect_[1] = x1;
  imagePlaneRect_[2] = y0;
  imagePlaneRect_[3] = y1;
  // This has to come before textureId_ changes, because the release works on the id stored in the
  // member. Afterwards the old id would be lost and its texture would stay in the port. The new
  // image is loaded later, by DrawImagePlane.
  ReleaseImageTexture(context);
  textureId_ = textureId;
  imagePlaneSet_ = true;
  hasImagePlane_ = true;
  imageWidth_ = width;
  imageHeight_ = height;
}

void CsgCamera::ReleaseImageTexture(CsgDrawContext& context) {
  CoglPort* port = context.GetPort();
  if (port == nullptr) return;
  const uint32_t id = static_cast<uint32_t>(textureId_);
  // One release may not be enough to make the id non-resident, so it is repeated until the port
  // reports it gone. A refused release ends the loop, which would otherwise never finish.
  while (port->IsTextureResident(id)) {
    if (!port->ReleaseTexture(id)) break;
  }
}

void CsgCamera::SetPickMatrixAtPoint(const CtbPoint& point, int size) {
  // The half size is an integer division: a size of 5 at x = 100 spans 98 to 102. A size of 1
  // gives an empty rectangle, which LoadPickMatrix widens to one pixel.
  CtbRect r(point.x - size / 2, point.y - size / 2, point.x + size / 2, point.y + size / 2);
  r.NormalizeRect();
  SetPickMatrixForRect(r);
}

// Works like SetPickMatrixAtPoint, but with the caller's viewport in place of the one GL currently
// holds, so nothing is read back from GL.
void CsgCamera::SetPickMatrixAtPointInViewport(const CtbPoint& point, const int viewport[4], int size) {
  CtbRect r(point.x - size / 2, point.y - size / 2, point.x + size / 2, point.y + size / 2);
  r.NormalizeRect();
  LoadPickMatrix(r, viewport);
}

void CsgCamera::SetPickMatrixForRect(const CtbRect& rect) {
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  LoadPickMatrix(rect, viewport);
}

// Replaces the projection matrix with the pick matrix times this camera's projection, which
// stretches the pick region over the whole clip volume. The result stays loaded, so the normal
// projection must be set again before ordinary drawing. The modelview matrix is the current one on
// return, and callers rely on that.
void CsgCamera::LoadPickMatrix(const CtbRect& rect, const int viewport[4]) {
  // The copy is needed because gluPickMatrix takes its viewport through a non-const pointer.
  GLint vp[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
  // A pick region of no width or height would divide by zero: it is one pixel at least.
  const int width = std::max(1, rect.Width());
  const int height = std::max(1, rect.Height());
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPickMatrix((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, width, height, vp);
  glMultMatrixd(GetProjectionMatrix().m);
  glMatrixMode(GL_MODELVIEW);
}

// Shared by drawing and both pick methods, so a camera that is not shown cannot be picked. The
// viewing camera never shows itself, and a camera with an image plane stays hidden until it is
// positioned. With display flag 10 on, the others are hidden too while the viewer has an image
// plane; without a viewer they still show.
bool CsgCamera::ShouldDraw(const CsgDrawContext& context) const {
  const CsgCamera* viewer = context.GetCamera();
  if (viewer == this) return false;
  if (!context.GetDisplayFlag(5)) return false;
  if (hasImagePlane_ && !positioned_) return false;
  if (context.GetDisplayFlag(10)) return viewer == nullptr || !viewer->HasImagePlane();
  return true;
}

// The material's type tells which pass is running. An unselected camera is drawn under the camera
// material and a selected one under the selection material, so no camera is drawn in both; other
// materials draw nothing.
void CsgCamera::Draw(CsgDrawContext& context, CsgMaterial* material) {
  if (!ShouldDraw(context)) return;
  if (dynamic_cast<CsgCameraMaterial*>(material) != nullptr && !IsSelected()) {
    DrawShape(context);
  } else if (dynamic_cast<CsgSelectionMaterial*>(material) != nullptr && IsSelected()) {
    SendColor(CsgDrawContext::GetSelectionColor());
    DrawShape(context);
  }
}

void CsgCamera::DrawShape(CsgDrawContext& context) {
  glBegin(GL_POINTS);
  glVertex3d(0, 0, 0);
  glEnd();
  glPushMatrix();
  // Translating before scaling keeps the offset at full length: the cube's origin lands at z =
  // 0.5. In the reverse order the scale would shrink it to 0.25.
  glTranslated(0, 0, 0.5);
  glScaled(0.1, 0.25, 0.5);
  context.DrawUnitCube(false);
  glPopMatrix();
  glPushMatrix();
  glTranslated(0, 0, -0.1);
  glScaled(0.1, 0.1, 0.1);
  context.DrawUnitCube(false);
  glPopMatrix();
}

// Draws the shape in GL selection mode through a small pick region and reports whether anything
// fell inside. The hit position is not filled in, so a caller must not read it after a camera was
// picked.
bool CsgCamera::PickAtPoint(const CtbPoint* point, CsgDrawContext& context, CtbVect3<double>*, const unsigned*,
                            void*) {
  if (point == nullptr || !ShouldDraw(context)) return false;
  CsgCamera* viewer = context.GetCamera();
  if (viewer == nullptr) return false;
  viewer->LoadMatrices();
  // This follows LoadMatrices because it overwrites the projection matrix; the viewer's modelview
  // matrix stays and is multiplied by this camera's world matrix below.
  viewer->SetPickMatrixAtPoint(*point, context.GetPickRadius());
  // GL requires the selection buffer to be set before selection mode is entered, and it ignores
  // name stack calls outside that mode.
  glSelectBuffer(context.GetSelectBufferSize(), context.GetSelectBuffer());
  glPushMatrix();
  glMultMatrixd(GetWorldMatrix().m);
  glRenderMode(GL_SELECT);
  glInitNames();
  glPushName(1);
  DrawShape(context);
  glPopName();
  // Leaving selection mode returns the number of hit records, or -1 if the buffer overflowed. An
  // overflow therefore counts as a miss.
  const GLint hits = glRenderMode(GL_RENDER);
  glPopMatrix();
  return hits > 0;
}

bool CsgCamera::PickInRect(const CtbRect* rect, CsgDrawContext& context, const unsigned*, void*) {
  if (rect == nullptr || !ShouldDraw(context)) return false;
  // Just the camera's origin is tested, so a rectangle that covers part of the body but not the
  // origin does not pick it.
  return rect->PtInRect(context.ProjectToPixel(WorldOf(*this, CtbVect3<double>(0, 0, 0))));
}

void CsgCamera::DrawImagePlane(CsgDrawContext& context) {
  if (!hasImagePlane_) return;
  CoglPort* port = context.GetPort();
  if (port == nullptr) return;
  const int limit = CsgDrawContext::GetTextureSizeLimit();
  const uint32_t id = static_cast<uint32_t>(textureId_);
  // The texture is loaded again when the port no longer holds it or when the size limit has
  // changed since the last load. The limit is recorded after a successful load only, so a failed
  // one is tried again on the next draw.
  if (!port->IsTextureResident(id) || textureLimit_ != limit) {
    ReleaseImageTexture(context);
    if (port->AcquireFileTexture(imageFileName_, id, false) == 0) return;
    textureLimit_ = limit;
  }
  glPushAttrib(GL_ENABLE_BIT);
  CtbVect3<double> c0, c2;
  if (cornersCached_) {
    // Cached corners are world positions, so they are brought back into the camera's space, where
    // the mesh is drawn. Two opposite corners suffice, as the plane is drawn axis-aligned at the
    // depth of c0.
    c0 = WorldToLocalPoint(worldCorners_[0]);
    c2 = WorldToLocalPoint(worldCorners_[2]);
  } else {
    const double d = imagePlaneDistance_;
    c0 = CtbVect3<double>(-imagePlaneRect_[0], -imagePlaneRect_[2], -d);
    c2 = CtbVect3<double>(-imagePlaneRect_[1], -imagePlaneRect_[3], -d);
  }
  // Clamping at 0 keeps a negative limit from turning into a huge unsigned number.
  port->BindTextureLimited(id, static_cast<unsigned>(std::max(limit, 0)), GL_REPLACE, GL_CLAMP, GL_LINEAR);
  glColor3d(0.3, 0.3, 0.3);
  DrawImagePlaneMesh(c2.y, c2.x, c0.y, c0.x, c0.z);
  // The pushed attributes cover the enable flags and not the current colour, so white is set by
  // hand.
  glColor3d(1, 1, 1);
  glPopAttrib();
}

// Draws one quad strip per pair of neighbouring grid rows. Texture coordinates stay evenly spaced
// while the positions come from the distortion grid, which bends the image. Grid value 0 maps to
// (b, a) and 1 to (d, c): with b = -2 and d = 2, a grid x of 0.25 gives -2 + 4 * 0.25 = -1.
void CsgCamera::DrawImagePlaneMesh(double a, double b, double c, double d, double z) {
  if (gridDirty_) ComputeDistortionGrid();
  // This is 1/49, which takes the texture coordinates from 0 to 1 across 50 grid points. It has to
  // change together with kGridSize.
  constexpr double kStep = 0.02040816326530612;
  for (int h = 0; h + 1 < kGridSize; ++h) {
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i < kGridSize; ++i) {
      const CtbVect2<double>& low = distortionGrid_[h][i];
      const CtbVect2<double>& high = distortionGrid_[h + 1][i];
      glTexCoord2d(i * kStep, h * kStep);
      glVertex3d(b + (d - b) * low.x, a + (c - a) * low.y, z);
      glTexCoord2d(i * kStep, (h + 1) * kStep);
      glVertex3d(b + (d - b) * high.x, a + (c - a) * high.y, z);
    }
    glEnd();
  }
}

void CsgCamera::DrawLabel(CsgDrawContext& context) {
  CoglPort* port = context.GetPort();
  if (port == nullptr) return;
  const CtbString text = imagePlaneSet_ ? shotName_ : GetName();
  glPushAttrib(GL_ENABLE_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  // Multiplying by the inverse cancels this camera's projection, leaving the unit square set by
  // glOrtho. That holds only if the projection matrix contains this camera's projection on entry.
  glMultMatrixd(GetProjectionMatrix().Inverse().m);
  glOrtho(0, 1, 0, 1, 0, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  const double f = port->GetCurrentFontSize();
  const double w = context.GetViewportWidth();
  const double h = context.GetViewportHeight();
  glColor3ub(0, 0, 0);
  // Positions are pixels divided by the viewport size, with y measured upwards. In an 800 by 600
  // viewport with font size 12, the black text starts at pixel (3, 585) and the white at (2, 586),
  // leaving a black shadow below and to the right. GL fixes the text colour at glRasterPos, so
  // each colour is set first.
  glRasterPos2d(3 / w, (h - 3 - f) / h);
  port->DrawText(text);
  glColor3ub(255, 255, 255);
  glRasterPos2d(2 / w, (h - 2 - f) / h);
  port->DrawText(text);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
}

// ---------------------------------------------------------------------------------------------------
// World space

void CsgWorldSpace::Draw(CsgDrawContext& context, CsgMaterial* material) {
  auto* manipulator = dynamic_cast<CsgManipulatorMaterial*>(material);
  if (manipulator == nullptr || !visible_) return;
  const bool lit = glIsEnabled(GL_LIGHTING);
  if (lit) glDisable(GL_LIGHTING);
  // Draw and PickAtPoint must use the same scale, or the axis points would be picked away from
  // where they appear.
  const double s = context.PixelSizeAt(CtbVect3<double>(0, 0, 0), 50);
  glPushMatrix();
  glScaled(s, s, s);
  glPointSize(8);
  // Everything is drawn twice: first stippled without a depth test, then solid with one. Parts
  // behind other geometry thus remain visible as stippled lines, and the solid pass covers the
  // rest.
  const auto hiddenPass = [&] {
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_LINE_STIPPLE);
    glEnable(GL_POLYGON_STIPPLE);
    glLineWidth(manipulator->GetThirdSize());
  };
  const auto visiblePass = [&] {
    glDisable(GL_LINE_STIPPLE);
    glDisable(GL_POLYGON_STIPPLE);
    glLineWidth(manipulator->GetManipulatorLineWidth());
    glEnable(GL_DEPTH_TEST);
  };
  hiddenPass();
  DrawAxes(*manipulator);
  visiblePass();
  DrawAxes(*manipulator);

  CoglPort* port = context.GetPort();
  const CtbVect3<double>* ends[3] = {&xAxisPoint_, &yAxisPoint_, &zAxisPoint_};
  const CtbColor colors[3] = {manipulator->GetColor1(), manipulator->GetColor2(), manipulator->GetColor3()};
  const char* names[3] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; ++i) {
    std::string label = names[i];
    // Locks are recognised by address, not by value, so lock1_ and lock2_ must point at this
    // object's own axis points. If both name the same axis, lock1 is the one shown.
    if (ends[i] == lock1_) {
      label += " lock1";
    } else if (ends[i] == lock2_) {
      label += " lock2";
    }
    SendColor(colors[i]);
    glRasterPos3d(ends[i]->x, ends[i]->y, ends[i]->z);
    if (port != nullptr) port->DrawText(CtbString(label));
  }
  // The scale points are world positions that DrawScale converts to local ones, so the axes'
  // scaling has to be gone before they are drawn.
  glPopMatrix();

  hiddenPass();
  DrawScale(*manipulator);
  visiblePass();
  DrawScale(*manipulator);

  // The clamp also bounds the text: the largest double has 309 integer digits, which with a sign,
  // the point, 20 decimals and the terminator makes 332 characters, within the buffer's 400.
  const int decimals = std::clamp(CsgDrawContext::GetLabelNumber(), 0, 20);
  char text[400];
  std::snprintf(text, sizeof(text), "%.*f", decimals, GetScaleLength());
  const CtbVect3<double> a = WorldToLocalPoint(scalePointA_);
  const CtbVect3<double> b = WorldToLocalPoint(scalePointB_);
  SendColor(manipulator->GetColor4());
  glRasterPos3d((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
  if (port != nullptr) port->DrawText(CtbString(text));
  if (lit) glEnable(GL_LIGHTING);
}

void CsgWorldSpace::DrawAxes(const CsgManipulatorMaterial& material) {
  glBegin(GL_LINES);
  SendColor(material.GetColor1());
  Vertex(origin_);
  Vertex(xAxisPoint_);
  SendColor(material.GetColor2());
  Vertex(origin_);
  Vertex(yAxisPoint_);
  SendColor(material.GetColor3());
  Vertex(origin_);
  Vertex(zAxisPoint_);
  glEnd();
  glBegin(GL_POINTS);
  // A hot scale point is left to DrawScale, since it is held in world coordinates. A hot axis
  // point or origin is drawn here in its own colour and skipped in the loop, so its normal colour
  // does not cover it.
  if (hotPoint_ != nullptr && hotPoint_ != &scalePointA_ && hotPoint_ != &scalePointB_) {
    SendColor(material.GetColor6());
    Vertex(*hotPoint_);
  }
  const CtbVect3<double>* points[4] = {&origin_, &xAxisPoint_, &yAxisPoint_, &zAxisPoint_};
  const CtbColor colors[4] = {material.GetColor4(), material.GetColor1(), material.GetColor2(), material.GetColor3()};
  for (int i = 0; i < 4; ++i) {
    if (points[i] == hotPoint_) continue;
    SendColor(colors[i]);
    Vertex(*points[i]);
  }
  glEnd();
}

void CsgWorldSpace::DrawScale(const CsgManipulatorMaterial& material) {
  const CtbVect3<double> a = WorldToLocalPoint(scalePointA_);
  const CtbVect3<double> b = WorldToLocalPoint(scalePointB_);
  SendColor(material.GetColor4());
  // The line from the origin to the first scale point is stippled in both passes. The earlier
  // state is then put back, so the measured line from a to b is stippled in the hidden pass and
  // solid in the visible one.
  const bool stippled = glIsEnabled(GL_LINE_STIPPLE);
  glEnable(GL_LINE_STIPPLE);
  glBegin(GL_LINES);
  Vertex(origin_);
  Vertex(a);
  glEnd();
  if (!stippled) glDisable(GL_LINE_STIPPLE);
  glBegin(GL_LINES);
  Vertex(a);
  Vertex(b);
  glEnd();
  glBegin(GL_POINTS);
  if (hotPoint_ == &scalePointA_ || hotPoint_ == &scalePointB_) {
    SendColor(material.GetColor6());
    Vertex(WorldToLocalPoint(*hotPoint_));
  }
  SendColor(material.GetColor4());
  if (hotPoint_ != &scalePointA_) Vertex(a);
  if (hotPoint_ != &scalePointB_) Vertex(b);
  glEnd();
}

bool CsgWorldSpace::PickAtPoint(const CtbPoint* point, CsgDrawContext& context, CtbVect3<double>* hit,
                                const unsigned*, void*) {
  if (point == nullptr || !IsVisibleInHierarchy()) return false;
  const double s = context.PixelSizeAt(CtbVect3<double>(0, 0, 0), 50);
  // Clearing first means that a miss also removes the old highlight. The early return above leaves
  // it as it was.
  hotPoint_ = nullptr;
  // The first point within the radius wins, in the order of points_, even if a later one is
  // nearer.
  for (CtbVect3<double>* p : points_) {
    const bool scalePoint = p == &scalePointA_ || p == &scalePointB_;
    const CtbVect3<double> candidate = scalePoint ? WorldToLocalPoint(*p) : *p * s;
    const CtbVect3<double> w = WorldOf(*this, candidate);
    if (context.GetPickRadius() > WindowDistance(context.ProjectToPixel(w), *point)) {
      if (hit != nullptr) *hit = w;
      hotPoint_ = p;
      return true;
    }
  }
  return false;
}

bool CsgWorldSpace::PickInRect(const CtbRect* rect, CsgDrawContext& context, const unsigned*, void*) {
  if (rect == nullptr || !IsVisibleInHierarchy()) return false;
  hotPoint_ = nullptr;
  for (CtbVect3<double>* p : points_) {
    const bool scalePoint = p == &scalePointA_ || p == &scalePointB_;
    const CtbVect3<double> candidate = scalePoint ? WorldToLocalPoint(*p) : *p;
    if (rect->PtInRect(context.ProjectToPixel(WorldOf(*this, candidate)))) {
      // One point at most becomes hot, however many the rectangle covers: the search stops at the
      // first.
      hotPoint_ = p;
      return true;
    }
  }
  return false;
}
