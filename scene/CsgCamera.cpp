#include "scene/CsgCamera.h"

#include <GL/gl.h>

#include <cmath>
#include <optional>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesToRadians = kPi / 180.0;
// Below this a projected w counts as zero.
constexpr double kTinyW = 1e-10;

}  // namespace

int CsgCamera::editorAxis_ = 1;

CsgCamera::CsgCamera() {
  ResetView();
  SetName(CtbString("Camera"));
}

CsgCamera& CsgCamera::operator=(const CsgCamera& other) {
  if (this == &other) return *this;
  CsgTransformed::operator=(other);
  textureId_ = other.textureId_;
  frustumLeft_ = other.frustumLeft_;
  frustumRight_ = other.frustumRight_;
  frustumBottom_ = other.frustumBottom_;
  frustumTop_ = other.frustumTop_;
  nearPlane_ = other.nearPlane_;
  farPlane_ = other.farPlane_;
  targetDistance_ = other.targetDistance_;
  hasImagePlane_ = other.hasImagePlane_;
  imagePlaneSet_ = other.imagePlaneSet_;
  imageFileName_ = other.imageFileName_;
  imageWidth_ = other.imageWidth_;
  imageHeight_ = other.imageHeight_;
  imagePlaneDistance_ = other.imagePlaneDistance_;
  for (int i = 0; i < 4; ++i) imagePlaneRect_[i] = other.imagePlaneRect_[i];
  shotName_ = other.shotName_;
  viewAspect_ = other.viewAspect_;
  modelKey_ = other.modelKey_;
  distortedModel_ = other.distortedModel_;
  idealModel_ = other.idealModel_;
  positioned_ = other.positioned_;
  textureLimit_ = other.textureLimit_;
  cornersCached_ = other.cornersCached_;
  for (int i = 0; i < 4; ++i) worldCorners_[i] = other.worldCorners_[i];
  fieldOfView_ = other.fieldOfView_;
  gridDirty_ = true;
  return *this;
}

void CsgCamera::ResetView() {
  hasImagePlane_ = false;
  imagePlaneSet_ = false;
  positioned_ = false;
  cornersCached_ = false;
  textureId_ = 0;
  imageWidth_ = 0;
  imageHeight_ = 0;
  textureLimit_ = 0;
  for (double& v : imagePlaneRect_) v = 0;
  modelKey_ = 0;
  gridDirty_ = true;
  imagePlaneDistance_ = kDefaultImagePlaneDistance;
  viewAspect_ = 1.0;
  targetDistance_ = kDefaultTargetDistance;

  nearPlane_ = kDefaultNear;
  farPlane_ = kDefaultFar;
  // The half height at the near plane of a 16 by 12 film frame whose width sees the field of view.
  const double halfAngle = fieldOfView_ * kDegreesToRadians / 2;
  const double h = kDefaultNear * std::tan(std::atan2(12.0 / (16.0 / std::tan(halfAngle)), 1.0));
  frustumLeft_ = -h;
  frustumRight_ = h;
  frustumBottom_ = -h;
  frustumTop_ = h;

  transform_.SetRotatePivot(CtbVect3<double>(0, 0, 0));
  transform_.SetTranslation(CtbVect3<double>(0, 0, kDefaultTargetDistance));
  transform_.SetRotation(CtbVect3<double>(0, 0, 0));
}

void CsgCamera::SetFieldOfView(double degrees) {
  fieldOfView_ = degrees;
  ResetView();
}

void CsgCamera::SetFrustum(double left, double right, double bottom, double top, double nearPlane,
                           double farPlane) {
  frustumLeft_ = left;
  frustumRight_ = right;
  frustumBottom_ = bottom;
  frustumTop_ = top;
  nearPlane_ = nearPlane;
  farPlane_ = farPlane;
}

void CsgCamera::GetFrustum(double& left, double& right, double& bottom, double& top, double& nearPlane,
                           double& farPlane) const {
  left = frustumLeft_;
  right = frustumRight_;
  bottom = frustumBottom_;
  top = frustumTop_;
  nearPlane = nearPlane_;
  farPlane = farPlane_;
}

CtbVect3<double> CsgCamera::SetTargetDistance(double a) {
  const CtbVect3<double> eye = LocalToWorldPoint(CtbVect3<double>(0, 0, 0));
  const CtbVect3<double> axis = LocalToWorldDirection(CtbVect3<double>(0, 0, -1));
  const CtbVect3<double> q = WorldToLocalPoint(eye + axis * a);
  targetDistance_ = std::sqrt(q.Dot(q));
  return q;
}

CtbVect3<double> CsgCamera::GetTargetPoint() { return LocalToWorldPoint(CtbVect3<double>(0, 0, -targetDistance_)); }

double CsgCamera::GetWorldTargetDistance() {
  const CtbVect3<double> d = GetTargetPoint() - LocalToWorldPoint(CtbVect3<double>(0, 0, 0));
  return std::sqrt(d.Dot(d));
}

void CsgCamera::SetCameraModel(double key, const CtbDisto1Camera& camera) {
  if (key == modelKey_) return;
  modelKey_ = key;
  gridDirty_ = true;
  distortedModel_ = camera;
  idealModel_ = camera;
  idealModel_.SetParameters(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0.0);
}

CtbVect2<double> CsgCamera::MapDistortedToIdeal(const CtbVect2<double>& p) const {
  return idealModel_.ProjectFromCamera(distortedModel_.BackProjectToCamera(p));
}

CtbVect2<double> CsgCamera::MapIdealToDistorted(const CtbVect2<double>& p) const {
  return distortedModel_.ProjectFromCamera(idealModel_.BackProjectToCamera(p));
}

void CsgCamera::GetImagePlaneRect(double& x0, double& x1, double& y0, double& y1) const {
  x0 = imagePlaneRect_[0];
  x1 = imagePlaneRect_[1];
  y0 = imagePlaneRect_[2];
  y1 = imagePlaneRect_[3];
}

void CsgCamera::SetImagePlaneRect(double x0, double x1, double y0, double y1) {
  imagePlaneRect_[0] = x0;
  imagePlaneRect_[1] = x1;
  imagePlaneRect_[2] = y0;
  imagePlaneRect_[3] = y1;
}

void CsgCamera::ScaleNearToImagePlane(double& a, double& b, double& c, double& d) const {
  const double f = imagePlaneDistance_ / nearPlane_;
  a *= f;
  b *= f;
  c *= f;
  d *= f;
}

void CsgCamera::ScaleImagePlaneToNear(double& a, double& b, double& c, double& d) const {
  const double f = nearPlane_ / imagePlaneDistance_;
  a *= f;
  b *= f;
  c *= f;
  d *= f;
}

CtbVect3<double> CsgCamera::ProjectToNearPlane(const CtbVect3<double>& q) const { return q * (-nearPlane_ / q.z); }

CtbVect3<double> CsgCamera::ProjectToImagePlane(const CtbVect3<double>& q) const {
  return q * (-imagePlaneDistance_ / q.z);
}

CtbVect3<double> CsgCamera::ImagePixelToWorld(const CtbVect2<double>& pixel) {
  const CtbVect2<double> ideal = MapDistortedToIdeal(pixel);
  const double x0 = imagePlaneRect_[0], x1 = imagePlaneRect_[1], y0 = imagePlaneRect_[2], y1 = imagePlaneRect_[3];
  const CtbVect3<double> local(x0 + ideal.x / imageWidth_ * (x1 - x0), y0 + (1 - ideal.y / imageHeight_) * (y1 - y0),
                               -imagePlaneDistance_);
  return LocalToWorldPoint(local);
}

CtbVect2<double> CsgCamera::WorldToImagePixel(const CtbVect3<double>& world) {
  const CtbVect3<double> q = ProjectToImagePlane(WorldToLocalPoint(world));
  const double x0 = imagePlaneRect_[0], x1 = imagePlaneRect_[1], y0 = imagePlaneRect_[2], y1 = imagePlaneRect_[3];
  // Pixel rows run down from the rectangle's top edge y1, as ImagePixelToWorld lays them out.
  const CtbVect2<double> pixel(imageWidth_ * (q.x - x0) / (x1 - x0), imageHeight_ * (y1 - q.y) / (y1 - y0));
  return MapIdealToDistorted(pixel);
}

CtbVect2<double> CsgCamera::WorldToExtendedImagePixel(const CtbVect3<double>& world) {
  const CtbVect3<double> q = ProjectToImagePlane(WorldToLocalPoint(world));
  const double x0 = imagePlaneRect_[0], x1 = imagePlaneRect_[1], y0 = imagePlaneRect_[2], y1 = imagePlaneRect_[3];
  const double w = imageWidth_, h = imageHeight_;
  const CtbVect2<double> pixel(-w + 3 * w * (q.x / 3 - x0) / (x1 - x0), -h + 3 * h * (-q.y / 3 - y0) / (y1 - y0));
  return MapIdealToDistorted(pixel);
}

void CsgCamera::CacheImagePlaneCorners() {
  const double x0 = imagePlaneRect_[0], x1 = imagePlaneRect_[1], y0 = imagePlaneRect_[2], y1 = imagePlaneRect_[3];
  const double d = imagePlaneDistance_;
  worldCorners_[0] = LocalToWorldPoint(CtbVect3<double>(-x0, -y0, -d));
  worldCorners_[1] = LocalToWorldPoint(CtbVect3<double>(-x1, -y0, -d));
  worldCorners_[2] = LocalToWorldPoint(CtbVect3<double>(-x1, -y1, -d));
  worldCorners_[3] = LocalToWorldPoint(CtbVect3<double>(-x0, -y1, -d));
  cornersCached_ = true;
}

CtbMatrix44 CsgCamera::GetProjectionMatrix() const {
  const double l = frustumLeft_, r = frustumRight_, b = frustumBottom_, t = frustumTop_;
  const double n = nearPlane_, f = farPlane_;
  CtbMatrix44 p;
  for (double& e : p.m) e = 0;
  p.m[0] = 2 * n / (r - l);
  p.m[5] = 2 * n / (t - b);
  p.m[8] = (r + l) / (r - l);
  p.m[9] = (t + b) / (t - b);
  p.m[10] = -(f + n) / (f - n);
  p.m[11] = -1;
  p.m[14] = -2 * f * n / (f - n);
  return p;
}

void CsgCamera::LoadMatrices() {
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(GetProjectionMatrix().m);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(GetInverseWorldMatrix().m);
}

CtbVect4 CsgCamera::ProjectToNormalized(const CtbVect4& v) {
  const CtbVect4 eye = GetInverseWorldMatrix().TransformVector(v);
  CtbVect4 clip = GetProjectionMatrix().TransformVector(eye);
  if (std::fabs(clip.w) <= kTinyW) clip.w = 1;
  return CtbVect4(clip.x / clip.w, clip.y / clip.w, clip.z / clip.w, 1);
}

CtbVect4 CsgCamera::UnprojectToWorld(const CtbVect4& v) {
  const CtbVect4 eye = GetProjectionMatrix().Inverse().TransformVector(v);
  CtbVect4 world = GetWorldMatrix().TransformVector(eye);
  if (world.w != 1) {
    world.x /= world.w;
    world.y /= world.w;
    world.z /= world.w;
    world.w = 1;
  }
  return world;
}

void CsgCamera::ComputeDistortionGrid() {
  const double w = imageWidth_, h = imageHeight_;
  if (imageWidth_ <= 0 || imageHeight_ <= 0) {
    // No image to map: every node stays at the origin rather than at 0/0.
    for (auto& row : distortionGrid_) {
      for (CtbVect2<double>& p : row) p = CtbVect2<double>();
    }
    gridDirty_ = false;
    return;
  }
  for (int j = 0; j < kGridSize; ++j) {
    for (int i = 0; i < kGridSize; ++i) {
      const CtbVect2<double> p = MapDistortedToIdeal(CtbVect2<double>(w * i / 49.0, h * j / 49.0));
      distortionGrid_[j][i] = CtbVect2<double>(p.x / w, p.y / h);
    }
  }
  gridDirty_ = false;
}
