#include "database/CtbCameraDevice.h"

#include <cmath>

#include "database/CtbBinaryRecord.h"

namespace {

// pi / 360: half a degree in radians, so tan(fov * kHalfDegree) is the tangent of half the field.
constexpr double kHalfDegree = 0.008726646259971648;
// 360 / pi: twice the degrees of a radian.
constexpr double kTwoDegreesPerRadian = 114.59155902616465;

}  // namespace

double CtbCameraDevice::GetFocalLength() const { return filmbackWidth_ * 0.5 / std::tan(fov_ * kHalfDegree); }

double CtbCameraDevice::GetFocalPixels() const { return imageWidth_ * 0.5 / std::tan(fov_ * kHalfDegree); }

void CtbCameraDevice::SetFovFromFocal(int status, double focal) {
  fovState_ = status;
  fov_ = std::atan(filmbackWidth_ * 0.5 / focal) * kTwoDegreesPerRadian;
}

bool CtbCameraDevice::WriteBinary(FILE* file) const {
  return WriteRecordInt32(file, kBinaryVersion) && WriteRecordInt32(file, filmbackState_) &&
         WriteRecordDouble(file, filmbackWidth_) && WriteRecordDouble(file, filmbackHeight_) &&
         WriteRecordInt32(file, fovState_) && WriteRecordDouble(file, fov_) &&
         WriteRecordInt32(file, distortionState_) && WriteRecordDouble(file, distortion_);
}

bool CtbCameraDevice::ReadBinary(FILE* file) {
  int32_t version = 0;
  if (!ReadRecordInt32(file, version) || version != kBinaryVersion) return false;
  int32_t filmbackState, fovState, distortionState;
  double filmbackWidth, filmbackHeight, fov, distortion;
  if (!ReadRecordInt32(file, filmbackState) || !ReadRecordDouble(file, filmbackWidth) ||
      !ReadRecordDouble(file, filmbackHeight) || !ReadRecordInt32(file, fovState) || !ReadRecordDouble(file, fov) ||
      !ReadRecordInt32(file, distortionState) || !ReadRecordDouble(file, distortion))
    return false;
  SetFilmback(filmbackState, filmbackWidth, filmbackHeight);
  SetFov(fovState, fov);
  SetDistortion(distortionState, distortion);
  return true;
}
