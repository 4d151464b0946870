/*
 * Builds a ring of textured quads of radius 1 around the origin and draws it from the centre,
 * turning the ring rather than the eye. SetImage fixes the widest field of view first, because
 * BuildScene takes the ring's height from it and SetFieldOfView its upper limit. A change of the
 * field of view runs through SetTilt and SetPan, whose limits depend on it; DrawScene then only
 * reads the resulting angles.
 */
#include "app/views/CbrevCylindricalView.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <vector>

CbrevCylindricalView::CbrevCylindricalView() {
  SetFullPanRange();
  m_spinStep = 5.0;
}

CbrevCylindricalView::~CbrevCylindricalView() {
  if (m_spinning && GetWindow() != nullptr) KillTimer(kSpinTimer);
}

void CbrevCylindricalView::SetImage(CtbImageT<CtbColor>* image) {
  m_image = image;
  if (image != nullptr && image->GetWidth() > 0) {
    // Degrees per pixel are equal both ways: 3600 x 600 pixels give 60 degrees, while 2000 x 1000
    // would give 180 and is held at 170.
    const double widest = static_cast<double>(image->GetHeight()) / image->GetWidth() * 360.0;
    m_maximumFieldOfView = static_cast<float>(std::min<double>(widest, kWidestFieldOfView));
  }
  BuildScene();
  SetFieldOfView(m_fieldOfView);
}

bool CbrevCylindricalView::BuildScene() {
  if (!IsValid() || !MakeCurrent()) return false;
  ClearScene();
  m_textureCount = 0;
  if (m_image == nullptr || m_image->GetWidth() <= 0 || m_image->GetHeight() <= 0) return false;
  const double pi = 3.14159265358979323846;
  // Half the ring's height at radius 1: a widest view of 90 degrees gives tan(45) = 1.
  const double f = std::tan(m_maximumFieldOfView * pi / 360.0);
  const double step = 2.0 * pi / kSegments;
  // The image's left and right edges meet at -z, behind the eye, so its middle lies at +z,
  // straight ahead at pan 0.
  double a0 = -pi / 2.0;
  double c0 = std::cos(a0), n0 = std::sin(a0);
  std::vector<Quad> segments;
  segments.reserve(kSegments);
  for (int k = 0; k < kSegments; ++k) {
    const double a1 = a0 + step;
    const double c1 = std::cos(a1), n1 = std::sin(a1);
    segments.push_back({{c0, -f, n0}, {c1, -f, n1}, {c1, f, n1}, {c0, f, n0}, (a0 + pi / 2.0) / (2.0 * pi), 0.0,
                        (a1 + pi / 2.0) / (2.0 * pi), 1.0});
    // The next segment starts from exactly these corners, so no crack opens between neighbours.
    a0 = a1;
    c0 = c1;
    n0 = n1;
  }
  // All segments at once: their textures are made side by side and loaded in order.
  m_textureCount = AddTexturedQuads(*m_image, segments);
  CompileScene();
  return glGetError() == GL_NO_ERROR;
}

double CbrevCylindricalView::GetHorizontalFieldOfView() const {
  if (m_viewportHeight == 0) return 0.0;
  return static_cast<double>(m_fieldOfView) / m_viewportHeight * m_viewportWidth;
}

void CbrevCylindricalView::SetFieldOfView(float v) {
  if (v < kNarrowestFieldOfView) m_fieldOfView = kNarrowestFieldOfView;
  else if (v > m_maximumFieldOfView) m_fieldOfView = m_maximumFieldOfView;
  else m_fieldOfView = v;
  // A wider view leaves less room to turn, so both angles are limited again.
  SetTilt(m_tilt);
  SetPan(m_pan);
  Invalidate();
}

void CbrevCylindricalView::SetTilt(float v) {
  m_tilt = std::clamp(v, -90.0f, 90.0f);
  const float h = m_fieldOfView / 2.0f;
  const float hm = m_maximumFieldOfView / 2.0f;
  // The view's edge, not its centre, is kept on the image: with a widest view of 90 and a field of
  // 30, a tilt of 40 becomes 45 - 15 = 30.
  if (m_tilt + h > hm) m_tilt = hm - h;
  else if (m_tilt - h < -hm) m_tilt = h - hm;
  Invalidate();
}

bool CbrevCylindricalView::SetPan(float v) {
  m_pan = v;
  bool free = true;
  if (IsFullCircle()) {
    // Just one turn is added or taken: 190 becomes -170, but a value more than a turn beyond an
    // end stays outside.
    if (m_pan < m_panMinimum) m_pan += 360.0f;
    else if (m_pan > m_panMaximum) m_pan -= 360.0f;
  } else {
    const double w = GetHorizontalFieldOfView();
    if (w > m_panMaximum - m_panMinimum) {
      // This still answers true: only a pan stopped at an end answers false.
      m_pan = 0.0f;
    } else {
      const double h = w / 2.0;
      if (m_pan - h < m_panMinimum) {
        m_pan = static_cast<float>(m_panMinimum + h);
        free = false;
      }
      if (m_pan + h > m_panMaximum) {
        m_pan = static_cast<float>(m_panMaximum - h);
        free = false;
      }
    }
  }
  Invalidate();
  return free;
}

void CbrevCylindricalView::SetPanRange(float minimum, float maximum) {
  m_panMinimum = minimum;
  m_panMaximum = maximum;
}

void CbrevCylindricalView::SetSpin(bool on, double step) {
  if (on) {
    m_spinStep = step;
    m_spinning = true;
    SetTimer(kSpinTimer, kSpinInterval);
  } else {
    m_spinning = false;
    if (GetWindow() != nullptr) KillTimer(kSpinTimer);
  }
}

void CbrevCylindricalView::OnTimer(int) {
  if (!IsWindowVisible()) return;
  // A partial range turns only while the view is narrower than it (the pan is held at 0 otherwise).
  if (!IsFullCircle() && GetHorizontalFieldOfView() >= m_panMaximum - m_panMinimum) return;
  // With a range of -60 to 60 and a view 40 wide, the pan stops at 40 and the step changes sign,
  // which GetSpinStep then reports.
  if (!SetPan(static_cast<float>(m_pan + m_spinStep / 30.0)) && !IsFullCircle()) m_spinStep = -m_spinStep;
}

void CbrevCylindricalView::SetViewport(int width, int height) {
  // Going from 600 to 300 pixels high turns a field of 60 degrees into 30; the first viewport has
  // no earlier height to scale from.
  if (m_viewportHeight != 0 && height != 0)
    m_fieldOfView = m_fieldOfView * static_cast<float>(height) / static_cast<float>(m_viewportHeight);
  m_viewportWidth = width;
  m_viewportHeight = height;
  glViewport(0, 0, width, height);
}

void CbrevCylindricalView::DrawScene() {
  if (m_viewportHeight <= 0) return;
  glViewport(0, 0, m_viewportWidth, m_viewportHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(m_fieldOfView, static_cast<double>(m_viewportWidth) / m_viewportHeight, 0.1f, 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0, 0, 0, 0, 0, 1, 0, 1, 0);
  // OpenGL applies the later rotation to the vertices first: the ring turns about its own axis,
  // then tips about the viewer's horizontal one.
  glRotatef(m_tilt, 1.0f, 0.0f, 0.0f);
  glRotatef(m_pan > 0.0f ? m_pan : m_pan + 360.0f, 0.0f, 1.0f, 0.0f);
  glEnable(GL_DEPTH_TEST);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  if (m_list != kNoList) glCallList(m_list);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
}
