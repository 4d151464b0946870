#include "database/CtbCamera.h"

bool CtbCamera::SetFrame(int frame, const CtbCameraParameters& parameters) {
  if (frame == kFirstFrame) {
    CtbCameraParameters* first = Frame(frame);
    if (first == nullptr) return false;
    *first = parameters;
    return true;
  }
  File(frame, parameters);
  return true;
}

bool CtbCamera::GetParameters(CtbCameraParameters& parameters, int frame) const {
  const CtbCameraParameters* p = Frame(frame);
  if (p == nullptr) return false;
  parameters = *p;
  return true;
}

bool CtbCamera::GetDisto1Camera(CtbDisto1Camera& camera, int frame) const {
  const CtbCameraParameters* p = Frame(frame);
  if (p == nullptr) return false;
  camera = p->GetCamera();
  return true;
}

bool CtbCamera::GetFocal(double& focal, int frame) const {
  const CtbCameraParameters* p = Frame(frame);
  if (p == nullptr) return false;
  focal = p->focal;
  return true;
}

bool CtbCamera::GetDistortion(double& distortion, int frame) const {
  const CtbCameraParameters* p = Frame(frame);
  if (p == nullptr) return false;
  distortion = p->distortion;
  return true;
}

bool CtbCamera::GetAspect(double& aspect, int frame) const {
  const CtbCameraParameters* p = Frame(frame);
  if (p == nullptr) return false;
  aspect = p->aspect;
  return true;
}

bool CtbCamera::GetFlag(bool& flag, int frame) const {
  const CtbCameraParameters* p = Frame(frame);
  if (p == nullptr) return false;
  flag = p->flag;
  return true;
}

bool CtbCamera::GetPrincipalPoint(double& x, double& y, int frame) const {
  const CtbCameraParameters* p = Frame(frame);
  if (p == nullptr) return false;
  x = p->principalX;
  y = p->principalY;
  return true;
}

bool CtbCamera::GetCentre(CtbVect3<double>& centre, int frame) const {
  const CtbCameraParameters* p = Frame(frame);
  if (p == nullptr) return false;
  centre = p->centre;
  return true;
}

bool CtbCamera::GetRotation(CtbMatrix33& rotation, int frame) const {
  const CtbCameraParameters* p = Frame(frame);
  if (p == nullptr) return false;
  rotation = p->rotation;
  return true;
}

double CtbCamera::GetFirstFocal() const {
  const CtbCameraParameters* p = Frame(kFirstFrame);
  return p == nullptr ? 0.0 : p->focal;
}

bool CtbCamera::GetFirstFlag() const {
  const CtbCameraParameters* p = Frame(kFirstFrame);
  return p != nullptr && p->flag;
}

double CtbCamera::GetFirstDistortion() const {
  const CtbCameraParameters* p = Frame(kFirstFrame);
  return p == nullptr ? 0.0 : p->distortion;
}

double CtbCamera::GetFirstAspect() const {
  const CtbCameraParameters* p = Frame(kFirstFrame);
  return p == nullptr ? 0.0 : p->aspect;
}

CtbVect2<double> CtbCamera::GetFirstPrincipalPoint() const {
  const CtbCameraParameters* p = Frame(kFirstFrame);
  return p == nullptr ? CtbVect2<double>(0.0, 0.0) : CtbVect2<double>(p->principalX, p->principalY);
}

CtbVect3<double> CtbCamera::GetFirstCentre() const {
  const CtbCameraParameters* p = Frame(kFirstFrame);
  return p == nullptr ? CtbVect3<double>() : p->centre;
}

CtbMatrix33 CtbCamera::GetFirstRotation() const {
  const CtbCameraParameters* p = Frame(kFirstFrame);
  return p == nullptr ? CtbMatrix33::Identity() : p->rotation;
}

bool CtbCamera::SetParameters(const CtbCameraParameters& parameters, int frame) {
  CtbCameraParameters* p = Frame(frame);
  if (p == nullptr) return false;
  *p = parameters;
  return true;
}

bool CtbCamera::SetFocal(double focal, int frame) {
  CtbCameraParameters* p = Frame(frame);
  if (p == nullptr) return false;
  p->focal = focal;
  return true;
}

bool CtbCamera::SetFlag(bool flag, int frame) {
  CtbCameraParameters* p = Frame(frame);
  if (p == nullptr) return false;
  p->flag = flag;
  return true;
}

bool CtbCamera::SetDistortion(double distortion, int frame) {
  CtbCameraParameters* p = Frame(frame);
  if (p == nullptr) return false;
  p->distortion = distortion;
  return true;
}

bool CtbCamera::SetAspect(double aspect, int frame) {
  CtbCameraParameters* p = Frame(frame);
  if (p == nullptr) return false;
  p->aspect = aspect;
  return true;
}

bool CtbCamera::SetPrincipalPoint(double x, double y, int frame) {
  CtbCameraParameters* p = Frame(frame);
  if (p == nullptr) return false;
  p->principalX = x;
  p->principalY = y;
  return true;
}

bool CtbCamera::SetCentre(CtbVect3<double> centre, int frame) {
  CtbCameraParameters* p = Frame(frame);
  if (p == nullptr) return false;
  p->centre = centre;
  return true;
}

bool CtbCamera::SetRotation(CtbMatrix33 rotation, int frame) {
  CtbCameraParameters* p = Frame(frame);
  if (p == nullptr) return false;
  p->rotation = rotation;
  return true;
}
