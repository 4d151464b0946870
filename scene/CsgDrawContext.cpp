#include "scene/CsgDrawContext.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <numbers>

#include "scene/CoglPort.h"
#include "scene/CsgCamera.h"
#include "scene/CtbMatrix44.h"

CsgDrawContext::SharedValues CsgDrawContext::shared_;

namespace {

// Rounded down and held within the int range.
int32_t FloorToInt(double v) {
  if (!(v == v)) return 0;
  const double f = std::floor(v);
  if (f <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  if (f >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(f);
}

constexpr double kTinyW = 1e-10;

}  // namespace

CsgDrawContext::CsgDrawContext(CsgCamera* camera) : camera_(camera) { MarkChanged(); }

CsgDrawContext::~CsgDrawContext() = default;

void CsgDrawContext::SetRenderMode(int mode, bool refresh) {
  renderMode_ = mode;
  if (refresh && autoRefresh_) refreshRequested_ = true;
}

bool CsgDrawContext::GetDisplayFlag(int number) const {
  if (number < 1 || number > kDisplayFlagCount) return false;
  return displayFlags_[number - 1];
}

void CsgDrawContext::SetDisplayFlag(int number, bool value) {
  if (number < 1 || number > kDisplayFlagCount) return;
  displayFlags_[number - 1] = value;
}

void CsgDrawContext::DisableAutoRefresh(int options) {
  if ((options & 1) != 0) autoRefresh_ = false;
}

void CsgDrawContext::MarkChanged() {
  changed_ = true;
  if (camera_ != nullptr) camera_->Changed(0);
}

CtbPoint CsgDrawContext::FlipPoint(const CtbPoint& point) const {
  return CtbPoint(point.x, viewportHeight_ - point.y);
}

std::pair<double, double> CsgDrawContext::FlipPointD(double x, double y) const {
  return {x, viewportHeight_ - y};
}

void CsgDrawContext::UnprojectPixel(const CtbPoint& pixel, double origin[4], double direction[3]) const {
  UnprojectNdc(pixel.x, pixel.y, origin, direction);
}

void CsgDrawContext::UnprojectNdc(double x, double y, double origin[4], double direction[3]) const {
  const double u = 2.0 * x / viewportWidth_ - 1.0;
  const double v = 2.0 * y / viewportHeight_ - 1.0;
  const CtbVect4 nearPoint = camera_->UnprojectToWorld(CtbVect4(u, v, -1, 1));
  const CtbVect4 farPoint = camera_->UnprojectToWorld(CtbVect4(u, v, 1, 1));
  origin[0] = nearPoint.x;
  origin[1] = nearPoint.y;
  origin[2] = nearPoint.z;
  origin[3] = 1.0;
  CtbVect3<double> d(farPoint.x - nearPoint.x, farPoint.y - nearPoint.y, farPoint.z - nearPoint.z);
  const double length = std::sqrt(d.Dot(d));
  if (length > 0) d = d / length;
  direction[0] = d.x;
  direction[1] = d.y;
  direction[2] = d.z;
}

std::pair<double, double> CsgDrawContext::ProjectToWindow(const CtbVect3<double>& world) const {
  const CtbVect4 n = camera_->ProjectToNormalized(CtbVect4(world.x, world.y, world.z, 1));
  return {(n.x + 1.0) * viewportWidth_ * 0.5, (n.y + 1.0) * viewportHeight_ * 0.5};
}

CtbPoint CsgDrawContext::ProjectToPixel(const CtbVect3<double>& world) const {
  const auto [x, y] = ProjectToWindow(world);
  return CtbPoint(FloorToInt(x), FloorToInt(y));
}

std::pair<double, double> CsgDrawContext::WindowToCameraPlane(const CtbPoint& window) const {
  return WindowToCameraPlane(window.x, window.y);
}

std::pair<double, double> CsgDrawContext::WindowToCameraPlane(double x, double y) const {
  const auto [px, py] = FlipPointD(x, y);
  double origin[4], direction[3];
  UnprojectNdc(px, py, origin, direction);
  const CtbVect3<double> local = camera_->WorldToLocalPoint(CtbVect3<double>(origin[0], origin[1], origin[2]));
  return {local.x, local.y};
}

std::pair<double, double> CsgDrawContext::WindowToImage(const CtbPoint& window) const {
  return WindowToImage(window.x, window.y);
}

std::pair<double, double> CsgDrawContext::WindowToImage(double x, double y) const {
  const auto [px, py] = FlipPointD(x, y);
  double origin[4], direction[3];
  UnprojectNdc(px, py, origin, direction);
  const CtbVect2<double> image = camera_->WorldToImagePixel(CtbVect3<double>(origin[0], origin[1], origin[2]));
  return {image.x, image.y};
}

std::pair<double, double> CsgDrawContext::ImageToWindow(double x, double y) const {
  return ProjectToWindow(camera_->ImagePixelToWorld(CtbVect2<double>(x, y)));
}

CtbPoint CsgDrawContext::ImageToWindowPoint(double x, double y) const {
  const auto [wx, wy] = ImageToWindow(x, y);
  return CtbPoint(FloorToInt(wx), FloorToInt(wy));
}

double CsgDrawContext::PixelSizeAt(const CtbVect3<double>& point, int pixels) const {
  CtbPoint q = ProjectToPixel(point);
  q.x += pixels;
  double origin[4], direction[3];
  UnprojectPixel(q, origin, direction);
  const CtbVect3<double> o(origin[0], origin[1], origin[2]);
  const CtbVect3<double> d(direction[0], direction[1], direction[2]);
  const CtbVect3<double> n = camera_->LocalToWorldDirection(CtbVect3<double>(0, 0, -1));
  CtbVect3<double> hit(0, 0, 0);
  const double nd = n.Dot(d);
  if (std::fabs(nd) >= kTinyW) {
    const double t = -(n.Dot(o) - n.Dot(point)) / nd;
    hit = o + d * t;
  }
  const CtbVect3<double> diff = hit - point;
  return std::sqrt(diff.Dot(diff));
}

const char* CsgDrawContext::ReadVendorString() {
  return reinterpret_cast<const char*>(glGetString(GL_VENDOR));
}

double CsgDrawContext::GetVendorDepthFactor(double distance) {
  if (!vendorTested_) {
    vendorTested_ = true;
    if (port_ != nullptr) port_->MakeCurrent();
    const char* vendor = ReadVendorString();
    if (vendor != nullptr) {
      if (std::strstr(vendor, "NVIDIA") != nullptr) {
        vendorIsNvidia_ = true;
      } else if (std::strstr(vendor, "ATI") != nullptr) {
        vendorIsAti_ = true;
      }
    }
  }
  if (vendorIsNvidia_) return distance > 2000.0 ? 4000.0 / distance : 2.0;
  if (vendorIsAti_) return 1.0 / distance;
  return 1.0;
}

GLuint* CsgDrawContext::GetSelectBuffer() {
  if (!selectBuffer_) selectBuffer_ = std::make_unique<GLuint[]>(kSelectBufferSize);
  return selectBuffer_.get();
}

bool CsgDrawContext::NearestHit(int count, GLuint names[2]) {
  if (count < 0) return false;
  if (count == 0) return true;
  const GLuint* buffer = GetSelectBuffer();
  // A record never reaches past the buffer, whatever its name count claims.
  size_t at = 0;
  float nearest = FLT_MAX;
  for (int i = 0; i < count; ++i) {
    if (at + 3 > static_cast<size_t>(kSelectBufferSize)) break;
    const size_t nameCount = buffer[at];
    const GLuint minimumDepth = buffer[at + 1];
    if (nameCount > static_cast<size_t>(kSelectBufferSize) - at - 3) break;
    if (nameCount > 0) {
      const float depth = static_cast<float>(minimumDepth * std::ldexp(1.0, -31));
      if (depth < nearest) {
        nearest = depth;
        names[0] = buffer[at + 3];
        names[1] = buffer[at + 3 + nameCount - 1];
      }
    }
    at += 3 + nameCount;
  }
  return true;
}

bool CsgDrawContext::ReadHits(int count, GLuint names[][2]) {
  if (count < 0) return false;
  const GLuint* buffer = GetSelectBuffer();
  size_t at = 0;
  for (int i = 0; i < count; ++i) {
    names[i][0] = names[i][1] = 0;
    if (at + 3 > static_cast<size_t>(kSelectBufferSize)) continue;
    const size_t nameCount = buffer[at];
    if (nameCount > static_cast<size_t>(kSelectBufferSize) - at - 3) {
      at = kSelectBufferSize;
      continue;
    }
    if (nameCount > 0) {
      names[i][0] = buffer[at + 3];
      names[i][1] = buffer[at + 3 + nameCount - 1];
    }
    at += 3 + nameCount;
  }
  return true;
}

void CsgDrawContext::DrawUnitCube(bool filled) {
  if (cubeList_ == 0) {
    static const GLdouble kLoop[10][3] = {{-1, 1, -1}, {-1, 1, 1},  {1, 1, 1},    {1, 1, -1},  {-1, 1, -1},
                                          {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}, {-1, -1, -1}};
    static const GLdouble kEdges[6][3] = {{-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {1, 1, -1}, {1, -1, -1}};
    cubeList_ = glGenLists(1);
    if (cubeList_ == 0) return;
    glNewList(cubeList_, GL_COMPILE);
    if (filled) {
      glBegin(GL_POLYGON);
      glNormal3d(0, 0, 1);
    } else {
      glBegin(GL_LINE_LOOP);
    }
    for (const auto& p : kLoop) glVertex3dv(p);
    glEnd();
    glBegin(GL_LINES);
    for (const auto& p : kEdges) glVertex3dv(p);
    glEnd();
    glEndList();
  }
  glCallList(cubeList_);
}

void CsgDrawContext::DrawUnitCircle() {
  if (circleList_ == 0) {
    circleList_ = glGenLists(1);
    if (circleList_ == 0) return;
    glNewList(circleList_, GL_COMPILE);
    glBegin(GL_LINE_LOOP);
    for (int degrees = 0; degrees <= 360; degrees += 6) {
      const double a = degrees * std::numbers::pi / 180.0;
      glVertex3d(std::cos(a), std::sin(a), 0.0);
    }
    glEnd();
    glEndList();
  }
  glCallList(circleList_);
}
